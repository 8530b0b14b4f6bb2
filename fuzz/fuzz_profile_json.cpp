// The command-line client's JSON profile reader on arbitrary text.
//
// Checked: a rejected profile names a field and a reason; an accepted one holds exactly the values the
// text gives (read here again, independently, from the JSON), is written as a record of the form the
// window writes, reads back from that record as the same profile, and survives being printed and read
// again. So the reader never accepts anything the writer then cannot encode.

#include "fuzz/support/FuzzCheck.h"
#include "link/BeaconFrame.h"
#include "profile/BeaconProfile.h"
#include "profile/ProfileJson.h"
#include "tests/support/CanonicalConfigs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// Every boundary field takes part, so two boundaries that differ only in the minute are different.
bool SameBoundary(const TScheduleBoundary &left, const TScheduleBoundary &right) {
    return left.Day == right.Day && left.Month == right.Month && left.Hour == right.Hour &&
           left.Minute == right.Minute;
}

bool SameSchedule(const TProfileSchedule &left, const TProfileSchedule &right) {
    return left.Slot == right.Slot && SameBoundary(left.From, right.From) &&
           SameBoundary(left.To, right.To) && left.DaysOfWeek == right.DaysOfWeek &&
           left.FlashPattern == right.FlashPattern;
}

// Fields that carry no meaning in the profile's mode are left out, so a round trip through a
// record or through text is not blamed for losing them. The number of schedules is compared first,
// which lets the loop below index both lists with one counter.
bool SameProfile(const TBeaconProfile &left, const TBeaconProfile &right) {
    if (left.Mode != right.Mode || left.SendScheduleTo != right.SendScheduleTo ||
        left.Schedules.size() != right.Schedules.size())
        return false;
    // The profile's own pattern counts only in always-on mode. In scheduled mode each slot has its
    // own pattern, compared in SameSchedule.
    if (left.Mode == TProfileMode::AlwaysOn && left.FlashPattern != right.FlashPattern)
        return false;
    // Schedules are compared by position, so the same slots in another order count as a different
    // profile.
    for (qsizetype i = 0; i < left.Schedules.size(); ++i) {
        if (!SameSchedule(left.Schedules[i], right.Schedules[i]))
            return false;
    }
    return true;
}

// ---- The text's values, read independently of the reader under test ----

const std::array<const char16_t *, 12> MonthNames{u"january",   u"february", u"march",    u"april",
                                                  u"may",       u"june",     u"july",     u"august",
                                                  u"september", u"october",  u"november", u"december"};
// Sunday comes first because the index is used as the bit number in DaysOfWeek: sunday is bit 0
// (1), saturday bit 6 (64).
const std::array<const char16_t *, 7> WeekdayNames{u"sunday",   u"monday", u"tuesday", u"wednesday",
                                                   u"thursday", u"friday", u"saturday"};

// Gives the index of the name the text spells, in any letter case, in full or as exactly its first
// three letters. "Sep" and "september" both give 8, while "sept" gives -1. The first three letters
// are distinct within each of the two lists, so no short form is ambiguous.
template <std::size_t Count>
int IndexOfName(const std::array<const char16_t *, Count> &names, const QString &text) {
    const QString wanted = text.toLower();
    for (std::size_t i = 0; i < Count; ++i) {
        const QString name = QString::fromUtf16(names[i]);
        if (wanted == name || wanted == name.left(3))
            return int(i);
    }
    return -1;
}

// The comparison is made on doubles, so 5 and 5.0 both match 5 while 5.5 does not. A missing key
// gives an undefined value, which is no double and so fails.
bool IsNumber(const QJsonValue &value, int expected) {
    return value.isDouble() && value.toDouble() == double(expected);
}

// "H:MM" or "HH:MM", ASCII digits, nothing before or after.
bool IsTime(const QJsonValue &value, int hour, int minute) {
    const QString text = value.toString();
    if (!value.isString() || (text.size() != 4 && text.size() != 5))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The colon is found from the end, which serves both lengths: index 1 in "7:05" and index
        // 2 in "07:05". Every other character must be an ASCII digit.
        const bool colon = i == text.size() - 3;
        if (colon ? text[i] != u':' : (text[i] < u'0' || text[i] > u'9'))
            return false;
    }
    // Only equality is tested here, not the range of a time: "7:05" splits into "7" and "05" and
    // matches hour 7, minute 5.
    return text.left(text.size() - 3).toInt() == hour && text.right(2).toInt() == minute;
}

// With exactly three keys in the object and day, month and time each required to match, there is
// no room for an unknown key.
bool IsBoundary(const QJsonValue &value, const TScheduleBoundary &boundary) {
    const QJsonObject object = value.toObject();
    return value.isObject() && object.size() == 3 && IsNumber(object.value(u"day"), boundary.Day) &&
           object.value(u"month").isString() &&
           IndexOfName(MonthNames, object.value(u"month").toString()) == boundary.Month &&
           IsTime(object.value(u"time"), boundary.Hour, boundary.Minute);
}

