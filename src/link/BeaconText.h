#pragma once

// How the beacon's values are written for the operator: node address, firmware version, device clock and
// battery voltage. Shared by the window and the command-line client so both show the same texts.

#include "link/ZyStruct.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

// Battery measurement to volts: 0 stays 0, otherwise raw x 0.0162 + 0.7, rounded once to a float.
float RawToVoltage(std::uint16_t raw);

// "##.# V": one decimal, halves away from zero; no leading 0 and no ".0" (0 gives " V", 12.04 "12 V").
QString VoltageText(float volts, const QString &decimalSeparator);

// Five digits with leading zeros.
QString NodeAddressText(std::uint16_t nodeAddress);

// The three version bytes in decimal, joined by ".".
QString VersionText(const TBeaconInfo &info);

// "YYYY-MM-DD HH:NN:SS" of the signed seconds since 1970 UTC in the computer's local time, by the same
// rules as the rest of the system (the C library's: TZ, or the system's zone), with the given time
// separator in place of each colon.
QString LocalClockText(std::int32_t clock, const QString &timeSeparator);

// The same in a given zone.
QString ClockText(std::int32_t clock, const QTimeZone &zone, const QString &timeSeparator);

// The time separator of a locale: the single punctuation mark that follows the hours in its short time
// format ("h:mm", "HH.mm"); ":" when there is no such mark ("HH 'h' mm").
QString TimeSeparatorOf(const QLocale &locale);

// The time separator of the computer's regional settings.
QString SystemTimeSeparator();
