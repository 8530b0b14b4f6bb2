/*
 * Holds the fixed names of modes, months and weekdays and translates both ways between them and
 * numbers. Lookups by name ignore case and give no value when nothing matches; lookups by number
 * check the range first. The writer and reader of the JSON profile share these tables, so a name
 * changed here changes both.
 */
#include "profile/ProfileNames.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The position in the array is the month number. The strings are built at the first call, so
// static initialisation order does not matter.
const std::array<QString, MonthCount> &Months() {
    static const std::array<QString, MonthCount> names{
        u"january"_s, u"february"_s, u"march"_s,     u"april"_s,   u"may"_s,      u"june"_s,
        u"july"_s,    u"august"_s,   u"september"_s, u"october"_s, u"november"_s, u"december"_s};
    return names;
}

const std::array<QString, WeekdayCount> &Weekdays() {
    static const std::array<QString, WeekdayCount> names{
        u"sunday"_s, u"monday"_s, u"tuesday"_s, u"wednesday"_s, u"thursday"_s, u"friday"_s, u"saturday"_s};
    return names;
}

// The first three letters differ between all entries of each table, so at most one can match.
// "Sep" and "SEPTEMBER" both give 8; "sept" gives nothing.
template <std::size_t Count>
std::optional<int> ByFullOrShortName(const std::array<QString, Count> &names, const QString &name) {
    const QString wanted = name.toLower();
    for (std::size_t i = 0; i < Count; ++i) {
        if (wanted == names[i] || wanted == names[i].left(3))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace

QString ModeName(TProfileMode mode) {
    switch (mode) {
    case TProfileMode::Off:
        return u"off"_s;
    case TProfileMode::AlwaysOn:
        return u"always-on"_s;
    case TProfileMode::Scheduled:
        return u"scheduled"_s;
    }
    return {};
}

// Compares with ModeName, so each spelling is kept in one place.
std::optional<TProfileMode> ModeByName(const QString &name) {
    for (const TProfileMode mode : {TProfileMode::Off, TProfileMode::AlwaysOn, TProfileMode::Scheduled}) {
        if (name.toLower() == ModeName(mode))
            return mode;
    }
    return std::nullopt;
}

QString MonthName(int month) {
    return month >= 0 && month < MonthCount ? Months()[std::size_t(month)] : QString();
}

std::optional<int> MonthByName(const QString &name) {
    return ByFullOrShortName(Months(), name);
}

int LargestDay(int month) {
    static constexpr std::array<int, MonthCount> largest{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 0 && month < MonthCount ? largest[std::size_t(month)] : 31;
}

// The table holds full names; cutting to three letters gives the short form.
QString WeekdayName(int weekday) {
    return weekday >= 0 && weekday < WeekdayCount ? Weekdays()[std::size_t(weekday)].left(3) : QString();
}

std::optional<int> WeekdayByName(const QString &name) {
    return ByFullOrShortName(Weekdays(), name);
}
