/*
 * Lists the differences between two configurations by turning both into profiles and comparing the
 * texts of their fields. A collector gathers the entries in the order the comparisons run, which
 * is the order the caller gets them in. Raw bytes are compared only when that pass finds nothing,
 * so a list holds either field entries or byte entries, never both. A separate function words a
 * single entry for the operator.
 */
#include "profile/ConfigDiff.h"

#include "profile/BeaconProfile.h"

#include <QStringList>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Reading a profile keeps an out-of-range month as it was, so month 12 shows as "12" instead of
// being passed to MonthName.
QString MonthText(int month) {
    return month >= 0 && month < MonthCount ? MonthName(month) : QString::number(month);
}

// Two digits are a minimum, not a limit: 7 and 5 give "07:05", while an out-of-range hour of 200
// still shows in full.
QString TimeText(int hour, int minute) {
    return u"%1:%2"_s.arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Bit n stands for weekday n, so 0x05 lists weekdays 0 and 2, in that order.
QString DaysText(std::uint8_t daysOfWeek) {
    QStringList names;
    for (int weekday = 0; weekday < WeekdayCount; ++weekday) {
        if (daysOfWeek & (1 << weekday))
            names.append(WeekdayName(weekday));
    }
    return names.isEmpty() ? u"none"_s : names.join(u", "_s);
}

// The profile lists only the slots in use, so a slot number is not a position in the list and has
// to be searched for; nullopt means the slot is unused.
std::optional<TProfileSchedule> ScheduleInSlot(const TBeaconProfile &profile, int slot) {
    for (const TProfileSchedule &schedule : profile.Schedules) {
        if (schedule.Slot == slot)
            return schedule;
    }
    return std::nullopt;
}

// Adds an entry for each comparison whose two texts differ and nothing for equal ones, so an empty
// FList means that no difference was found so far.
class TDifferenceList {
public:
    // The texts tell whether the two differ; the numbers go with them for the worded form.
    void Compare(const QString &field, const QString &actual, const QString &expected,
                 TDifferenceSubject subject, int index, int actualValue = 0, int expectedValue = 0) {
        if (actual != expected)
            FList.append({field, actual, expected, subject, index, actualValue, expectedValue});
    }
    void Compare(const QString &field, int actual, int expected, TDifferenceSubject subject, int index) {
        Compare(field, QString::number(actual), QString::number(expected), subject, index, actual, expected);
    }

    void CompareBoundary(const QString &field, const TScheduleBoundary &actual,
                         const TScheduleBoundary &expected, int slot, bool from) {
        using S = TDifferenceSubject;
        Compare(field + u".day"_s, actual.Day, expected.Day, from ? S::FromDay : S::ToDay, slot);
        Compare(field + u".month"_s, MonthText(actual.Month), MonthText(expected.Month),
                from ? S::FromMonth : S::ToMonth, slot, actual.Month, expected.Month);
        // Hour and minute are compared as one text, so 21:30 against 22:00 gives a single entry.
        // Its two numbers stay 0, and only the texts carry the time.
        Compare(field + u".time"_s, TimeText(actual.Hour, actual.Minute),
                TimeText(expected.Hour, expected.Minute), from ? S::FromTime : S::ToTime, slot);
    }

    void CompareSchedules(const TBeaconProfile &actual, const TBeaconProfile &expected) {
        for (int slot = 1; slot <= ScheduleSlotCount; ++slot) {
            const QString field = u"schedules[slot %1]"_s.arg(slot);
            const auto first = ScheduleInSlot(actual, slot);
            const auto second = ScheduleInSlot(expected, slot);
            if (!first && !second)
                continue;
            // With the slot used on one side only, there are no values to set against each other,
            // so a single in-use entry stands for the whole slot.
            if (!first || !second) {
                Compare(field, first ? u"in use"_s : u"not in use"_s, second ? u"in use"_s : u"not in use"_s,
                        TDifferenceSubject::ScheduleInUse, slot, first ? 1 : 0, second ? 1 : 0);
                continue;
            }
            CompareBoundary(field + u".from"_s, first->From, second->From, slot, true);
            CompareBoundary(field + u".to"_s, first->To, second->To, slot, false);
            Compare(field + u".days"_s, DaysText(first->DaysOfWeek), DaysText(second->DaysOfWeek),
                    TDifferenceSubject::Days, slot, first->DaysOfWeek, second->DaysOfWeek);
            Compare(field + u".flashPattern"_s, first->FlashPattern, second->FlashPattern,
                    TDifferenceSubject::ScheduleFlashPattern, slot);
        }
    }

    QList<TFieldDifference> FList;
};

} // namespace

QList<TFieldDifference> ConfigDifferences(const TBeaconConfig &actual, const TBeaconConfig &expected) {
    const TBeaconProfile first = ProfileFromConfig(actual);
    const TBeaconProfile second = ProfileFromConfig(expected);

    TDifferenceList differences;
    differences.Compare(u"mode"_s, ModeName(first.Mode), ModeName(second.Mode), TDifferenceSubject::Mode, 0,
                        int(first.Mode), int(second.Mode));
    // A pattern is set only in always-on mode; with different modes the mode entry already tells
    // the difference, and comparing the default 0 would add a misleading one.
    if (first.Mode == second.Mode && first.Mode == TProfileMode::AlwaysOn)
        differences.Compare(u"flashPattern"_s, first.FlashPattern, second.FlashPattern,
                            TDifferenceSubject::FlashPattern, 0);
    // Addresses are read in every mode, so they are compared whatever the modes are.
    for (int index = 0; index < 3; ++index)
        differences.Compare(u"sendScheduleTo[%1]"_s.arg(index), first.SendScheduleTo[index],
                            second.SendScheduleTo[index], TDifferenceSubject::SendScheduleTo, index);
    if (first.Mode == second.Mode && first.Mode == TProfileMode::Scheduled)
        differences.CompareSchedules(first, second);
    // Returning here keeps bytes already explained by a field from being listed a second time by
    // offset.
    if (!differences.FList.isEmpty())
        return differences.FList;

    // Both read the same; whatever still differs lies in bytes the window does not show.
    const auto *a = reinterpret_cast<const std::uint8_t *>(&actual);
    const auto *b = reinterpret_cast<const std::uint8_t *>(&expected);
    // Modes 1 and 3, for example, both read as always-on, so the difference surfaces only here, as
    // "0x01" against "0x03".
    for (int offset = 0; offset < int(sizeof(TBeaconConfig)); ++offset) {
        if (a[offset] != b[offset])
            differences.FList.append({u"byte %1"_s.arg(offset),
                                      u"0x%1"_s.arg(a[offset], 2, 16, QLatin1Char('0')),
                                      u"0x%1"_s.arg(b[offset], 2, 16, QLatin1Char('0')),
                                      TDifferenceSubject::Byte, offset, a[offset], b[offset]});
    }
    return differences.FList;
}

QString DifferenceText(const TFieldDifference &difference, const QString &actualWhere,
                       const QString &expectedWhere) {
    // One arg call with all five texts fills the places in a single pass, so a "%1" inside a value
    // or a caller's wording is not replaced in turn.
    return u"%1: %2 %3, %4 %5"_s.arg(difference.Field, difference.Actual, actualWhere, difference.Expected,
                                     expectedWhere);
}
