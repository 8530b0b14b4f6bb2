/*
 * Supplies the beacon's default state and its clock, and turns the state into JSON and back.
 * Reading starts from the defaults and lays the file's fields over them, each checked by a Read
 * helper that returns an empty text or the reason for refusal. The first problem discards the
 * whole state, so a caller gets either a complete state or an error. Plain numbers are stored as
 * numbers, while reserved bytes and the configuration are stored as hex of their memory.
 */
#include "sim/BeaconState.h"

#include "profile/WholeFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// 2^40 seconds, about 34,800 years either way. It is far below 2^53, up to which a double holds
// whole numbers exactly, so an offset within this limit survives the trip through JSON unchanged.
constexpr qint64 LargestClockOffset = 1LL << 40;
// 1 MiB, checked before the file is read into memory.
constexpr qint64 LargestStateFile = 1 << 20;

// Two digits for each byte, in memory order, so a number of several bytes appears in the
// computer's own byte order. Taking the field by reference keeps an array an array; passed by
// value it would become a pointer, and sizeof would give the pointer's size.
template <class Field>
QString HexOf(const Field &field) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&field), sizeof field).toHex());
}

// The bytes of a hex field, whitespace allowed between digits; empty text when it fits, else the reason.
QString ReadHex(const QJsonValue &value, void *into, int size) {
    if (!value.isString())
        return u"must be a string of hex digits"_s;
    QString digits = value.toString();
    digits.remove(u' ').remove(u'\n').remove(u'\t').remove(u'\r');
    // ASCII hex digits only: QChar::isDigit() also takes the digits of other scripts, which
    // QByteArray::fromHex would not decode.
    for (const QChar c : std::as_const(digits)) {
        // Characters outside ASCII become NUL, which lies in neither range below and is therefore
        // refused.
        const char16_t lower = c.unicode() < 0x80 ? c.toLower().unicode() : u'\0';
        if (!((lower >= u'0' && lower <= u'9') || (lower >= u'a' && lower <= u'f')))
            return u"'%1' is not a hex digit"_s.arg(c);
    }
    // Counted after the whitespace is gone: for a field of 4 bytes, "00 ff 00 ff" leaves 8 digits
    // and fits, while "00 ff 00" leaves 6 and is refused.
    if (digits.size() != 2 * size)
        return u"must hold exactly %1 bytes (%2 hex digits), it has %3 digits"_s.arg(size).arg(2 * size).arg(
            digits.size());
    const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    if (bytes.size() != size)
        return u"must hold exactly %1 bytes"_s.arg(size);
    // Reached only after every check, so a refused value leaves the target untouched. The target
    // must have room for size bytes.
    std::memcpy(into, bytes.constData(), static_cast<std::size_t>(size));
    return {};
}

// A whole number within [lowest, highest]; empty text when it is one.
QString ReadInteger(const QJsonValue &value, qint64 lowest, qint64 highest, qint64 &into) {
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || number < double(lowest) ||
        number > double(highest))
        return u"must be a whole number from %1 to %2"_s.arg(lowest).arg(highest);
    into = static_cast<qint64>(number);
    return {};
}

// Stores each part as soon as it passes, so "1.2.300" has already changed the first two when the
// third fails. The caller must drop the info on an error, as BeaconStateFromJson does.
QString ReadVersion(const QJsonValue &value, TBeaconInfo &info) {
    const QString reason = u"must be three numbers from 0 to 255 joined by dots, such as \"1.0.0\""_s;
    if (!value.isString())
        return reason;
    // Empty parts are kept: "1..0" still splits into three, and its empty middle part is refused
    // in the loop.
    const QStringList parts = value.toString().split(u'.');
    if (parts.size() != 3)
        return reason;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint number = parts[i].toUInt(&ok);
        // The check of the first character refuses a signed part such as "+1". It comes after the
        // check for an empty part because front() needs at least one character.
        if (!ok || number > 255 || parts[i].isEmpty() || !parts[i].front().isDigit())
            return reason;
        info.Version[i] = static_cast<std::uint8_t>(number);
    }
    return {};
}

} // namespace

// Also the base for BeaconStateFromJson, so a change here changes what a file with missing fields
// loads as. Members not set here keep what the {} initialisers in TBeaconState give them.
TBeaconState DefaultBeaconState() {
    TBeaconState state;
    state.Node.NodeAddress = 1234;
    state.Info.Version[0] = 1;
    state.Info.BatteryRaw = 700;
    state.Config.Mode = 1;
    state.Config.Flash = 0x10;
    return state;
}

