/*
 * Predicts the record the editor gives back after being shown some record, and compares a real
 * result with that prediction. ExpectedReadBack runs a TModel over the shown record, which fills
 * in Record and the flags beside it. Where the shown value does not decide the outcome, the model
 * clears that byte's entry in Settled, and MatchesSettled then skips the byte.
 */
#include "fuzz/support/EditorModel.h"

#include "profile/ProfileNames.h"
#include "tests/support/CanonicalConfigs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The field must lie inside this very config; the result is its byte index, as used by Settled.
std::size_t OffsetIn(const TBeaconConfig &config, const void *field) {
    return std::size_t(static_cast<const std::uint8_t *>(field) -
                       reinterpret_cast<const std::uint8_t *>(&config));
}

// A slot as the editor's reset leaves it, once checked: 1 January 00:00 to 31 December 23:59, every
// day, the second pattern.
constexpr std::uint8_t ResetFromDay = 1, ResetFromMonth = 0, ResetFromHour = 0, ResetFromMinute = 0;
constexpr std::uint8_t ResetToDay = 31, ResetToMonth = 11, ResetToHour = 23, ResetToMinute = 59;
// 0x7F sets the bits of all seven days, and 0x10 is pattern index 1 times 16.
constexpr std::uint8_t ResetDays = 0x7F, ResetFlashMode = 0x10;

// Run is meant for a fresh model, since it writes only the fields that the mode calls for and
// leaves the others at their starting values.
class TModel {
public:
    TEditorReadBack ReadBack;

    explicit TModel(const TBeaconConfig &shown) : FShown(shown) { ReadBack.Settled.fill(true); }

    void Run() {
        TBeaconConfig &out = ReadBack.Record;
        out.Slave1 = std::min<std::uint16_t>(FShown.Slave1, EditorLargestSlave);
        out.Slave2 = std::min<std::uint16_t>(FShown.Slave2, EditorLargestSlave);
        out.Slave3 = std::min<std::uint16_t>(FShown.Slave3, EditorLargestSlave);
        // Bit 0 is tested first and wins, so a shown mode of 3 is read as 1.
        if (FShown.Mode & 0x01) {
            out.Mode = 1;
            Pattern(FShown.Flash, out.Flash);
            return;
        }
        if (!(FShown.Mode & 0x02))
            return;
        out.Mode = 2;
        out.Flash = 3;
        // Stays false unless some slot is in use.
        ReadBack.Valid = false;
        for (int slot = 0; slot < 7; ++slot) {
            // Only exactly 1 counts as in use; a slot with 2 is passed over like one with 0.
            if (FShown.Schedules[slot].Enabled != 1)
                continue;
            ReadBack.Valid = true;
            // The first slot whose time cannot be shown ends the run, so later slots are not
            // filled in.
            if (!Slot(FShown.Schedules[slot], out.Schedules[slot])) {
                ReadBack.TimeEncodeError = true;
                return;
            }
        }
    }

private:
    // Held by reference, so the shown record must outlive the model.
    const TBeaconConfig &FShown;

    void Unsettled(const void *field) { ReadBack.Settled[OffsetIn(ReadBack.Record, field)] = false; }

    void Pattern(std::uint8_t shown, std::uint8_t &into) {
        // Only the upper four bits choose the pattern: 0x25 gives 0x20, while 0x40 means index 4,
        // which does not exist, and leaves the byte unsettled.
        if ((shown >> 4) < EditorPatternCount)
            into = std::uint8_t((shown >> 4) * 16);
        else
            Unsettled(&into);
    }

    // The day is shown before its month, so the month's length then lowers it.
    void DayAndMonth(std::uint8_t day, std::uint8_t month, std::uint8_t &dayInto, std::uint8_t &monthInto) {
        // Day 0 becomes 1, and day 31 in month 3 (April) becomes 30. With a month above 11 only
        // the limits 1 and 31 apply.
        int shownDay = std::clamp<int>(day, 1, 31);
        if (month < 12) {
            shownDay = std::min(shownDay, LargestDay(month));
            monthInto = month;
        } else {
            Unsettled(&monthInto);
        }
        dayInto = std::uint8_t(shownDay);
    }

    // False when a time of the slot cannot be shown: the slot keeps its reset values from there on.
    bool Slot(const TBeaconSchedule &shown, TBeaconSchedule &into) {
        into = {1,
                ResetFromDay,
                ResetFromMonth,
                ResetFromHour,
                ResetFromMinute,
                ResetToDay,
                ResetToMonth,
                ResetToHour,
                ResetToMinute,
                ResetDays,
                ResetFlashMode};
        // The date is taken over before the time is checked, so a slot with hour 24 still gets its
        // shown starting date.
        DayAndMonth(shown.FromDay, shown.FromMonth, into.FromDay, into.FromMonth);
        if (shown.FromHour > 23 || shown.FromMinute > 59)
            return false;
        into.FromHour = shown.FromHour;
        into.FromMinute = shown.FromMinute;
        DayAndMonth(shown.ToDay, shown.ToMonth, into.ToDay, into.ToMonth);
        if (shown.ToHour > 23 || shown.ToMinute > 59)
            return false;
        into.ToHour = shown.ToHour;
        into.ToMinute = shown.ToMinute;
        // Bit 7 stands for no day and is dropped: 0xFF becomes 0x7F.
        into.DaysOfWeek = shown.DaysOfWeek & 0x7F;
        Pattern(shown.FlashMode, into.FlashMode);
        return true;
    }
};

} // namespace

TEditorReadBack ExpectedReadBack(const TBeaconConfig &shown) {
    TModel model(shown);
    model.Run();
    return model.ReadBack;
}

bool AllSettled(const TEditorReadBack &readBack) {
    return std::all_of(readBack.Settled.begin(), readBack.Settled.end(),
                       [](bool settled) { return settled; });
}

bool MatchesSettled(const TEditorReadBack &expected, const TBeaconConfig &actual) {
    const auto *want = reinterpret_cast<const std::uint8_t *>(&expected.Record);
    const auto *got = reinterpret_cast<const std::uint8_t *>(&actual);
    for (std::size_t i = 0; i < sizeof(TBeaconConfig); ++i) {
        if (expected.Settled[i] && want[i] != got[i])
            return false;
    }
    return true;
}
