/*
 * Writes beacon profiles as JSON text and reads them back under strict checks. Writing builds the
 * text by hand, which fixes the order of keys and the layout. Reading lets Qt parse the bytes and
 * then hands the root object to a reader class that walks it field by field; each step returns
 * false as soon as it has recorded an error, so the first failure ends the walk. The configuration
 * functions at the end chain these two directions with the conversion between profile and record,
 * and the last one uses the whole round trip as a test.
 */
#include "profile/ProfileJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// ---- Writing ----

QString Quoted(const QString &text) {
    // Nothing is escaped here. The JSON writers pass in names from fixed tables and times made of
    // digits, which need no escaping; Describe passes the operator's own text, but for a message
    // and not for JSON.
    return u'"' + text + u'"';
}

QString TimeText(int hour, int minute) {
    // Both parts are padded to two digits, so hour 7 and minute 5 give "07:05", which the reader's
    // time pattern accepts.
    return u"%1:%2"_s.arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString BoundaryJson(const TScheduleBoundary &boundary) {
    // A month the window has no entry for is written as its number, so it is seen and rejected on writing.
    const QString month = boundary.Month >= 0 && boundary.Month < MonthCount
                              ? Quoted(MonthName(boundary.Month))
                              : QString::number(boundary.Month);
    // Day 1, month 2 and 07:05 give {"day": 1, "month": "march", "time": "07:05"}. The month
    // arrives already quoted, or as a bare number when it is out of range.
    return u"{\"day\": %1, \"month\": %2, \"time\": %3}"_s.arg(boundary.Day)
        .arg(month)
        .arg(Quoted(TimeText(boundary.Hour, boundary.Minute)));
}

QString DaysJson(std::uint8_t daysOfWeek) {
    QStringList names;
    for (int weekday = 0; weekday < WeekdayCount; ++weekday) {
        // Bit n stands for weekday n, with Sunday at bit 0. A mask of 34 (2 + 32) has bits 1 and 5
        // set and gives ["mon", "fri"]; bit 7 has no weekday and is left out.
        if (daysOfWeek & (1 << weekday))
            names.append(Quoted(WeekdayName(weekday)));
    }
    return u'[' + names.join(u", "_s) + u']';
}

// ---- Reading ----

QString Describe(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are printed without an exponent: 1000000000000 stays as it is, where the
        // 'g' format with 10 digits would show 1e+12. The limit of 1e15 also keeps the cast to
        // qint64 in range. A fraction such as 1.5 takes the other branch.
        return std::abs(number) < 1e15 && std::trunc(number) == number ? QString::number(qint64(number))
                                                                       : QString::number(number, 'g', 10);
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        // Long text is cut to its first 40 characters plus "...", which keeps an error message
        // readable whatever was pasted into the field.
        return Quoted(text.size() > 40 ? text.left(40) + u"..."_s : text);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Array:
        return u"an array"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    default:
        // What remains is an undefined value, which is how Qt represents a key or element that is
        // not there.
        return u"nothing"_s;
    }
}

// Walks one parsed profile and keeps the first error. The helpers return false after Fail has
// filled Error, and their callers must then give up at once, since another Fail would overwrite
// it. Use a fresh reader for each profile, because Error and FSlot stay set after a failed read.
class TProfileReader {
public:
    TInputError Error;