// Rebuilds the day mask from the names: ["mon", "fri"] gives 2 + 32 = 34. An empty array gives 0,
// which matches only an empty mask.
bool IsDays(const QJsonValue &value, std::uint8_t daysOfWeek) {
    if (!value.isArray())
        return false;
    int bits = 0;
    const QJsonArray array = value.toArray();
    for (const QJsonValue day : array) {
        const int weekday = day.isString() ? IndexOfName(WeekdayNames, day.toString()) : -1;
        // The negative index is tested first, since shifting by -1 is undefined. A day named twice
        // fails too, even when spelt once in full and once short.
        if (weekday < 0 || (bits & (1 << weekday)))
            return false;
        bits |= 1 << weekday;
    }
    return bits == daysOfWeek;
}

// Finds the profile's schedule by slot number, not by position, because the text may list slots in
// any order while the profile must hold them ascending.
bool IsSchedule(const QJsonValue &value, const TBeaconProfile &profile) {
    const QJsonObject object = value.toObject();
    if (!value.isObject() || object.size() != 5)
        return false;
    for (const TProfileSchedule &schedule : profile.Schedules) {
        if (IsNumber(object.value(u"slot"), schedule.Slot))
            return IsBoundary(object.value(u"from"), schedule.From) &&
                   IsBoundary(object.value(u"to"), schedule.To) &&
                   IsDays(object.value(u"days"), schedule.DaysOfWeek) &&
                   IsNumber(object.value(u"flashPattern"), schedule.FlashPattern);
    }
    return false;
}

// Each mode has its own set of top-level keys, so the values are compared key by key and the
// number of keys is then checked for that mode.
bool HoldsTheTextsValues(const QByteArray &text, const TBeaconProfile &profile) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(u"mode").isString())
        return false;
    const QString mode = root.value(u"mode").toString().toLower();
    // Any word other than the first two falls through to Scheduled here, so the next test must
    // also make sure that the word really was "scheduled".
    const TProfileMode expectedMode = mode == u"off"_s         ? TProfileMode::Off
                                      : mode == u"always-on"_s ? TProfileMode::AlwaysOn
                                                               : TProfileMode::Scheduled;
    if (profile.Mode != expectedMode || (expectedMode == TProfileMode::Scheduled && mode != u"scheduled"_s))
        return false;
    // A missing key or a value that is not an array gives an empty array, so the size test covers
    // those cases too.
    const QJsonArray addresses = root.value(u"sendScheduleTo").toArray();
    if (addresses.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!IsNumber(addresses[i], profile.SendScheduleTo[std::size_t(i)]))
            return false;
    }
    // The key count includes mode and sendScheduleTo: two keys in all when off, and a third,
    // flashPattern or schedules, in the other modes.
    switch (profile.Mode) {
    case TProfileMode::Off:
        return root.size() == 2;
    case TProfileMode::AlwaysOn:
        return root.size() == 3 && IsNumber(root.value(u"flashPattern"), profile.FlashPattern);
    case TProfileMode::Scheduled: {
        const QJsonArray schedules = root.value(u"schedules").toArray();
        if (root.size() != 3 || schedules.size() != profile.Schedules.size())
            return false;
        for (const QJsonValue schedule : schedules) {
            if (!IsSchedule(schedule, profile))
                return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const TProfileInput input = ProfileFromJson(text);
    const TConfigInput config = ConfigFromProfileJson(text);
    // The two ways into the reader, to a profile and straight to a record, must accept and reject
    // the same texts.
    FUZZ_REQUIRE(input.Profile.has_value() == config.Config.has_value());
    if (!input.Profile) {
        // The field is named by its path; only an unknown top-level key "" has an empty one.
        FUZZ_REQUIRE(!input.Error.Message.isEmpty());
        FUZZ_REQUIRE(!input.Error.Field.isEmpty() || input.Error.Message.startsWith(u"unknown field"_s));
        // A rejection must also read the same by either way.
        FUZZ_REQUIRE(config.Error.Text() == input.Error.Text());
        return 0;
    }
    const TBeaconProfile &profile = *input.Profile;
    FUZZ_REQUIRE(HoldsTheTextsValues(text, profile));
    // Strictly ascending slots also rule out the same slot twice. With no schedule or just one the
    // loop does nothing.
    for (qsizetype i = 1; i < profile.Schedules.size(); ++i)
        FUZZ_REQUIRE(profile.Schedules[i - 1].Slot < profile.Schedules[i].Slot);

    const TBeaconConfig record = ConfigFromProfile(profile);
    // Converting in two steps, text to profile to record, must give the same record as the direct
    // conversion.
    FUZZ_REQUIRE(SameBytes(record, *config.Config));
    FUZZ_REQUIRE(IsCanonicalConfig(record));
    FUZZ_REQUIRE(SameProfile(ProfileFromConfig(record), profile));
    FUZZ_REQUIRE(ProfileKeepsEveryByte(record));

    // The printed text need not equal the input, which may use short names or other spacing; only
    // the profile it gives must be the same.
    const TProfileInput printed = ProfileFromJson(ProfileToJson(profile));
    FUZZ_REQUIRE(printed.Profile && SameProfile(*printed.Profile, profile));
    return 0;
}
