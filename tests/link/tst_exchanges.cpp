// The four single-attempt exchanges on a socket-free client: exact requests, reply checks, what the
// record holds afterwards, and that the connection is closed on every path once it was opened.

#include "link/ZyCommUnit.h"
#include "tests/support/ScriptedClient.h"
#include "tests/support/TestRecords.h"

#include <QTest>

#include <cstring>

namespace {

// Names the exchange for a table row, so that the same test body can serve all four.
enum class TExchange { Node, Config, Write, Info };

// Runs one exchange with the record given as bytes (in and out), so one table can cover all four.
bool Run(TExchange exchange, TScriptedClient &client, QByteArray &record) {
    // The reading cases copy the structure back into record whether or not the exchange succeeded.
    // That lets the tests see what a failure left behind. An exception from the exchange skips the
    // copy.
    switch (exchange) {
    case TExchange::Node: {
        TNodeIdent node;
        // Copies sizeof node bytes without checking, so record must be at least that long; the
        // tests size it with RecordSize. The same holds for the other cases.
        std::memcpy(&node, record.constData(), sizeof node);
        const bool ok = TryReadNode(client, node);
        record = QByteArray(reinterpret_cast<const char *>(&node), sizeof node);
        return ok;
    }
    case TExchange::Config: {
        TBeaconConfig config;
        std::memcpy(&config, record.constData(), sizeof config);
        const bool ok = TryReadConfig(client, config);
        record = QByteArray(reinterpret_cast<const char *>(&config), sizeof config);
        return ok;
    }
    case TExchange::Write: {
        TBeaconConfig config;
        std::memcpy(&config, record.constData(), sizeof config);
        // The configuration is only input here, so record is not written back and comparing it
        // afterwards would prove nothing.
        return TryWriteConfig(client, config);
    }
    case TExchange::Info: {
        TBeaconInfo info;
        std::memcpy(&info, record.constData(), sizeof info);
        const bool ok = TryReadInfo(client, info);
        record = QByteArray(reinterpret_cast<const char *>(&info), sizeof info);
        return ok;
    }
    }
    return false;
}

// The default branch serves both Config and Write, which use the same structure. A new exchange
// with another record needs a case of its own here, or Run would copy the wrong number of bytes.
int RecordSize(TExchange exchange) {
    switch (exchange) {
    case TExchange::Node:
        return sizeof(TNodeIdent);
    case TExchange::Info:
        return sizeof(TBeaconInfo);
    default:
        return sizeof(TBeaconConfig);
    }
}

QByteArray Hex(const char *text) {
    return QByteArray::fromHex(text);
}

} // namespace

// Lets the type travel in a QVariant, which addColumn and QFETCH need. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TExchange)

class TestExchanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsExactRequest_data();
    void sendsExactRequest();
    void checksReply_data();
    void checksReply();
    void nodeAddressIsLittleEndianWhateverTheReservedBytes();
    void infoRecordIsClearedAndStaysClearedOnAShortReply();
    void transferFailureGivesFalseAndClosesTheConnection_data();
    void transferFailureGivesFalseAndClosesTheConnection();
    void failedConnectLeavesAsAnErrorWithoutDisconnect_data();
    void failedConnectLeavesAsAnErrorWithoutDisconnect();
    void connectsOnlyWhenNotConnected();
    void wholeReplyIsTakenThoughThePeerClosedRightAfterIt_data();
    void wholeReplyIsTakenThoughThePeerClosedRightAfterIt();
};

void TestExchanges::sendsExactRequest_data() {
    QTest::addColumn<TExchange>("exchange");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("replyLength");

    // A reading request is four bytes: 02, the command, 00 and 03. The reply length is the record
    // plus three frame bytes, so 5 + 3 = 8 here, 86 + 3 = 89 for the configuration and 33 + 3 = 36
    // for the info.
    QTest::newRow("read node") << TExchange::Node << Hex("02140003") << 8;
    QTest::newRow("read config") << TExchange::Config << Hex("02280003") << 89;
    QTest::newRow("read info") << TExchange::Info << Hex("02320003") << 36;
    // The write request carries the 86 record bytes directly after the command, with no 00 byte
    // between. Its reply is a fixed four bytes, whatever the size of the record.
    QTest::newRow("write config") << TExchange::Write << Hex("0229") + Pattern(86) + Hex("03") << 4;
}

void TestExchanges::sendsExactRequest() {
    QFETCH(TExchange, exchange);
    QFETCH(QByteArray, request);
    QFETCH(int, replyLength);

    TScriptedClient client;
    // Pattern with the same arguments also builds the expected write request, so the record has to
    // reach the wire unchanged.
    QByteArray record = Pattern(RecordSize(exchange));
    // The result is dropped on purpose: this test looks at what was sent and asked for, while
    // checksReply judges the outcome.
    Run(exchange, client, record);

    QCOMPARE(client.Written.toHex(' '), request.toHex(' '));
    QCOMPARE(client.LastReadCount, replyLength);
    QCOMPARE(client.BufferSizeSeen, FRAME_BUFFER_SIZE);
    const QStringList order{QStringLiteral("Connected"), QStringLiteral("Connect"), QStringLiteral("Write"),
                            QStringLiteral("ReadBytes"), QStringLiteral("Disconnect")};
    // The whole list is compared, so a second write, a repeated read or a missing Disconnect fails
    // the test. Connected comes first because its answer decides whether Connect is called.
    QCOMPARE(client.Calls, order);
}

