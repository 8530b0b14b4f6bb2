// The operator's texts of the beacon's values: voltage, node address, version and clock.

#include "link/BeaconText.h"

#include <QScopeGuard>
#include <QTest>

#include <cstring>
#include <ctime>

namespace {

// The clock as the C library shows it in the local time zone: what `date` and every other program print.
QString CLibraryLocalTime(qint64 clock) {
    // The tests pass values within the signed 32-bit range, down to INT32_MIN, so the conversion
    // relies on a signed time_t of at least 32 bits.
    const std::time_t moment = static_cast<std::time_t>(clock);
    std::tm local{};
#if defined(Q_OS_WIN)
    // The two functions take their arguments in opposite order and report failure differently:
    // localtime_s returns a nonzero error code, localtime_r a null pointer. Both conditions are
    // true on failure, so they share the return below.
    if (localtime_s(&local, &moment) != 0)
#else
    if (!localtime_r(&moment, &local))
#endif
        return QStringLiteral("(no local time)");
    // A four-digit year gives 19 characters and the terminating zero, which leaves ample room in
    // the buffer.
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return QString::fromLatin1(text);
}

// Sets the process's time zone for the duration of one test and restores the previous one after it.
class TTimeZoneSetting {
public:
    // The members are initialised in the order of their declaration and before the body runs, so
    // both capture the old state before TZ is overwritten. FHad is needed because qgetenv returns
    // an empty array both for an unset variable and for an empty one.
    explicit TTimeZoneSetting(const QByteArray &zone)
        : FHad(qEnvironmentVariableIsSet("TZ")), FPrevious(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone rules, and localtime_r need not look at TZ
        // again by itself. Without this call the old zone could stay in force.
        tzset();
    }
    // Runs on every way out of the test function, including the early return that a failed
    // QCOMPARE or a QSKIP makes, so one row's zone does not leak into the next.
    ~TTimeZoneSetting() {
        if (FHad)
            qputenv("TZ", FPrevious);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly after another setting had been made.
    TTimeZoneSetting(const TTimeZoneSetting &) = delete;
    TTimeZoneSetting &operator=(const TTimeZoneSetting &) = delete;

private:
    bool FHad;
    QByteArray FPrevious;
};

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data: that one fills a table,
// and the test then runs once per row. A renamed slot must keep its pair in step, or QFETCH finds
// no data.
class TestBeaconText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voltage_data();
    void voltage();
    void voltageUsesTheGivenDecimalSeparator();
    void nodeAddress_data();
    void nodeAddress();
    void version_data();
    void version();
    void clock_data();
    void clock();
    void clockUsesTheGivenTimeSeparator();
    void localClockFollowsTheSystemsLocalTime_data();
    void localClockFollowsTheSystemsLocalTime();
    void timeSeparatorOfALocale_data();
    void timeSeparatorOfALocale();
};

// The rows above 0 all agree with 0.0162 * raw + 0.7, rounded to one decimal: 710 gives 12.202 and
// so "12.2". Raw 0 is a case of its own, since the same line would give ".7".
void TestBeaconText::voltage_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");

    // With no digits left on either side, the separator goes too, but the blank before the unit
    // stays.
    QTest::newRow("0: nothing but the unit") << 0 << QStringLiteral(" V");
    QTest::newRow("1: no leading zero") << 1 << QStringLiteral(".7 V");
    QTest::newRow("100") << 100 << QStringLiteral("2.3 V");
    QTest::newRow("600") << 600 << QStringLiteral("10.4 V");
    QTest::newRow("700: no decimal separator") << 700 << QStringLiteral("12 V");
    QTest::newRow("710") << 710 << QStringLiteral("12.2 V");
    // 45.25 has an exact binary form, so this is a true tie. Rounding half to even would give 45.2
    // instead.
    QTest::newRow("2750: exact half rounds away from zero") << 2750 << QStringLiteral("45.3 V");
    QTest::newRow("65535") << 65535 << QStringLiteral("1062.4 V");
}

void TestBeaconText::voltage() {
    QFETCH(int, raw);
    QFETCH(QString, text);
    QCOMPARE(VoltageText(RawToVoltage(std::uint16_t(raw)), QStringLiteral(".")), text);
}