    // The order of the checks decides which of several mistakes is reported. Unknown fields come
    // first, then the mode, because the mode settles whether flashPattern and schedules are
    // required or refused.
    std::optional<TBeaconProfile> Read(const QJsonObject &root) {
        TBeaconProfile profile;
        if (!OnlyKnownFields(root, {}, {u"mode", u"flashPattern", u"sendScheduleTo", u"schedules"}))
            return std::nullopt;

        QJsonValue value;
        if (!Required(root, u"mode"_s, {}, value))
            return std::nullopt;
        // A value that is not a string is treated like an unknown name, so the number 1 and the
        // text "on" end in the same message.
        const auto mode = value.isString() ? ModeByName(value.toString()) : std::nullopt;
        if (!mode) {
            Fail(u"mode"_s, u"must be \"off\", \"always-on\" or \"scheduled\", not %1"_s.arg(Describe(value)),
                 u"INPUT_MODE"_s, {Describe(value)});
            return std::nullopt;
        }
        profile.Mode = *mode;

        if (!Required(root, u"sendScheduleTo"_s, {}, value) || !Addresses(value, profile.SendScheduleTo))
            return std::nullopt;

        if (profile.Mode == TProfileMode::AlwaysOn) {
            // Patterns count from 0, so the highest accepted value is one below FlashPatternCount.
            if (!Required(root, u"flashPattern"_s, {}, value) ||
                !Integer(value, u"flashPattern"_s, 0, FlashPatternCount - 1, profile.FlashPattern))
                return std::nullopt;
        } else if (root.contains(u"flashPattern")) {
            // The field is refused rather than skipped, so a pattern that would have no effect
            // does not pass unnoticed. Its mere presence is enough, even with the value null.
            Fail(u"flashPattern"_s, u"is only used in mode \"always-on\"; remove it"_s,
                 u"INPUT_FLASH_ONLY_ALWAYS_ON"_s);
            return std::nullopt;
        }

        if (profile.Mode == TProfileMode::Scheduled) {
            if (!Required(root, u"schedules"_s, {}, value) || !Schedules(value, profile.Schedules))
                return std::nullopt;
        } else if (root.contains(u"schedules")) {
            Fail(u"schedules"_s, u"are only used in mode \"scheduled\"; remove them"_s,
                 u"INPUT_SCHEDULES_ONLY_SCHEDULED"_s);
            return std::nullopt;
        }
        return profile;
    }

private:
    // Returns false in every case, so a check can record its error and leave in one statement. The
    // current FSlot goes into the error; it is 0 outside the schedules and until the slot of an
    // entry has been read.
    bool Fail(const QString &field, const QString &message, const QString &key = {},
              const QStringList &arguments = {}) {
        Error = {field, message, key, arguments, FSlot};
        return false;
    }

    // The slot of the schedule being read, once read.
    int FSlot = 0;

    static QString Path(const QString &parent, const QString &key) {
        // An empty key is shown as "" so the operator still sees which field is meant.
        const QString shown = key.isEmpty() ? u"\"\""_s : key;
        // The parent "schedules[0]" and the key "slot" give "schedules[0].slot"; with an empty
        // parent the key stands alone, as for "mode".
        return parent.isEmpty() ? shown : parent + u'.' + shown;
    }

    // QJsonObject keeps its keys sorted, so of several unknown fields the one reported is the
    // first in that order, not necessarily the first in the text. Key names must match exactly,
    // including upper and lower case.
    bool OnlyKnownFields(const QJsonObject &object, const QString &path,
                         std::initializer_list<QStringView> known) {
        for (auto field = object.begin(); field != object.end(); ++field) {
            if (std::find(known.begin(), known.end(), QStringView(field.key())) == known.end()) {
                QStringList names;
                for (const QStringView name : known)
                    names.append(name.toString());
                return Fail(Path(path, field.key()),
                            u"unknown field; the fields here are %1"_s.arg(names.join(u", "_s)),
                            u"INPUT_UNKNOWN_FIELD"_s, {names.join(u", "_s)});
            }
        }
        return true;
    }

    bool Required(const QJsonObject &object, const QString &key, const QString &path, QJsonValue &value) {
        // A key that is absent gives an undefined value, while an explicit null does not. Null
        // therefore passes here and is refused by the type check of the reader that follows.
        value = object.value(key);
        if (value.isUndefined())
            return Fail(Path(path, key), u"is missing"_s, u"INPUT_MISSING"_s);
        return true;
    }

    // dayOfMonth: the month (0 to 11) whose last day is the highest, for a day of that month.
    bool Integer(const QJsonValue &value, const QString &field, int lowest, int highest, int &into,
                 std::optional<int> dayOfMonth = std::nullopt) {
        const double number = value.toDouble();
        if (!value.isDouble() || std::trunc(number) != number || number < lowest || number > highest) {
            const QString note =
                dayOfMonth ? u" (the last day of %1)"_s.arg(MonthName(*dayOfMonth)) : QString();
            QStringList arguments{QString::number(lowest), QString::number(highest), Describe(value)};
            // The month goes in before the described value. Day 30 in February gives the arguments
            // 1, 28, 1 and 30: lowest, highest, month counted from 0, and the value found.
            if (dayOfMonth)
                arguments.insert(2, QString::number(*dayOfMonth));
            // The note and the described value are filled in by one arg call with two arguments. A
            // separate call for each would search the text inserted before it, and a value such as
            // "%4" typed by the operator would then be taken for a placeholder.
            return Fail(field,
                        u"must be a whole number from %1 to %2%3, not %4"_s.arg(lowest).arg(highest).arg(
                            note, Describe(value)),
                        dayOfMonth ? u"INPUT_DAY_OF_MONTH"_s : u"INPUT_WHOLE_NUMBER"_s, arguments);
        }
        into = static_cast<int>(number);
        return true;
    }