void TestExchanges::checksReply_data() {
    QTest::addColumn<TExchange>("exchange");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    // The three patterns start from different values, so that data of one record is not mistaken
    // for another's.
    const QByteArray node = Pattern(5, 3);
    const QByteArray config = Pattern(86, 9);
    const QByteArray info = Pattern(33, 5);

    QTest::newRow("node: right") << TExchange::Node << BeaconFrame(0x14, node) << true;
    QTest::newRow("node: wrong STX") << TExchange::Node << Hex("0014") + node + Hex("03") << false;
    // The frame is correct except for the command, so the row fails only through that check. The
    // other refused rows likewise spoil a single byte.
    QTest::newRow("node: wrong command") << TExchange::Node << BeaconFrame(0x28, node) << false;
    QTest::newRow("node: wrong ETX") << TExchange::Node << Hex("0214") + node + Hex("04") << false;
    // Only the first eight bytes count; what follows them must not turn a good reply into a
    // refused one.
    QTest::newRow("node: extra bytes ignored")
        << TExchange::Node << BeaconFrame(0x14, node) + Hex("ffff02") << true;

    QTest::newRow("config: right") << TExchange::Config << BeaconFrame(0x28, config) << true;
    QTest::newRow("config: wrong STX") << TExchange::Config << Hex("0328") + config + Hex("03") << false;
    QTest::newRow("config: write command echoed") << TExchange::Config << BeaconFrame(0x29, config) << false;
    QTest::newRow("config: wrong ETX") << TExchange::Config << Hex("0228") + config + Hex("02") << false;

    QTest::newRow("write: acknowledged") << TExchange::Write << Hex("02290603") << true;
    QTest::newRow("write: wrong STX") << TExchange::Write << Hex("03290603") << false;
    QTest::newRow("write: wrong command") << TExchange::Write << Hex("02280603") << false;
    // The third byte carries the verdict: 06 is the only value among these rows that is accepted.
    // A correct frame around another value still means that the write failed.
    QTest::newRow("write: NAK") << TExchange::Write << Hex("02291503") << false;
    QTest::newRow("write: zero instead of ACK") << TExchange::Write << Hex("02290003") << false;
    QTest::newRow("write: wrong ETX") << TExchange::Write << Hex("02290602") << false;
    QTest::newRow("write: extra bytes ignored") << TExchange::Write << Hex("0229060300") << true;

    QTest::newRow("info: right") << TExchange::Info << BeaconFrame(0x32, info) << true;
    // Reading the info checks no frame bytes, unlike the other three exchanges. A reply of full
    // length is taken whatever it holds, as the next two rows also show.
    QTest::newRow("info: all zeros") << TExchange::Info << QByteArray(36, '\0') << true;
    QTest::newRow("info: wrong command") << TExchange::Info << BeaconFrame(0x14, info) << true;
    QTest::newRow("info: no frame bytes at all") << TExchange::Info << Hex("ff") + info + Hex("ffff") << true;
}

void TestExchanges::checksReply() {
    QFETCH(TExchange, exchange);
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);

    TScriptedClient client;
    client.Reply = reply;
    // Starts from another value than the replies, so leftover bytes can be told from received
    // ones.
    const QByteArray before = Pattern(RecordSize(exchange), 0x77);
    QByteArray record = before;

    QCOMPARE(Run(exchange, client, record), accepted);
    QCOMPARE(client.Calls.last(), QStringLiteral("Disconnect"));
    // The write reply holds no record, and Run does not hand the configuration back, so there is
    // nothing to compare.
    if (exchange == TExchange::Write)
        return;
    // Accepted: exactly the data bytes. Refused: the record as it was.
    const QByteArray expected = accepted ? reply.mid(2, RecordSize(exchange)) : before;
    // The expected bytes start at offset 2, behind the start byte and the command. Both sides are
    // shown in hex so that a failure can be read byte by byte.
    QCOMPARE(record.toHex(' '), expected.toHex(' '));
}

void TestExchanges::nodeAddressIsLittleEndianWhateverTheReservedBytes() {
    TScriptedClient client;
    // The address is 2a 00, low byte first, so 0x002a = 42; the other order would give 10752. The
    // three ff bytes after it must not leak into the value.
    client.Reply = Hex("02142a00ffffff03");
    TNodeIdent node{};
    QVERIFY(TryReadNode(client, node));
    QCOMPARE(node.NodeAddress, quint16(42));
}

void TestExchanges::infoRecordIsClearedAndStaysClearedOnAShortReply() {
    TScriptedClient client;
    client.Reply = Pattern(20); // the peer closes after 20 of the 36 bytes
    TBeaconInfo info;
    // Fills the record with a value other than zero, so the zeros found afterwards must come from
    // TryReadInfo itself.
    std::memset(&info, 0xAB, sizeof info);

    QVERIFY(!TryReadInfo(client, info));
    // Not even the 20 bytes that did arrive may show up: a caller sees either a whole record or
    // zeros.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&info), sizeof info), QByteArray(33, '\0'));
    QCOMPARE(client.Calls.last(), QStringLiteral("Disconnect"));
}