void TestBeaconText::voltageUsesTheGivenDecimalSeparator() {
    QCOMPARE(VoltageText(RawToVoltage(710), QStringLiteral(",")), QStringLiteral("12,2 V"));
    // QCOMPARE compares floats with a small relative tolerance, so this checks the value but not
    // its last bits. The table row for 2750 is what pins the rounding of the tie.
    QCOMPARE(RawToVoltage(2750), 45.25f);
}

// The text is padded with zeros to five digits, the width of the highest 16-bit address, so
// nothing is cut off at 65535.
void TestBeaconText::nodeAddress_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("text");
    QTest::newRow("42") << 42 << QStringLiteral("00042");
    QTest::newRow("0") << 0 << QStringLiteral("00000");
    QTest::newRow("65535") << 65535 << QStringLiteral("65535");
}

void TestBeaconText::nodeAddress() {
    QFETCH(int, address);
    QFETCH(QString, text);
    QCOMPARE(NodeAddressText(std::uint16_t(address)), text);
}

void TestBeaconText::version_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The first byte is the leading number. The last byte, 0xff, must be read as unsigned: as a
    // signed char it would print as -1.
    QTest::newRow("2.15.255") << QByteArray::fromHex("020fff") << QStringLiteral("2.15.255");
    QTest::newRow("zeros") << QByteArray(3, '\0') << QStringLiteral("0.0.0");
}

void TestBeaconText::version() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    TBeaconInfo info{};
    // Copies three bytes without looking at the length, so each row has to supply at least three.
    std::memcpy(info.Version, bytes.constData(), 3);
    QCOMPARE(VersionText(info), text);
}

void TestBeaconText::clock_data() {
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QString>("text");

    const QTimeZone utc = QTimeZone::utc();
    // The offset is given in seconds east of UTC, so a zone to the west is negative.
    const QTimeZone minusFive(-5 * 3600); // no daylight saving
    const QTimeZone paris("Europe/Paris");
    QTest::newRow("epoch in UTC") << qint64(0) << utc << QStringLiteral("1970-01-01 00:00:00");
    QTest::newRow("epoch at UTC-5") << qint64(0) << minusFive << QStringLiteral("1969-12-31 19:00:00");
    QTest::newRow("-1: the second before 1970") << qint64(-1) << utc << QStringLiteral("1969-12-31 23:59:59");
    QTest::newRow("most negative") << qint64(INT32_MIN) << utc << QStringLiteral("1901-12-13 20:45:52");
    QTest::newRow("most positive") << qint64(INT32_MAX) << utc << QStringLiteral("2038-01-19 03:14:07");
    // Without a time zone database the named zone is invalid. The rows are then left out instead
    // of failing on such a computer.
    if (paris.isValid()) {
        // The zone's rules for that instant: summer time in July, standard time in January.
        QTest::newRow("Paris, summer")
            << qint64(1751371200) << paris << QStringLiteral("2025-07-01 14:00:00");
        // Both Paris instants are 12:00 UTC. One hour is added in January and two in July, so an
        // offset fixed once for the zone would fail one of the rows.
        QTest::newRow("Paris, winter")
            << qint64(1735732800) << paris << QStringLiteral("2025-01-01 13:00:00");
    }
}

void TestBeaconText::clock() {
    QFETCH(qint64, clock);
    QFETCH(QTimeZone, zone);
    QFETCH(QString, text);
    QCOMPARE(ClockText(std::int32_t(clock), zone, QStringLiteral(":")), text);
}

void TestBeaconText::clockUsesTheGivenTimeSeparator() {
    // 3723 is 1 h, 2 min and 3 s. The given separator replaces only the colons; the hyphens of the
    // date stay.
    QCOMPARE(ClockText(3723, QTimeZone::utc(), QStringLiteral(".")), QStringLiteral("1970-01-01 01.02.03"));
}

