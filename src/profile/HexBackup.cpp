/*
 * Turns a configuration record into hex text and back. Reading first gathers the digits without
 * white space, then checks their number, and only then decodes, so a failure never carries a
 * partly filled record.
 */
#include "profile/HexBackup.h"

#include "link/BeaconFrame.h"

#include <cstring>

using namespace Qt::StringLiterals;

QByteArray ConfigToHex(const TBeaconConfig &config) {
    return RecordBytes(config).toHex();
}

TConfigInput ConfigFromHex(const QByteArray &text) {
    const auto failure = [](const QString &message, const QString &key, const QStringList &arguments) {
        return TConfigInput{std::nullopt, {u"hex"_s, message, key, arguments}};
    };
    // Written through a pointer: a report reads this for every visit of the history, and append() checks
    // its capacity at each character.
    QByteArray digits(text.size(), Qt::Uninitialized);
    // The buffer is as long as the text, which is enough because each character yields at most one
    // digit.
    char *digit = digits.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            const bool printable = c >= 0x21 && c <= 0x7E;
            // The cast keeps a byte such as 0xFF from being taken as a negative number where char
            // is signed.
            const QString shown =
                printable ? u"'%1'"_s.arg(QLatin1Char(c)) : u"0x%1"_s.arg(quint8(c), 2, 16, QLatin1Char('0'));
            return failure(
                u"%1%2 at offset %3 is not a hex digit"_s.arg(printable ? u""_s : u"byte "_s, shown).arg(i),
                printable ? u"INPUT_HEX_CHARACTER"_s : u"INPUT_HEX_BYTE"_s, {shown, QString::number(i)});
        }
        *digit++ = c;
    }
    // Cuts off the uninitialized tail left by skipped white space, so the size checks below count
    // digits only.
    digits.truncate(digit - digits.constData());
    constexpr qsizetype wanted = 2 * qsizetype(sizeof(TBeaconConfig));
    // Checked before the size because halving would hide it: 171 digits would be reported as 85
    // bytes.
    if (digits.size() % 2 != 0)
        return failure(
            u"odd number of hex digits (%1); a backup holds exactly %2"_s.arg(digits.size()).arg(wanted),
            u"INPUT_HEX_ODD"_s, {QString::number(digits.size()), QString::number(wanted)});
    if (digits.size() != wanted)
        return failure(u"%1 bytes; a backup holds exactly %2 bytes (%3 hex digits)"_s.arg(digits.size() / 2)
                           .arg(sizeof(TBeaconConfig))
                           .arg(wanted),
                       u"INPUT_HEX_SIZE"_s,
                       {QString::number(digits.size() / 2), QString::number(sizeof(TBeaconConfig)),
                        QString::number(wanted)});
    const QByteArray bytes = QByteArray::fromHex(digits);
    TBeaconConfig config;
    // The size check above guarantees that the decoded bytes fill the record exactly.
    std::memcpy(&config, bytes.constData(), sizeof config);
    return {config, {}};
}