    bool Addresses(const QJsonValue &value, std::array<int, 3> &addresses) {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != 3)
            return Fail(u"sendScheduleTo"_s, u"must be a list of three device addresses, such as [0, 0, 0]"_s,
                        u"INPUT_ADDRESSES"_s);
        for (int i = 0; i < 3; ++i) {
            // Indexes in the field name count from 0, so a bad second address is reported as
            // sendScheduleTo[1]. Addresses before it have already been stored, but Read drops the
            // whole profile on failure.
            if (!Integer(array[i], u"sendScheduleTo[%1]"_s.arg(i), 0, LargestSlaveAddress,
                         addresses[std::size_t(i)]))
                return false;
        }
        return true;
    }

    // Fills the list in the order of the text, refusing a slot used twice, and sorts it by slot at
    // the end. The list must be empty on entry, as it is in the new profile Read passes.
    bool Schedules(const QJsonValue &value, QList<TProfileSchedule> &schedules) {
        if (!value.isArray())
            return Fail(u"schedules"_s, u"must be a list of schedules, not %1"_s.arg(Describe(value)),
                        u"INPUT_SCHEDULES_LIST"_s, {Describe(value)});
        const QJsonArray array = value.toArray();
        if (array.isEmpty())
            return Fail(u"schedules"_s, u"mode \"scheduled\" needs at least one schedule"_s,
                        u"INPUT_SCHEDULES_NONE"_s);
        // Checked before any entry is read, so an overlong list gives this error even when its
        // entries have mistakes of their own.
        if (array.size() > ScheduleSlotCount)
            return Fail(u"schedules"_s,
                        u"at most %1 schedules, one per slot; there are %2"_s.arg(ScheduleSlotCount)
                            .arg(array.size()),
                        u"INPUT_SCHEDULES_TOO_MANY"_s,
                        {QString::number(ScheduleSlotCount), QString::number(array.size())});
        for (qsizetype i = 0; i < array.size(); ++i) {
            TProfileSchedule schedule;
            const QString path = u"schedules[%1]"_s.arg(i);
            // Without this reset, an error found before the slot of this entry is known would
            // carry the slot of the entry before it.
            FSlot = 0;
            if (!Schedule(array[i], path, schedule))
                return false;
            // The list is still in the order of the text here, so its index is also the index in
            // the JSON array; sorting inside the loop would break that. If entries 0 and 2 both
            // use slot 4, the error is at schedules[2].slot and the message names schedules[0],
            // while the argument holds 1, because it counts from 1.
            for (qsizetype earlier = 0; earlier < schedules.size(); ++earlier) {
                if (schedules[earlier].Slot == schedule.Slot)
                    return Fail(path + u".slot"_s,
                                u"slot %1 is already used by schedules[%2]"_s.arg(schedule.Slot).arg(earlier),
                                u"INPUT_SLOT_TWICE"_s,
                                {QString::number(schedule.Slot), QString::number(earlier + 1)});
            }
            schedules.append(schedule);
        }
        FSlot = 0;
        // The operator may list schedules in any order. Slots are known to be different by now, so
        // the result does not depend on how std::sort treats equal elements.
        std::sort(schedules.begin(), schedules.end(),
                  [](const TProfileSchedule &left, const TProfileSchedule &right) {
                      return left.Slot < right.Slot;
                  });
        return true;
    }

    bool Schedule(const QJsonValue &value, const QString &path, TProfileSchedule &schedule) {
        if (!value.isObject())
            return Fail(path, u"must be an object, not %1"_s.arg(Describe(value)), u"INPUT_OBJECT"_s,
                        {Describe(value)});
        const QJsonObject object = value.toObject();
        if (!OnlyKnownFields(object, path, {u"slot", u"from", u"to", u"days", u"flashPattern"}))
            return false;
        QJsonValue field;
        // The slot is read before the other fields so that their errors can carry it. An entry
        // with several mistakes therefore reports a bad slot first.
        if (!Required(object, u"slot"_s, path, field) ||
            !Integer(field, Path(path, u"slot"_s), 1, ScheduleSlotCount, schedule.Slot))
            return false;
        // What goes wrong from here on is in the window's tab of that slot.
        FSlot = schedule.Slot;
        // The chain stops at the first failure. Each Required fills the shared variable for the
        // reader right after it, so the two must stay together as a pair. The boundaries are not
        // compared with each other, so a range from november to february passes.
        return Required(object, u"from"_s, path, field) &&
               Boundary(field, Path(path, u"from"_s), schedule.From) &&
               Required(object, u"to"_s, path, field) && Boundary(field, Path(path, u"to"_s), schedule.To) &&
               Required(object, u"days"_s, path, field) &&
               Days(field, Path(path, u"days"_s), schedule.DaysOfWeek) &&
               Required(object, u"flashPattern"_s, path, field) &&
               Integer(field, Path(path, u"flashPattern"_s), 0, FlashPatternCount - 1, schedule.FlashPattern);
    }

    // Reads the month before the day, because the highest day allowed depends on it. Hour and
    // minute are stored together once the time has passed its checks.
    bool Boundary(const QJsonValue &value, const QString &path, TScheduleBoundary &boundary) {
        if (!value.isObject())
            return Fail(path, u"must be an object with day, month and time, not %1"_s.arg(Describe(value)),
                        u"INPUT_BOUNDARY"_s, {Describe(value)});
        const QJsonObject object = value.toObject();
        if (!OnlyKnownFields(object, path, {u"day", u"month", u"time"}))
            return false;

        QJsonValue field;
        if (!Required(object, u"month"_s, path, field))
            return false;
        const auto month = field.isString() ? MonthByName(field.toString()) : std::nullopt;
        if (!month)
            return Fail(Path(path, u"month"_s),
                        u"must be an English month name such as \"january\" or \"jan\", not %1"_s.arg(
                            Describe(field)),
                        u"INPUT_MONTH"_s, {Describe(field)});
        boundary.Month = *month;

        const int largest = LargestDay(boundary.Month);
        // The month is passed along only for the error text. Day 31 with "april" is refused with
        // the range 1 to 30 and a note naming that month.
        if (!Required(object, u"day"_s, path, field) ||
            !Integer(field, Path(path, u"day"_s), 1, largest, boundary.Day, boundary.Month))
            return false;

        if (!Required(object, u"time"_s, path, field))
            return false;
        // \z, not $: a "$" would also match before a trailing line break ("12:30\n").
        static const QRegularExpression time(u"\\A([0-9]{1,2}):([0-9]{2})\\z"_s);
        // toString gives an empty string for anything that is not text, and the pattern does not
        // match that. One digit is enough for the hour but not for the minute: "7:05" is read as 7
        // and 5, while "7:5" is refused.
        const QRegularExpressionMatch match = time.match(field.toString());
        // The -1 stands for no match and fails the range check below, so a malformed time and an
        // impossible one such as "24:00" share one error.
        const int hour = match.hasMatch() ? match.captured(1).toInt() : -1;
        const int minute = match.hasMatch() ? match.captured(2).toInt() : -1;
        if (!field.isString() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return Fail(
                Path(path, u"time"_s),
                u"must be a time \"HH:MM\" from \"00:00\" to \"23:59\", not %1"_s.arg(Describe(field)),
                u"INPUT_TIME"_s, {Describe(field)});
        boundary.Hour = hour;
        boundary.Minute = minute;
        return true;
    }

    // Builds the mask that DaysJson writes out, one bit for each weekday. An empty list is
    // accepted and gives 0.
    bool Days(const QJsonValue &value, const QString &path, std::uint8_t &daysOfWeek) {
        if (!value.isArray())
            return Fail(
                path,
                u"must be a list of weekday names such as [\"mon\", \"tue\"], not %1"_s.arg(Describe(value)),
                u"INPUT_DAYS"_s, {Describe(value)});
        const QJsonArray array = value.toArray();
        // The mask is cleared first because the duplicate check below reads it and would take bits
        // left in it for days already listed.
        daysOfWeek = 0;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString field = u"%1[%2]"_s.arg(path).arg(i);
            const auto weekday = array[i].isString() ? WeekdayByName(array[i].toString()) : std::nullopt;
            if (!weekday)
                return Fail(
                    field,
                    u"must be a weekday: sun, mon, tue, wed, thu, fri or sat (or the full name), not %1"_s
                        .arg(Describe(array[i])),
                    u"INPUT_WEEKDAY"_s, {Describe(array[i])});
            // "mon" is weekday 1 and gives 1 << 1 = 2. Short and full names lead to the same bit,
            // so "mon" followed by "monday" is reported as listed twice.
            const auto bit = static_cast<std::uint8_t>(1 << *weekday);
            if (daysOfWeek & bit)
                return Fail(field, u"%1 is listed twice"_s.arg(WeekdayName(*weekday)),
                            u"INPUT_WEEKDAY_TWICE"_s, {WeekdayName(*weekday)});
            daysOfWeek |= bit;
        }
        return true;
    }
};

} // namespace