std::int32_t BeaconClock(const TBeaconState &state, qint64 nowSecondsSinceEpoch) {
    // The record's clock is 32 bits wide; past 2038 it wraps, as a beacon's own counter would.
    const auto seconds = static_cast<std::uint64_t>(nowSecondsSinceEpoch + state.ClockOffsetSeconds);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds & 0xFFFFFFFFu));
}

// The field names and forms must match those BeaconStateFromJson accepts, since it refuses a name
// it does not know. Info.Clock is left out because it is computed when asked for.
QByteArray BeaconStateToJson(const TBeaconState &state) {
    QJsonObject object;
    object.insert(u"nodeAddress"_s, int(state.Node.NodeAddress));
    object.insert(u"nodeReserved"_s, HexOf(state.Node.NodeReserved));
    object.insert(
        u"version"_s,
        u"%1.%2.%3"_s.arg(state.Info.Version[0]).arg(state.Info.Version[1]).arg(state.Info.Version[2]));
    object.insert(u"batteryRaw"_s, int(state.Info.BatteryRaw));
    object.insert(u"infoReserved1"_s, HexOf(state.Info.Reserved1));
    object.insert(u"infoReserved2"_s, HexOf(state.Info.Reserved2));
    object.insert(u"clockOffsetSeconds"_s, static_cast<double>(state.ClockOffsetSeconds));
    object.insert(u"config"_s, HexOf(state.Config));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

TBeaconStateParseResult BeaconStateFromJson(const QByteArray &json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt,
                u"not valid JSON: %1 at offset %2"_s.arg(parseError.errorString()).arg(parseError.offset)};
    if (!document.isObject())
        return {std::nullopt, u"must be a JSON object"_s};

    TBeaconState state = DefaultBeaconState();
    const QJsonObject object = document.object();
    for (auto field = object.begin(); field != object.end(); ++field) {
        const QString name = field.key();
        const QJsonValue value = field.value();
        QString problem;
        qint64 number = 0;
        if (name == u"nodeAddress") {
            // On a refused value number is still 0 and is stored below, but the state is then
            // thrown away. An accepted value is within 0 to 65535, so the cast to 16 bits loses
            // nothing.
            problem = ReadInteger(value, 0, 65535, number);
            state.Node.NodeAddress = static_cast<std::uint16_t>(number);
        } else if (name == u"nodeReserved") {
            problem = ReadHex(value, state.Node.NodeReserved, sizeof state.Node.NodeReserved);
        } else if (name == u"version") {
            problem = ReadVersion(value, state.Info);
        } else if (name == u"batteryRaw") {
            problem = ReadInteger(value, 0, 65535, number);
            state.Info.BatteryRaw = static_cast<std::uint16_t>(number);
        } else if (name == u"infoReserved1") {
            problem = ReadHex(value, state.Info.Reserved1, sizeof state.Info.Reserved1);
        } else if (name == u"infoReserved2") {
            problem = ReadHex(value, state.Info.Reserved2, sizeof state.Info.Reserved2);
        } else if (name == u"clockOffsetSeconds") {
            problem = ReadInteger(value, -LargestClockOffset, LargestClockOffset, number);
            state.ClockOffsetSeconds = number;
        } else if (name == u"config") {
            problem = ReadHex(value, &state.Config, sizeof state.Config);
        } else {
            problem = u"unknown field"_s;
        }
        // The field's name goes in front of the reason, as in "batteryRaw: must be a whole number
        // from 0 to 65535".
        if (!problem.isEmpty())
            return {std::nullopt, name + u": "_s + problem};
    }
    return {state, {}};
}

TBeaconStateParseResult LoadBeaconState(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, u"cannot read %1: %2"_s.arg(path, file.errorString())};
    if (file.size() > LargestStateFile)
        return {std::nullopt, u"%1 is too large to be a state file"_s.arg(path)};
    TBeaconStateParseResult result = BeaconStateFromJson(file.readAll());
    // Only a failure gets the path in front, so Error stays empty for a state that loaded.
    if (!result.State)
        result.Error = path + u": "_s + result.Error;
    return result;
}

QString SaveBeaconState(const TBeaconState &state, const QString &path) {
    return ReplaceFileWhole(path, BeaconStateToJson(state));
}
