// The simulated beacon's state file reader (--state) on arbitrary text.
//
// Checked: a rejected file gets a reason; an accepted one gives a state whose hex fields hold exactly
// the bytes their texts spell (ASCII hex digits, whitespace between them allowed), and whose written
// form reads back as the same state.

#include "fuzz/support/FuzzCheck.h"
#include "sim/BeaconState.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

int HexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The bytes a hex field's text spells, read here independently: nothing unless every character is an
// ASCII hex digit or a space, tab or line break, and the digits make exactly size bytes.
std::optional<QByteArray> SpelledBytes(const QString &text, int size) {
    QByteArray bytes;
    int high = -1;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        const int value = HexValue(c);
        if (value < 0)
            return std::nullopt;
        if (high < 0) {
            high = value;
        } else {
            bytes.append(char(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0 || bytes.size() != size)
        return std::nullopt;
    return bytes;
}

template <class Field>
QByteArray BytesOf(const Field &field) {
    return QByteArray(reinterpret_cast<const char *>(&field), sizeof field);
}

bool SameState(const TBeaconState &left, const TBeaconState &right) {
    return BytesOf(left.Node) == BytesOf(right.Node) && BytesOf(left.Config) == BytesOf(right.Config) &&
           BytesOf(left.Info) == BytesOf(right.Info) && left.ClockOffsetSeconds == right.ClockOffsetSeconds;
}

struct THexField {
    QString Name;
    QByteArray Bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject object = QJsonDocument::fromJson(text).object();

    const TBeaconStateParseResult result = BeaconStateFromJson(text);
    FUZZ_REQUIRE(result.State.has_value() == result.Error.isEmpty());
    if (!result.State)
        return 0;
    const TBeaconState &state = *result.State;

    const THexField hexFields[] = {{u"nodeReserved"_s, BytesOf(state.Node.NodeReserved)},
                                   {u"infoReserved1"_s, BytesOf(state.Info.Reserved1)},
                                   {u"infoReserved2"_s, BytesOf(state.Info.Reserved2)},
                                   {u"config"_s, BytesOf(state.Config)}};
    for (const THexField &field : hexFields) {
        if (!object.contains(field.Name))
            continue;
        const auto spelled = SpelledBytes(object.value(field.Name).toString(), int(field.Bytes.size()));
        FUZZ_REQUIRE(spelled && *spelled == field.Bytes);
    }

    const TBeaconStateParseResult again = BeaconStateFromJson(BeaconStateToJson(state));
    FUZZ_REQUIRE(again.State && SameState(*again.State, state));
    return 0;
}
