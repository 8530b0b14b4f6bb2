// Which networks are beacons: the name pattern with '*' and '?'.

#include "wifi/NetworkPattern.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks MatchesNetworkPattern with a table of pattern, name and expected answer, then with one
// input built to be slow. The function keeps no state that the tests set up, so rows can be added
// in any order.
class TestNetworkPattern : public QObject {
    Q_OBJECT

private slots:
    void matchesNamesAsTheTechnicianWritesThem_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star matches all") << u"*"_s << u"HomeNet"_s << true;
        QTest::newRow("star matches the empty rest") << u"BALISE-*"_s << u"BALISE-"_s << true;
        QTest::newRow("prefix") << u"BALISE-*"_s << u"BALISE-0042"_s << true;
        QTest::newRow("other prefix") << u"BALISE-*"_s << u"HomeNet"_s << false;
        QTest::newRow("case counts") << u"BALISE-*"_s << u"balise-0042"_s << false;
        QTest::newRow("question mark is one character") << u"B-??"_s << u"B-42"_s << true;
        QTest::newRow("question mark is not none") << u"B-??"_s << u"B-4"_s << false;
        // The pattern must cover the whole name: "B-42" fits the start of "B-420", but the 0 is
        // left over.
        QTest::newRow("no pattern characters is an exact name") << u"B-42"_s << u"B-420"_s << false;
        // The first star takes "X"; the second must grow past the later b to "YbZ" before c fits.
        QTest::newRow("star in the middle backtracks") << u"a*b*c"_s << u"aXbYbZc"_s << true;
        QTest::newRow("star in the middle needs the end") << u"a*b*c"_s << u"aXbYbZ"_s << false;
        // Brackets and dots would have a meaning in a regular expression; here "[1]" matches only
        // itself.
        QTest::newRow("other characters stand for themselves") << u"B.[1]"_s << u"B.[1]"_s << true;
        QTest::newRow("dot is no wildcard") << u"B.1"_s << u"BX1"_s << false;
        QTest::newRow("non-ASCII names") << u"BALISE-É*"_s << u"BALISE-Été"_s << true;
    }
    void matchesNamesAsTheTechnicianWritesThem() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(MatchesNetworkPattern(pattern, name), matches);
    }

    void manyStarsStayQuick() {
        // The name has no b, so no match exists. Trying each way to spread 30 a's over 200 would
        // practically never end, so the time limit catches a matcher that backtracks through all
        // stars.
        const QString pattern = QString(u"*a"_s).repeated(30) + u'b';
        const QString name = QString(u'a').repeated(200);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!MatchesNetworkPattern(pattern, name));
        QVERIFY(timer.elapsed() < 1000);
    }
};

QTEST_APPLESS_MAIN(TestNetworkPattern)
#include "tst_networkpattern.moc"
