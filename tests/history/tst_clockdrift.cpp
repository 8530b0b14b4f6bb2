// The clock drift rule: the beacon's clock against the computer's, the two-minute limit either way, and
// the size of a drift in words.

#include "history/ClockDrift.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// A fixed moment, so that the drift a row expects does not depend on when the test runs.
const QDateTime Computer = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

} // namespace

class TestClockDrift : public QObject {
    Q_OBJECT

private slots:
    void driftAgainstAFixedComputerClock_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("amount");

        QTest::newRow("3 h slow") << -3 * 3600LL << true << false << u"3 h"_s;
        QTest::newRow("2 min 1 s slow") << -121LL << true << false << u"2 min 1 s"_s;
        // The limit itself still passes: 120 s either way is not flagged, 121 s is.
        QTest::newRow("exactly 2 min slow") << -120LL << false << false << u"2 min"_s;
        QTest::newRow("1 min slow") << -60LL << false << false << u"1 min"_s;
        // No drift counts as neither flagged nor fast, and still has an amount in words.
        QTest::newRow("on time") << 0LL << false << false << u"0 s"_s;
        QTest::newRow("exactly 2 min fast") << 120LL << false << true << u"2 min"_s;
        QTest::newRow("2 min 1 s fast") << 121LL << true << true << u"2 min 1 s"_s;
        QTest::newRow("7 min fast") << 420LL << true << true << u"7 min"_s;
        // 3959 s is 3600 + 5 * 60 + 59: the two largest units are told and the rest is dropped,
        // not rounded up to 6 min.
        QTest::newRow("1 h 5 min 59 s fast") << 3959LL << true << true << u"1 h 5 min"_s;
        QTest::newRow("1 day fast") << 86400LL << true << true << u"1 day"_s;
        QTest::newRow("2 days 3 h slow")
            << -(2 * 86400LL + 3 * 3600 + 17) << true << false << u"2 days 3 h"_s;
    }

    void driftAgainstAFixedComputerClock() {
        QFETCH(qint64, offset);
        QFETCH(bool, flagged);
        QFETCH(bool, fast);
        QFETCH(QString, amount);

        // The sum fits the beacon's signed 32 bits: the end of 2026 is about 1.8 billion seconds
        // after 1970, the largest value about 2.1 billion.
        const auto device = static_cast<std::int32_t>(Computer.toSecsSinceEpoch() + offset);
        const TClockDrift drift = ClockDriftOf(device, Computer);
        QCOMPARE(drift.Seconds, offset);
        QCOMPARE(drift.Flagged(), flagged);
        QCOMPARE(drift.Fast(), fast);
        QCOMPARE(DriftAmountText(drift.Seconds), amount);
    }

    void theComputersFractionOfASecondIsDropped() {
        // The beacon counts whole seconds; 0.999 s after the computer's second is still that second.
        const QDateTime computer = Computer.addMSecs(999);
        QCOMPARE(ClockDriftOf(static_cast<std::int32_t>(Computer.toSecsSinceEpoch()), computer).Seconds, 0LL);
    }

    void aClockBefore1970IsANegativeCountNotAHugeOne() {
        // Every bit set is the second before 1970: some fifty-seven years slow, not 136 years fast.
        const TClockDrift drift = ClockDriftOf(-1, Computer);
        QCOMPARE(drift.Seconds, -1 - Computer.toSecsSinceEpoch());
        QVERIFY(drift.Flagged());
        QVERIFY(!drift.Fast());
    }

    void unitsComeFromTheCaller() {
        TDriftUnits french;
        french.Day = u"%1 jour"_s;
        french.Days = u"%1 jours"_s;
        // Only the day's words are replaced, so the hour keeps its default: 90000 s gives one
        // French day and "1 h".
        QCOMPARE(DriftAmountText(86400 + 3600, french), u"1 jour 1 h"_s);
        // The sign plays no part in the amount: -259200 s is three days, and takes the plural.
        QCOMPARE(DriftAmountText(-3 * 86400, french), u"3 jours"_s);
    }
};

QTEST_GUILESS_MAIN(TestClockDrift)
#include "tst_clockdrift.moc"
