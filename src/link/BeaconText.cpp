#include "BeaconText.h"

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

QString ClockText(std::int32_t clock, const QTimeZone &zone, const QString &timeSeparator) {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(clock), zone);
    const QDate date = moment.date();
    const QTime time = moment.time();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1-%2-%3 ")
               .arg(date.year(), 4, 10, QLatin1Char('0'))
               .arg(two(date.month()), two(date.day())) +
           two(time.hour()) + timeSeparator + two(time.minute()) + timeSeparator + two(time.second());
}

QString SystemTimeSeparator() {
    // Qt has no direct query; the short time format holds it right after the hours ("h:mm", "HH.mm").
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    const qsizetype hours = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (hours < 0)
        return QStringLiteral(":");
    qsizetype start = hours;
    while (start < format.size() && format[start].toLower() == QLatin1Char('h'))
        ++start;
    qsizetype end = start;
    while (end < format.size() && !format[end].isLetter())
        ++end;
    const QString separator = format.mid(start, end - start).remove(QLatin1Char('\''));
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}