// Writes flashPattern and schedules only in the mode that uses them, because ProfileFromJson
// refuses them in any other. Changing a field name or condition here needs the same change in the
// reader. Values are written as they are, without a range check.
QByteArray ProfileToJson(const TBeaconProfile &profile) {
    QStringList lines;
    lines.append(u"{"_s);
    QStringList fields;
    fields.append(u"  \"mode\": %1"_s.arg(Quoted(ModeName(profile.Mode))));
    if (profile.Mode == TProfileMode::AlwaysOn)
        fields.append(u"  \"flashPattern\": %1"_s.arg(profile.FlashPattern));
    fields.append(u"  \"sendScheduleTo\": [%1, %2, %3]"_s.arg(profile.SendScheduleTo[0])
                      .arg(profile.SendScheduleTo[1])
                      .arg(profile.SendScheduleTo[2]));
    if (profile.Mode == TProfileMode::Scheduled) {
        QStringList schedules;
        for (const TProfileSchedule &schedule : profile.Schedules) {
            // The arguments fill the placeholders from the lowest number up: the slot, then both
            // boundaries and the days in one call, then the pattern. The inserted texts hold no
            // percent signs, so a later call cannot mistake them for placeholders.
            schedules.append(u"    {\n"
                             u"      \"slot\": %1,\n"
                             u"      \"from\": %2,\n"
                             u"      \"to\": %3,\n"
                             u"      \"days\": %4,\n"
                             u"      \"flashPattern\": %5\n"
                             u"    }"_s.arg(schedule.Slot)
                                 .arg(BoundaryJson(schedule.From), BoundaryJson(schedule.To),
                                      DaysJson(schedule.DaysOfWeek))
                                 .arg(schedule.FlashPattern));
        }
        // An empty list is written as [], which ProfileFromJson refuses in this mode, so such a
        // profile can be written but not read back.
        fields.append(schedules.isEmpty()
                          ? u"  \"schedules\": []"_s
                          : u"  \"schedules\": [\n"_s + schedules.join(u",\n"_s) + u"\n  ]"_s);
    }
    // Joining puts commas between fields only, so the last one has none after it, whichever fields
    // the mode brought in.
    lines.append(fields.join(u",\n"_s));
    lines.append(u"}\n"_s);
    // The closing brace carries its own line break, since joining adds none after the last
    // element.
    return lines.join(u'\n').toUtf8();
}

