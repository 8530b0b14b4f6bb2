#include "link/BeaconText.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

float RawToVoltage(std::uint16_t raw) {
    if (raw == 0)
        return 0.0f;
    // In double the product and sum round to the same float as the exact value does for every 16-bit raw.
    return static_cast<float>(static_cast<double>(raw) * 0.0162 + 0.7);
}

QString VoltageText(float volts, const QString &decimalSeparator) {
    // A float times 10 is exact in double, so std::round sees true halves and rounds them away from zero.
    const auto tenths = static_cast<long long>(std::round(static_cast<double>(volts) * 10.0));
    const long long whole = tenths / 10;
    const long long tenth = std::llabs(tenths % 10);
    QString text;
    if (tenths < 0)
        text += QLatin1Char('-');
    if (whole != 0)
        text += QString::number(std::llabs(whole));
    if (tenth != 0)
        text += decimalSeparator + QString::number(tenth);
    return text + QStringLiteral(" V");
}

QString NodeAddressText(std::uint16_t nodeAddress) {
    return QStringLiteral("%1").arg(nodeAddress, 5, 10, QLatin1Char('0'));
}

QString VersionText(const TBeaconInfo &info) {
    return QStringLiteral("%1.%2.%3").arg(info.Version[0]).arg(info.Version[1]).arg(info.Version[2]);
}

namespace {

QString ClockTextOf(const QDateTime &moment, const QString &timeSeparator) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1-%2-%3 ")
               .arg(date.year(), 4, 10, QLatin1Char('0'))
               .arg(two(date.month()), two(date.day())) +
           two(time.hour()) + timeSeparator + two(time.minute()) + timeSeparator + two(time.second());
}

} // namespace

QString LocalClockText(std::int32_t clock, const QString &timeSeparator) {
    // Qt::LocalTime goes through the C library's own conversion, as every other program does.
    // QTimeZone::systemTimeZone() is no substitute: it does not understand a POSIX TZ string ("UTC-3"),
    // and for a zone name it does not know it is invalid, where the system falls back to UTC.
    return ClockTextOf(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(clock), Qt::LocalTime),
                       timeSeparator);
}

QString ClockText(std::int32_t clock, const QTimeZone &zone, const QString &timeSeparator) {
    return ClockTextOf(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(clock), zone), timeSeparator);
}

QString TimeSeparatorOf(const QLocale &locale) {
    // Qt has no direct query; the short time format holds it right after the hours.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hours = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (hours < 0)
        return QStringLiteral(":");
    qsizetype start = hours;
    while (start < format.size() && format[start].toLower() == QLatin1Char('h'))
        ++start;
    if (start + 1 < format.size() && format[start].isPunct() && format[start] != QLatin1Char('\'') &&
        format[start + 1].isLetter())
        return QString(format[start]);
    return QStringLiteral(":");
}

QString SystemTimeSeparator() {
    return TimeSeparatorOf(QLocale::system());
}