void TestExchanges::transferFailureGivesFalseAndClosesTheConnection_data() {
    QTest::addColumn<TExchange>("exchange");
    QTest::addColumn<int>("failure");

    // The failure travels through the table as an int, which needs no metatype declaration; the
    // test casts it back.
    const auto write = int(TScriptedClient::TFailure::Write);
    const auto read = int(TScriptedClient::TFailure::Read);
    // Four exchanges with two failures each make eight rows. addRow takes a printf-style format,
    // hence the plain C strings as names.
    for (const auto &[name, exchange] :
         {std::pair{"node", TExchange::Node}, std::pair{"config", TExchange::Config},
          std::pair{"write", TExchange::Write}, std::pair{"info", TExchange::Info}}) {
        QTest::addRow("%s: send fails", name) << exchange << write;
        QTest::addRow("%s: read fails", name) << exchange << read;
    }
}

void TestExchanges::transferFailureGivesFalseAndClosesTheConnection() {
    QFETCH(TExchange, exchange);
    QFETCH(int, failure);

    TScriptedClient client;
    client.Failure = TScriptedClient::TFailure(failure);
    const QByteArray before = Pattern(RecordSize(exchange), 0x33);
    QByteArray record = before;

    QVERIFY(!Run(exchange, client, record));
    QCOMPARE(client.Calls.last(), QStringLiteral("Disconnect"));
    // One Disconnect exactly: a second one from a cleanup path would fail here.
    QCOMPARE(client.Calls.count(QStringLiteral("Disconnect")), 1);
    // The info record is cleared before the transfer, so a failure leaves zeros, while node and
    // configuration keep what the caller had.
    if (exchange == TExchange::Info)
        QCOMPARE(record, QByteArray(33, '\0'));
    else if (exchange != TExchange::Write)
        QCOMPARE(record, before);
}

void TestExchanges::failedConnectLeavesAsAnErrorWithoutDisconnect_data() {
    QTest::addColumn<TExchange>("exchange");
    QTest::newRow("node") << TExchange::Node;
    QTest::newRow("config") << TExchange::Config;
    QTest::newRow("write") << TExchange::Write;
    QTest::newRow("info") << TExchange::Info;
}

void TestExchanges::failedConnectLeavesAsAnErrorWithoutDisconnect() {
    QFETCH(TExchange, exchange);

    TScriptedClient client;
    client.Failure = TScriptedClient::TFailure::Connect;
    QByteArray record = Pattern(RecordSize(exchange));

    // A failed connect is reported by an exception, not by false, so callers can tell an
    // unreachable beacon from a bad transfer. No connection was opened, hence no Disconnect is
    // expected.
    QVERIFY_THROWS_EXCEPTION(TConnectError, Run(exchange, client, record));
    QVERIFY(!client.Calls.contains(QStringLiteral("Disconnect")));
    QVERIFY(!client.Calls.contains(QStringLiteral("Write")));
}

void TestExchanges::connectsOnlyWhenNotConnected() {
    TScriptedClient client;
    client.StartConnected = true;
    // The two literals join into one eight-byte reply with node address 1.
    client.Reply = Hex("02140100000000"
                       "03");
    TNodeIdent node{};
    QVERIFY(TryReadNode(client, node));
    // A client that is already connected is used as it stands; connecting again is left out.
    QVERIFY(!client.Calls.contains(QStringLiteral("Connect")));
}

void TestExchanges::wholeReplyIsTakenThoughThePeerClosedRightAfterIt_data() {
    QTest::addColumn<TExchange>("exchange");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("node") << TExchange::Node << BeaconFrame(0x14, Pattern(5, 3));
    QTest::newRow("config") << TExchange::Config << BeaconFrame(0x28, Pattern(86, 9));
    QTest::newRow("write") << TExchange::Write << Hex("02290603");
    QTest::newRow("info") << TExchange::Info << BeaconFrame(0x32, Pattern(33, 5));
}

void TestExchanges::wholeReplyIsTakenThoughThePeerClosedRightAfterIt() {
    QFETCH(TExchange, exchange);
    QFETCH(QByteArray, reply);

    TScriptedClient client;
    client.Reply = reply;
    client.PeerClosesAfterReply = true;
    QByteArray record = Pattern(RecordSize(exchange), 0x77);

    // A close by the peer counts as a failure only if bytes are missing. Here the reply is
    // complete, so every exchange must succeed.
    QVERIFY(Run(exchange, client, record));
    if (exchange != TExchange::Write)
        QCOMPARE(record.toHex(' '), reply.mid(2, RecordSize(exchange)).toHex(' '));
    // Our side still has to disconnect, although the peer has already closed.
    QCOMPARE(client.Calls.last(), QStringLiteral("Disconnect"));
}

QTEST_GUILESS_MAIN(TestExchanges)
#include "tst_exchanges.moc"