// Fails in one of three stages: text that is not JSON, a root that is not an object, or a field
// the reader refuses. The first two are reported under the field name "profile", as no single
// field is to blame.
TProfileInput ProfileFromJson(const QByteArray &json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt,
                {u"profile"_s,
                 u"not valid JSON: %1 at offset %2"_s.arg(parseError.errorString()).arg(parseError.offset),
                 u"INPUT_JSON"_s,
                 {parseError.errorString(), QString::number(parseError.offset)}}};
    // An array such as [] is valid JSON and gets this far, so it needs a check of its own.
    if (!document.isObject())
        return {std::nullopt, {u"profile"_s, u"must be a JSON object { ... }"_s, u"INPUT_NOT_OBJECT"_s, {}}};
    TProfileReader reader;
    const auto profile = reader.Read(document.object());
    // After a successful read the error is still the empty one the reader started with.
    return {profile, reader.Error};
}

QByteArray ConfigToProfileJson(const TBeaconConfig &config) {
    return ProfileToJson(ProfileFromConfig(config));
}

// An error from reading is handed on unchanged. The conversion to a record runs only on a profile
// that has passed every check.
TConfigInput ConfigFromProfileJson(const QByteArray &json) {
    const TProfileInput input = ProfileFromJson(json);
    if (!input.Profile)
        return {std::nullopt, input.Error};
    return {ConfigFromProfile(*input.Profile), {}};
}

// Writes the record as JSON, reads that back and compares the raw memory. The answer is false when
// a byte changes on the way, and also when the reader refuses the JSON, for example because a
// value in the record is out of range.
bool ProfileKeepsEveryByte(const TBeaconConfig &config) {
    const TConfigInput back = ConfigFromProfileJson(ConfigToProfileJson(config));
    return back.Config && std::memcmp(&*back.Config, &config, sizeof config) == 0;
}