void TestBeaconText::localClockFollowsTheSystemsLocalTime_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("epoch"); // the text of Clock 0 in that zone

    QTest::newRow("UTC") << QByteArray("UTC0") << QStringLiteral("1970-01-01 00:00:00");
    // POSIX zone strings count hours west of Greenwich: "UTC-3" is three hours east.
    QTest::newRow("POSIX string, 3 h east") << QByteArray("UTC-3") << QStringLiteral("1970-01-01 03:00:00");
    // The rule is spelled out in the string, so the row needs no zone files. Summer time runs from
    // the second Sunday in March to the first Sunday in November; the epoch lies in January and is
    // therefore five hours west, not four.
    QTest::newRow("POSIX string, 5 h west with summer time")
        << QByteArray("EST5EDT,M3.2.0,M11.1.0") << QStringLiteral("1969-12-31 19:00:00");
    // The angle brackets allow a zone name with a sign and digits. The offset after them again
    // counts westward, so -5:30 is five and a half hours east.
    QTest::newRow("POSIX string, half hours")
        << QByteArray("<+0530>-5:30") << QStringLiteral("1970-01-01 05:30:00");
    // A name the system does not know: the C library takes UTC, and so must the clock.
    QTest::newRow("unknown name") << QByteArray("Nowhere/Atlantis") << QStringLiteral("1970-01-01 00:00:00");
    QTest::newRow("zone file") << QByteArray("America/Sao_Paulo") << QStringLiteral("1969-12-31 21:00:00");
}

void TestBeaconText::localClockFollowsTheSystemsLocalTime() {
#if defined(Q_OS_WIN)
    QSKIP("Windows' C library reads no POSIX TZ rules and no time before 1970: the zone is Windows' own");
#endif
    QFETCH(QByteArray, zone);
    QFETCH(QString, epoch);
    // Must be a named object that lives to the end of the function: an unnamed temporary would put
    // the old zone back at once, before the comparisons.
    const TTimeZoneSetting setting(zone);
    // Where the zone file is missing, the C library falls back to UTC and shows midnight instead
    // of 21:00. Only this row is skipped for it; the row with the unknown name expects that very
    // fallback.
    if (zone == "America/Sao_Paulo" && CLibraryLocalTime(0) != epoch)
        QSKIP("this computer has no zone files");

    // The fixed text comes first, so the zone itself is proved to be in force. The loop below
    // alone would also pass if both sides had ignored TZ.
    QCOMPARE(LocalClockText(0, QStringLiteral(":")), epoch);
    // Summer and winter, both ends of the signed range and the second before 1970.
    const qint64 clocks[] = {0, -1, 1751371200, 1735732800, 1700000000, INT32_MIN, INT32_MAX, 86399};
    for (const qint64 clock : clocks)
        QCOMPARE(LocalClockText(std::int32_t(clock), QStringLiteral(":")), CLibraryLocalTime(clock));
}

void TestBeaconText::timeSeparatorOfALocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::newRow("English, US: h:mm AP") << QStringLiteral("en_US") << QStringLiteral(":");
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral(":");
    QTest::newRow("Finnish: H.mm") << QStringLiteral("fi_FI") << QStringLiteral(".");
    QTest::newRow("Danish: HH.mm") << QStringLiteral("da_DK") << QStringLiteral(".");
    // This locale writes the hour with a quoted letter instead of a separator sign. The expected
    // result is then the colon, not the letter or a blank.
    QTest::newRow("French, Canada: HH 'h' mm") << QStringLiteral("fr_CA") << QStringLiteral(":");
    QTest::newRow("Korean: a h:mm") << QStringLiteral("ko_KR") << QStringLiteral(":");
}

void TestBeaconText::timeSeparatorOfALocale() {
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    QCOMPARE(TimeSeparatorOf(QLocale(locale)), separator);
    // 29289 is 8 h, 8 min and 9 s (28800 + 480 + 9). This shows that the separator found for a
    // locale can be handed on to ClockText as it is.
    QCOMPARE(ClockText(29289, QTimeZone::utc(), TimeSeparatorOf(QLocale(locale))),
             QStringLiteral("1970-01-01 08") + separator + QStringLiteral("08") + separator +
                 QStringLiteral("09"));
}

QTEST_GUILESS_MAIN(TestBeaconText)
#include "tst_beacontext.moc"
