// Where the beacon is, as the window, the command-line client and the simulator all read it: the default
// endpoint and the one rule for "HOST[:PORT]".

#include "link/BeaconEndpoint.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Covers both directions, text to endpoint and endpoint to text. The parse table compares printed
// endpoints, so a row can fail through either function.
class TestEndpoint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultIsTheBeaconsAccessPoint();
    void parse_data();
    void parse();
};

void TestEndpoint::defaultIsTheBeaconsAccessPoint() {
    QCOMPARE(DefaultBeaconEndpoint().Host, u"192.168.12.1"_s);
    QCOMPARE(DefaultBeaconEndpoint().Port, quint16(40020));
    QCOMPARE(DefaultBeaconPort, quint16(40020));
    // The port is printed even when it is the default one, and the rows of the parse table rely on
    // that.
    QCOMPARE(EndpointText(DefaultBeaconEndpoint()), u"192.168.12.1:40020"_s);
}

// Text only: these endpoints are parsed and printed, never connected to (the beacon's own address among
// them); this program links no socket code of its own and opens none.
void TestEndpoint::parse_data() {
    // A row fills either endpoint or why. An accepted text has an empty why; a refused one has an
    // empty endpoint and the word that its reason must contain, which tells whether the host or
    // the port was at fault.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("endpoint"); // empty: refused
    QTest::addColumn<QString>("why");      // part of the reason for a refusal

    const QString badHost = u"host"_s;
    const QString badPort = u"port"_s;
    QTest::newRow("address only: the beacon's port") << u"127.0.0.1"_s << u"127.0.0.1:40020"_s << QString();
    QTest::newRow("address and port") << u"127.0.0.1:5000"_s << u"127.0.0.1:5000"_s << QString();
    QTest::newRow("localhost") << u"localhost:1"_s << u"127.0.0.1:1"_s << QString();
    QTest::newRow("localhost in capitals") << u"LOCALHOST"_s << u"127.0.0.1:40020"_s << QString();
    QTest::newRow("highest port") << u"127.0.0.2:65535"_s << u"127.0.0.2:65535"_s << QString();
    // Leading zeros do not mean octal: 040 is port 40, not 32.
    QTest::newRow("leading zeros written plainly") << u"127.000.0.01:040"_s << u"127.0.0.1:40"_s << QString();
    QTest::newRow("the beacon's own") << u"192.168.12.1"_s << u"192.168.12.1:40020"_s << QString();
    QTest::newRow("port 0") << u"127.0.0.1:0"_s << QString() << badPort;
    QTest::newRow("port too large") << u"127.0.0.1:65536"_s << QString() << badPort;
    // 4294967297 is 2^32 + 1. Arithmetic that wraps at 32 bits would turn it into the valid port
    // 1.
    QTest::newRow("port far too large") << u"127.0.0.1:4294967297"_s << QString() << badPort;
    // General number parsers take a leading plus sign, so digits alone have to be demanded.
    QTest::newRow("signed port") << u"127.0.0.1:+5"_s << QString() << badPort;
    QTest::newRow("port not a number") << u"127.0.0.1:abc"_s << QString() << badPort;
    QTest::newRow("empty port") << u"127.0.0.1:"_s << QString() << badPort;
    QTest::newRow("blank before the port") << u"127.0.0.1 :5"_s << QString() << badHost;
    QTest::newRow("blank after the port") << u"127.0.0.1:5 "_s << QString() << badPort;
    QTest::newRow("two ports") << u"127.0.0.1:5:6"_s << QString() << badPort;
    QTest::newRow("host missing") << u":40020"_s << QString() << badHost;
    // Classic address parsers such as inet_aton accept this short form, and hexadecimal parts too.
    // Here exactly four decimal parts are required.
    QTest::newRow("incomplete address") << u"127.0.1"_s << QString() << badHost;
    QTest::newRow("part above 255") << u"127.0.0.256"_s << QString() << badHost;
    QTest::newRow("hex part") << u"0x7f.0.0.1"_s << QString() << badHost;
    QTest::newRow("five parts") << u"1.2.3.4.5"_s << QString() << badHost;
    QTest::newRow("a name") << u"beacon.example"_s << QString() << badHost;
    QTest::newRow("another name for this computer") << u"localhost6:1"_s << QString() << badHost;
    // The address itself holds colons, and the refusal has to name the host although ":5" would be
    // a valid port.
    QTest::newRow("IPv6") << u"[::1]:5"_s << QString() << badHost;
    QTest::newRow("empty") << QString() << QString() << badHost;
}

void TestEndpoint::parse() {
    QFETCH(QString, text);
    QFETCH(QString, endpoint);
    QFETCH(QString, why);

    QString reason;
    const auto parsed = ParseBeaconEndpoint(text, &reason);
    // A refusal is turned into an empty string, which matches the empty endpoint column of the
    // refused rows.
    QCOMPARE(parsed ? EndpointText(*parsed) : QString(), endpoint);
    // Success must leave the reason empty; a refusal must say why, and the full reason is printed
    // if the expected word is missing.
    if (parsed)
        QCOMPARE(reason, QString());
    else
        QVERIFY2(reason.contains(why), qPrintable(reason));
    // The reason is optional for callers, and leaving it out must not change the verdict.
    QCOMPARE(ParseBeaconEndpoint(text).has_value(), parsed.has_value());
}

QTEST_GUILESS_MAIN(TestEndpoint)
#include "tst_endpoint.moc"
