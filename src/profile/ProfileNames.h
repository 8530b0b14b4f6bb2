#pragma once

// The names the JSON profile uses for modes, months and weekdays, and the month lengths of the schedule
// editor (February always 28: a date range carries no year).

#include <QString>

#include <optional>

enum class TProfileMode { Off, AlwaysOn, Scheduled };

QString ModeName(TProfileMode mode); // "off", "always-on", "scheduled"
std::optional<TProfileMode> ModeByName(const QString &name);

inline constexpr int MonthCount = 12;
QString MonthName(int month); // 0 "january" .. 11 "december"
// Full or three-letter English names, in any case.
std::optional<int> MonthByName(const QString &name);
int LargestDay(int month); // for 0..11

inline constexpr int WeekdayCount = 7;
QString WeekdayName(int weekday); // 0 "sun" .. 6 "sat", weekday n being bit 1 << n of DaysOfWeek
// Three-letter or full English names ("sun", "sunday"), in any case.
std::optional<int> WeekdayByName(const QString &name);
