// The command-line client's hex backup reader on arbitrary text, and every record it accepts taken on
// through the readable profile, as "zybeacon read" and "zybeacon write" do.
//
// Checked: a backup is accepted exactly when, without spaces, tabs and line breaks, it is 172 hex
// digits and nothing else; the record holds those bytes and is written back as the same digits in lower
// case. The profile of any record is valid JSON; writing it back gives the very same bytes exactly when
// the record is of the form the window writes (otherwise "read" warns); whatever record it does give is
// of that form.

#include "fuzz/support/FuzzCheck.h"
#include "link/BeaconFrame.h"
#include "profile/HexBackup.h"
#include "profile/ProfileJson.h"
#include "tests/support/CanonicalConfigs.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The digits of a backup, or nothing when it holds anything but digits and the allowed whitespace.
std::optional<QByteArray> Digits(const QByteArray &text) {
    QByteArray digits;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (HexValue(c) < 0)
            return std::nullopt;
        digits.append(c);
    }
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const TConfigInput input = ConfigFromHex(text);
    const auto digits = Digits(text);
    const bool wellFormed = digits && digits->size() == 2 * qsizetype(sizeof(TBeaconConfig));
    FUZZ_REQUIRE(input.Config.has_value() == wellFormed);
    if (!input.Config) {
        FUZZ_REQUIRE(input.Error.Field == QStringLiteral("hex") && !input.Error.Message.isEmpty());
        return 0;
    }

    const TBeaconConfig &record = *input.Config;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        FUZZ_REQUIRE(bytes[i] == HexValue((*digits)[2 * i]) * 16 + HexValue((*digits)[2 * i + 1]));
    FUZZ_REQUIRE(ConfigToHex(record) == digits->toLower());

    const QByteArray json = ConfigToProfileJson(record);
    QJsonParseError error{};
    FUZZ_REQUIRE(QJsonDocument::fromJson(json, &error).isObject() && error.error == QJsonParseError::NoError);
    const TConfigInput back = ConfigFromProfileJson(json);
    const bool canonical = IsCanonicalConfig(record);
    FUZZ_REQUIRE(ProfileKeepsEveryByte(record) == canonical);
    if (back.Config)
        FUZZ_REQUIRE(IsCanonicalConfig(*back.Config));
    if (canonical)
        FUZZ_REQUIRE(back.Config && SameBytes(*back.Config, record));
    return 0;
}
