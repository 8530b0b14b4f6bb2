#include "HexBackup.h"

#include "BeaconFrame.h"

#include <cstring>

using namespace Qt::StringLiterals;

QByteArray ConfigToHex(const TBeaconConfig &config) {
    return RecordBytes(config).toHex();
}

TConfigInput ConfigFromHex(const QByteArray &text) {
    const auto failure = [](const QString &message) {
        return TConfigInput{std::nullopt, {u"hex"_s, message}};
    };
    // Written through a pointer: a report reads this for every visit of the history, and append() checks
    // its capacity at each character.
    QByteArray digits(text.size(), Qt::Uninitialized);
    char *digit = digits.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            const QString shown = c >= 0x21 && c <= 0x7E
                                      ? u"'%1'"_s.arg(QLatin1Char(c))
                                      : u"byte 0x%1"_s.arg(quint8(c), 2, 16, QLatin1Char('0'));
            return failure(u"%1 at offset %2 is not a hex digit"_s.arg(shown).arg(i));
        }
        *digit++ = c;
    }
    digits.truncate(digit - digits.constData());
    constexpr qsizetype wanted = 2 * qsizetype(sizeof(TBeaconConfig));
    if (digits.size() % 2 != 0)
        return failure(
            u"odd number of hex digits (%1); a backup holds exactly %2"_s.arg(digits.size()).arg(wanted));
    if (digits.size() != wanted)
        return failure(u"%1 bytes; a backup holds exactly %2 bytes (%3 hex digits)"_s.arg(digits.size() / 2)
                           .arg(sizeof(TBeaconConfig))
                           .arg(wanted));
    const QByteArray bytes = QByteArray::fromHex(digits);
    TBeaconConfig config;
    std::memcpy(&config, bytes.constData(), sizeof config);
    return {config, {}};
}
