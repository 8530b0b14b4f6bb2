// The simulated beacon without sockets: its answer to every kind of request, which faults fire and
// what they do to a reply, its state file, and its command line.

#include "link/ZyCommUnit.h"
#include "sim/BeaconRequests.h"
#include "sim/BeaconState.h"
#include "sim/SimulatorCommandLine.h"
#include "sim/SimulatorFaults.h"
#include "tests/support/PlatformTexts.h"
#include "tests/support/TestRecords.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Calls the simulator's parts directly, with requests as bytes and the time as a number, so
// results are exact and repeatable. Requests go through HandleRequest, which builds the reply and
// may change the state, or through PlanReply, which also applies the faults of a TFaultSchedule
// and says how to send the reply. The tests of texts and files check that what is written can be
// read back and that an error names its cause. Now is the fixed time handed in as the computer's
// clock; with the offset of -10 in KnownState the beacon's clock reads 990.
constexpr qint64 Now = 1000;

// A state in which every byte is known and different.
TBeaconState KnownState() {
    TBeaconState state;
    // 42 is 0x2a and the reserved bytes are 1, 2 and 3; NodeReply spells out the same values as
    // bytes.
    state.Node = TNodeIdent{42, {1, 2, 3}};
    // The record takes 86 bytes. With the start byte, the command and the end byte, a frame that
    // carries it has 89.
    state.Config = RecordFromBytes<TBeaconConfig>(Pattern(86, 0x11));
    state.Info = RecordFromBytes<TBeaconInfo>(Pattern(33, 0x21));
    state.ClockOffsetSeconds = -10;
    return state;
}

QByteArray InfoReply() {
    TBeaconInfo info = KnownState().Info;
    // The clock in a reply is worked out at the time of the request and replaces the stored one:
    // 1000 - 10 = 990. The other fields are sent as they are in the state.
    info.Clock = std::int32_t(Now - 10);
    return BeaconFrame(CMD_READ_INFO, RecordBytes(info));
}

QByteArray NewConfig() {
    // As long as the configuration in KnownState but built from another value, so a replaced
    // configuration can be told from a kept one.
    return Pattern(86, 0x5C);
}

QByteArray WriteRequest(const QByteArray &config) {
    return BeaconFrame(CMD_WRITE_CONFIG, config);
}

// One reply plan in a line: its bytes in hex, then how it is sent.
QString Summary(const TReplyPlan &plan) {
    // A silent plan sends nothing, so its other settings are not shown.
    if (plan.Silent)
        return QStringLiteral("silent");
    // An empty reply leaves an empty text here. A plan that just closes therefore reads " close",
    // with the space in front.
    QString text = QString::fromLatin1(plan.Reply.toHex());
    if (plan.CloseAfterReply)
        text += QStringLiteral(" close");
    if (plan.DelayMs)
        text += QStringLiteral(" delay=%1").arg(plan.DelayMs);
    if (plan.DripMs)
        text += QStringLiteral(" drip=%1").arg(plan.DripMs);
    return text;
}

QList<TFault> Faults(const QStringList &texts) {
    QList<TFault> faults;
    for (const QString &text : texts) {
        const TFaultParseResult parsed = ParseFault(text);
        // A bad text here is a mistake in the test itself, so the run is aborted. QVERIFY cannot
        // be used, as it returns without a value and this function must return a list.
        if (!parsed.Fault)
            qFatal("bad fault in the test: %s", qPrintable(parsed.Error));
        faults.append(*parsed.Fault);
    }
    return faults;
}

// Start byte 02, command 14, one data byte and end byte 03. Read requests have exactly these four
// bytes.
const QByteArray NodeRequest = QByteArray::fromHex("02140003");
const QByteArray ConfigRequest = QByteArray::fromHex("02280003");
// The address 42 is sent as 2a00, low byte first, followed by the three reserved bytes and the end
// byte: 8 bytes in all. The fault rows below count positions in this reply.
const QString NodeReply = QStringLiteral("02142a0001020303");

} // namespace

// Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same name
// once for each row. The class has no fields; the tests build their states and schedules afresh,
// so rows and tests do not affect one another.
class TestSimulatorRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersEachRequestFromTheState_data();
    void answersEachRequestFromTheState();
    void clockFollowsTheComputerAndWrapsAt32Bits_data();
    void clockFollowsTheComputerAndWrapsAt32Bits();
    void faultTextIsReadAndWrittenBack_data();
    void faultTextIsReadAndWrittenBack();
    void faultsShapeTheReplies_data();
    void faultsShapeTheReplies();
    void refuseCountsConnections();
    void stateSurvivesItsJsonExactly();
    void stateFileMayLeaveFieldsOut();
    void badStateNamesTheField_data();
    void badStateNamesTheField();
    void stateFileIsSavedAndLoaded();
    void commandLine_data();
    void commandLine();
};

// An empty reply means that the request is not answered. The last column is the configuration
// expected afterwards, which catches a refused write that still changed something.
void TestSimulatorRequests::answersEachRequestFromTheState_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("configAfter");

    const QByteArray kept = RecordBytes(KnownState().Config);
    QTest::newRow("node") << NodeRequest << QByteArray::fromHex(NodeReply.toLatin1()) << kept;
    // The data byte of a read is ignored: 7f gets the same answer as 00.
    QTest::newRow("node, any data byte")
        << QByteArray::fromHex("02147f03") << QByteArray::fromHex(NodeReply.toLatin1()) << kept;
    QTest::newRow("config") << ConfigRequest << BeaconFrame(CMD_READ_CONFIG, kept) << kept;
    QTest::newRow("info with the clock") << QByteArray::fromHex("02320003") << InfoReply() << kept;
    // The 06 in the reply is the ASCII code ACK, and the state now holds the new configuration.
    QTest::newRow("write replaces") << WriteRequest(NewConfig()) << QByteArray::fromHex("02290603")
                                    << NewConfig();
    // Swaps the last byte for 04 and keeps the length at 89, so the end byte is the one thing
    // wrong. A write like this is answered with NAK (15).
    QTest::newRow("write without ETX is refused")
        << WriteRequest(NewConfig()).chopped(1) + '\x04' << QByteArray::fromHex("02291503") << kept;
    // Unlike a write, a read with a wrong end byte gets no answer at all.
    QTest::newRow("read without ETX") << QByteArray::fromHex("02140004") << QByteArray() << kept;
    QTest::newRow("no STX") << QByteArray::fromHex("03140003") << QByteArray() << kept;
    QTest::newRow("unknown command") << QByteArray::fromHex("02990003") << QByteArray() << kept;
    QTest::newRow("reply command sent as request") << QByteArray::fromHex("02060003") << QByteArray() << kept;
    QTest::newRow("too short") << QByteArray::fromHex("0214") << QByteArray() << kept;
    // Five bytes where a read has four: a valid request with something after it is not accepted
    // either.
    QTest::newRow("too long") << QByteArray::fromHex("0214000300") << QByteArray() << kept;
    // 50 of 89 bytes. A write that is not complete gets no NAK, just silence, and the
    // configuration stays.
    QTest::newRow("write cut short") << WriteRequest(NewConfig()).left(50) << QByteArray() << kept;
    QTest::newRow("empty") << QByteArray() << QByteArray() << kept;
}

void TestSimulatorRequests::answersEachRequestFromTheState() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, configAfter);

    TBeaconState state = KnownState();
    // Must run before the comparisons below, since it changes the state for a write. Hex is
    // compared because a mismatch is easier to read that way.
    QCOMPARE(HandleRequest(request, state, Now).toHex(), reply.toHex());
    QCOMPARE(RecordBytes(state.Config).toHex(), configAfter.toHex());
    QCOMPARE(RecordBytes(state.Node), RecordBytes(KnownState().Node));
    // Holds for the info request too: the calculated clock goes into the reply and is not stored
    // in the state.
    QCOMPARE(RecordBytes(state.Info), RecordBytes(KnownState().Info));
}

void TestSimulatorRequests::clockFollowsTheComputerAndWrapsAt32Bits_data() {
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("clock");

    QTest::newRow("now") << qint64(1700000000) << qint64(0) << 1700000000;
    // 1700000000 - 3600 = 1699996400: the offset is added to the computer's time, so a negative
    // one sets the beacon back.
    QTest::newRow("offset back") << qint64(1700000000) << qint64(-3600) << 1699996400;
    QTest::newRow("before 1970") << qint64(0) << qint64(-1) << -1;
    // 2^31 does not fit a signed 32-bit number. The bits are kept, so the clock jumps to
    // -2147483648.
    QTest::newRow("2038 wraps") << (qint64(1) << 31) << qint64(0) << int(0x80000000u);
    // 2^32 + 5 keeps just its low 32 bits, which are 5.
    QTest::newRow("past 2106 wraps again") << (qint64(1) << 32) + 5 << qint64(0) << 5;
}

void TestSimulatorRequests::clockFollowsTheComputerAndWrapsAt32Bits() {
    QFETCH(qint64, now);
    QFETCH(qint64, offset);
    QFETCH(int, clock);

    TBeaconState state;
    state.ClockOffsetSeconds = offset;
    QCOMPARE(BeaconClock(state, now), clock);
    // The same clock is checked inside a reply, so the function and the frame built from it cannot
    // drift apart.
    const QByteArray reply = HandleRequest(QByteArray::fromHex("02320003"), state, now);
    QCOMPARE(reply.size(), INFO_REPLY_SIZE);
    // mid(2) drops the start byte and the command. The end byte is still there behind the record,
    // which is read from the front.
    QCOMPARE(int(RecordFromBytes<TBeaconInfo>(reply.mid(2)).Clock), clock);
}

void TestSimulatorRequests::faultTextIsReadAndWrittenBack_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical"); // empty: rejected
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("silent") << u"silent"_s << u"silent"_s << u""_s;
    QTest::newRow("close-after") << u"close-after=10"_s << u"close-after=10"_s << u""_s;
    QTest::newRow("corrupt one command every 2nd")
        << u"corrupt=1,command=read-config,every=2"_s << u"corrupt=1,command=read-config,every=2"_s << u""_s;
    QTest::newRow("nak is for writes") << u"nak"_s << u"nak"_s << u""_s;
    // A nak applies to writes in any case, so the command is redundant, and the text written back
    // leaves it out.
    QTest::newRow("nak on write-config") << u"nak,command=write-config"_s << u"nak"_s << u""_s;
    QTest::newRow("extra") << u"extra=5,command=info"_s << u"extra=5,command=info"_s << u""_s;
    QTest::newRow("delay") << u"delay=2500"_s << u"delay=2500"_s << u""_s;
    QTest::newRow("drip") << u"drip=50,command=node"_s << u"drip=50,command=node"_s << u""_s;
    QTest::newRow("refuse every 3rd") << u"refuse,every=3"_s << u"refuse,every=3"_s << u""_s;
    // The space after the comma is accepted on reading and not written back.
    QTest::newRow("spaces around settings") << u"silent, command=node"_s << u"silent,command=node"_s << u""_s;

    QTest::newRow("unknown kind") << u"explode"_s << u""_s << u"unknown fault \"explode\""_s;
    QTest::newRow("value missing") << u"drip"_s << u""_s << u"drip needs a whole number"_s;
    QTest::newRow("value not a number") << u"delay=soon"_s << u""_s << u"delay needs a whole number"_s;
    QTest::newRow("value below range") << u"extra=0"_s << u""_s << u"from 1 to 4096"_s;
    // The largest frame is a configuration of 86 bytes plus 3, which is 89 bytes, so its last
    // index is 88.
    QTest::newRow("index past the largest frame") << u"corrupt=89"_s << u""_s << u"from 0 to 88"_s;
    QTest::newRow("negative") << u"close-after=-1"_s << u""_s << u"close-after needs"_s;
    // Number parsers often accept a plus sign, so this row makes sure that only plain digits pass.
    QTest::newRow("plus sign") << u"close-after=+3"_s << u""_s << u"close-after needs"_s;
    QTest::newRow("value where none is taken") << u"silent=3"_s << u""_s << u"silent takes no value"_s;
    QTest::newRow("nak on a read") << u"nak,command=node"_s << u""_s << u"write-config only"_s;
    // A connection is refused before a byte of a request has arrived, so a condition on the
    // command could not be met.
    QTest::newRow("refuse for a command")
        << u"refuse,command=node"_s << u""_s << u"before any command is known"_s;
    QTest::newRow("unknown command") << u"silent,command=reboot"_s << u""_s
                                     << u"unknown command \"reboot\""_s;
    QTest::newRow("every zero") << u"silent,every=0"_s << u""_s << u"every needs"_s;
    QTest::newRow("unknown setting") << u"silent,colour=red"_s << u""_s
                                     << u"unknown setting \"colour=red\""_s;
}

void TestSimulatorRequests::faultTextIsReadAndWrittenBack() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QFETCH(QString, errorPart);

    const TFaultParseResult parsed = ParseFault(text);
    // Marks a row whose text must be rejected.
    if (canonical.isEmpty()) {
        QVERIFY(!parsed.Fault);
        QVERIFY2(parsed.Error.contains(errorPart), qPrintable(parsed.Error));
        // The message must also quote the whole fault text, so the operator can find it among
        // several.
        QVERIFY2(parsed.Error.contains(text), qPrintable(parsed.Error));
        return;
    }
    QVERIFY2(parsed.Fault, qPrintable(parsed.Error));
    QCOMPARE(FaultText(*parsed.Fault), canonical);
    // The canonical text must come back unchanged when read and written again; otherwise saving a
    // fault repeatedly could alter it.
    QCOMPARE(FaultText(*ParseFault(canonical).Fault), canonical);
}

void TestSimulatorRequests::faultsShapeTheReplies_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QStringList>("plans");

    // Both replies to a configuration read are built ahead: this one for the state as it starts,
    // the next for the state after NewConfig was written.
    const QString config =
        QString::fromLatin1(BeaconFrame(CMD_READ_CONFIG, RecordBytes(KnownState().Config)).toHex());
    const QString written = QString::fromLatin1(BeaconFrame(CMD_READ_CONFIG, NewConfig()).toHex());
    const QString ack = QStringLiteral("02290603");
    const QString nak = QStringLiteral("02291503");
    QTest::newRow("no fault") << QStringList{} << QList{NodeRequest} << QStringList{NodeReply};
    QTest::newRow("silent") << QStringList{u"silent"_s} << QList{NodeRequest} << QStringList{u"silent"_s};
    // The reply is cut to its first three bytes, 02 14 2a, and then the connection is closed.
    QTest::newRow("close after 3 bytes")
        << QStringList{u"close-after=3"_s} << QList{NodeRequest} << QStringList{u"02142a close"_s};
    // The limit of 100 is more than the 8 bytes of the reply: all of it is sent, and the
    // connection is still closed.
    QTest::newRow("close after more than the reply")
        << QStringList{u"close-after=100"_s} << QList{NodeRequest} << QStringList{NodeReply + u" close"_s};
    // The byte at the index has its bits inverted. Index 7 is the end byte, so 03 becomes fc.
    QTest::newRow("corrupt the ETX") << QStringList{u"corrupt=7"_s} << QList{NodeRequest}
                                     << QStringList{u"02142a00010203fc"_s};
    // The reply has no index 50, so it goes out unchanged instead of failing.
    QTest::newRow("corrupt past the reply changes nothing")
        << QStringList{u"corrupt=50"_s} << QList{NodeRequest} << QStringList{NodeReply};
    // The added bytes have the value 55 and follow the end byte of a complete reply.
    QTest::newRow("extra bytes") << QStringList{u"extra=2"_s} << QList{NodeRequest}
                                 << QStringList{NodeReply + u"5555"_s};
    QTest::newRow("delay") << QStringList{u"delay=150"_s} << QList{NodeRequest}
                           << QStringList{NodeReply + u" delay=150"_s};
    QTest::newRow("two delays add up") << QStringList{u"delay=150"_s, u"delay=50"_s} << QList{NodeRequest}
                                       << QStringList{NodeReply + u" delay=200"_s};
    QTest::newRow("drip") << QStringList{u"drip=20"_s} << QList{NodeRequest}
                          << QStringList{NodeReply + u" drip=20"_s};
    // Index 0 is the start byte, which turns from 02 into fd. mid(2) skips two hex digits, which
    // are one byte.
    QTest::newRow("one command only")
        << QStringList{u"corrupt=0,command=read-config"_s} << QList{NodeRequest, ConfigRequest}
        << QStringList{NodeReply, u"fd"_s + config.mid(2)};
    // The configuration request is not counted. The four node requests count 1, 2, 3, 4, so the
    // 2nd and 4th are corrupted; in the whole list these are the third and fifth requests.
    QTest::newRow("every 2nd match, counted per command")
        << QStringList{u"corrupt=0,command=node,every=2"_s}
        << QList{NodeRequest, ConfigRequest, NodeRequest, NodeRequest, NodeRequest}
        << QStringList{NodeReply, config, u"fd"_s + NodeReply.mid(2), NodeReply, u"fd"_s + NodeReply.mid(2)};
    // The read after the refused write shows the old configuration: a NAK means that nothing was
    // stored.
    QTest::newRow("nak keeps the configuration")
        << QStringList{u"nak"_s} << QList{WriteRequest(NewConfig()), ConfigRequest}
        << QStringList{nak, config};
    // The first write does not match every=2, so it is acknowledged and stored, as the read shows.
    // The read is not counted, so the next write is the second and is refused.
    QTest::newRow("nak every 2nd write")
        << QStringList{u"nak,every=2"_s}
        << QList{WriteRequest(NewConfig()), ConfigRequest, WriteRequest(Pattern(86, 1))}
        << QStringList{ack, written, nak};
    QTest::newRow("nak leaves reads alone")
        << QStringList{u"nak"_s} << QList{NodeRequest} << QStringList{NodeReply};
    // Both faults act on one reply: 14 at index 1 becomes eb, and the cut leaves two bytes.
    QTest::newRow("corrupt, then cut") << QStringList{u"close-after=2"_s, u"corrupt=1"_s}
                                       << QList{NodeRequest} << QStringList{u"02eb close"_s};
    // The extra bytes are added before the cut: 8 + 4 = 12, cut to 10, which leaves two of the
    // four.
    QTest::newRow("extra, then cut") << QStringList{u"extra=4"_s, u"close-after=10"_s} << QList{NodeRequest}
                                     << QStringList{NodeReply + u"5555 close"_s};
    // A request that cannot be answered ends the connection even without a fault.
    QTest::newRow("unknown request: no reply, close")
        << QStringList{} << QList{QByteArray::fromHex("02990003")} << QStringList{u" close"_s};
    QTest::newRow("refuse leaves requests alone")
        << QStringList{u"refuse"_s} << QList{NodeRequest} << QStringList{NodeReply};
}

void TestSimulatorRequests::faultsShapeTheReplies() {
    QFETCH(QStringList, faults);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QStringList, plans);

    TBeaconState state = KnownState();
    // State and schedule are kept for all requests of a row. Counts and written configurations
    // carry over from one request to the next, and the rows rely on this.
    TFaultSchedule schedule(Faults(faults));
    QStringList seen;
    for (const QByteArray &request : requests)
        seen.append(Summary(PlanReply(request, state, Now, schedule)));
    QCOMPARE(seen, plans);
}

void TestSimulatorRequests::refuseCountsConnections() {
    // The silent fault is there as a contrast: it applies to requests and must not make a
    // connection count as refused.
    TFaultSchedule schedule(Faults({u"refuse,every=3"_s, u"silent"_s}));
    QList<bool> refused;
    for (int i = 0; i < 6; ++i)
        refused.append(schedule.RefusesConnection());
    // With every=3 the count starts at 1, so the 3rd and 6th connections are refused.
    QCOMPARE(refused, (QList<bool>{false, false, true, false, false, true}));
    // Requests do not move the connection count.
    QCOMPARE(schedule.FiringForRequest(CMD_READ_NODE).size(), 1);
    // The seventh connection is the first of the next three, so it is let in.
    QCOMPARE(schedule.RefusesConnection(), false);
}

void TestSimulatorRequests::stateSurvivesItsJsonExactly() {
    TBeaconState state = KnownState();
    // Reserved bytes are filled as well, to prove that the JSON keeps bytes that have no meaning
    // of their own.
    std::memset(state.Info.Reserved1, 0xA7, sizeof state.Info.Reserved1);
    state.ClockOffsetSeconds = -123456789;
    const TBeaconStateParseResult back = BeaconStateFromJson(BeaconStateToJson(state));
    QVERIFY2(back.State, qPrintable(back.Error));
    QCOMPARE(RecordBytes(back.State->Node), RecordBytes(state.Node));
    QCOMPARE(RecordBytes(back.State->Config), RecordBytes(state.Config));
    // The clock is the first four bytes of the record. It is worked out from the offset on each
    // read, so the offset, compared below, is what has to survive.
    QCOMPARE(RecordBytes(back.State->Info).mid(4), RecordBytes(state.Info).mid(4)); // the clock is not kept
    QCOMPARE(back.State->ClockOffsetSeconds, state.ClockOffsetSeconds);
}

void TestSimulatorRequests::stateFileMayLeaveFieldsOut() {
    const TBeaconStateParseResult parsed = BeaconStateFromJson(R"({"nodeAddress": 7, "version": "3.0.12"})");
    QVERIFY2(parsed.State, qPrintable(parsed.Error));
    const TBeaconState defaults = DefaultBeaconState();
    QCOMPARE(int(parsed.State->Node.NodeAddress), 7);
    // The three parts of the version become three bytes, so "3.0.12" puts 12 at index 2.
    QCOMPARE(parsed.State->Info.Version[2], quint8(12));
    QCOMPARE(int(parsed.State->Info.BatteryRaw), int(defaults.Info.BatteryRaw));
    QCOMPARE(RecordBytes(parsed.State->Config), RecordBytes(defaults.Config));
}

void TestSimulatorRequests::badStateNamesTheField_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("not JSON") << QByteArray("{") << u"not valid JSON"_s;
    QTest::newRow("not an object") << QByteArray("[]") << u"must be a JSON object"_s;
    // 65536 is the first value that no longer fits the 16 bits of the address.
    QTest::newRow("address too large") << QByteArray(R"({"nodeAddress": 65536})") << u"nodeAddress:"_s;
    QTest::newRow("address not whole") << QByteArray(R"({"nodeAddress": 1.5})") << u"nodeAddress:"_s;
    QTest::newRow("battery as text") << QByteArray(R"({"batteryRaw": "700"})") << u"batteryRaw:"_s;
    QTest::newRow("version of two parts") << QByteArray(R"({"version": "1.2"})") << u"version:"_s;
    // A part of the version is stored in one byte, so 255 is the largest.
    QTest::newRow("version part too large") << QByteArray(R"({"version": "1.2.256"})") << u"version:"_s;
    // Four hex digits are two bytes, where the configuration needs 86.
    QTest::newRow("config too short") << QByteArray(R"({"config": "0011"})") << u"config:"_s;
    QTest::newRow("config not hex") << QByteArray(R"({"config": "zz"})") << u"config:"_s;
    // Arabic-Indic digits are digits, but not hex digits; they once slipped past the check.
    QTest::newRow("digits of another script")
        << QByteArray(R"({"nodeReserved": "00\u0660\u066100"})") << u"nodeReserved:"_s;
    // Four bytes for a field of three: the surplus is an error and is not cut off.
    QTest::newRow("reserved too long") << QByteArray(R"({"nodeReserved": "01020304"})") << u"nodeReserved:"_s;
    // A whole number, but far beyond the range of 64 bits. It must be refused before it is
    // converted, as converting it would be undefined.
    QTest::newRow("offset out of range")
        << QByteArray(R"({"clockOffsetSeconds": 1e300})") << u"clockOffsetSeconds:"_s;
    QTest::newRow("unknown field") << QByteArray(R"({"colour": "red"})") << u"colour: unknown field"_s;
}

void TestSimulatorRequests::badStateNamesTheField() {
    QFETCH(QByteArray, json);
    QFETCH(QString, errorStart);

    const TBeaconStateParseResult parsed = BeaconStateFromJson(json);
    QVERIFY(!parsed.State);
    // The message begins with the field's name, so a caller can put a path in front of it.
    QVERIFY2(parsed.Error.startsWith(errorStart), qPrintable(parsed.Error));
}

void TestSimulatorRequests::stateFileIsSavedAndLoaded() {
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("beacon.json"));
    // A missing file is an error here and does not quietly give the default state.
    const TBeaconStateParseResult missing = LoadBeaconState(path);
    QVERIFY(!missing.State);
    QVERIFY2(missing.Error.contains(path), qPrintable(missing.Error));

    const TBeaconState state = KnownState();
    // An empty text means success; a failure returns the message.
    QCOMPARE(SaveBeaconState(state, path), QString());
    const TBeaconStateParseResult loaded = LoadBeaconState(path);
    QVERIFY2(loaded.State, qPrintable(loaded.Error));
    QCOMPARE(RecordBytes(loaded.State->Config), RecordBytes(state.Config));

    // Saving does not create missing folders. The path is compared in the form ShownPath gives it,
    // since the message may not show it as it was passed in.
    const QString unwritable = directory.filePath(QStringLiteral("no/such/folder/beacon.json"));
    const QString error = SaveBeaconState(state, unwritable);
    QVERIFY2(error.contains(ShownPath(unwritable)), qPrintable(error));
}

void TestSimulatorRequests::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("faults");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("defaults: loopback, the beacon's port")
        << QStringList{} << u"127.0.0.1"_s << 40020 << 0 << u""_s;
    QTest::newRow("port 0") << QStringList{u"--listen"_s, u"127.0.0.1:0"_s} << u"127.0.0.1"_s << 0 << 0
                            << u""_s;
    // An address without a port keeps the default port 40020.
    QTest::newRow("address only") << QStringList{u"--listen"_s, u"127.0.0.2"_s} << u"127.0.0.2"_s << 40020
                                  << 0 << u""_s;
    // The brackets show where the address ends, as an IPv6 address has colons of its own.
    QTest::newRow("IPv6 with port") << QStringList{u"--listen"_s, u"[::1]:4000"_s} << u"::1"_s << 4000 << 0
                                    << u""_s;
    // Without brackets all the colons belong to the address, so the 1 is not taken for a port.
    QTest::newRow("IPv6 without port")
        << QStringList{u"--listen"_s, u"::1"_s} << u"::1"_s << 40020 << 0 << u""_s;
    // Covers both ways to pass a value, after a space and after an equals sign. Repeated faults
    // add up.
    QTest::newRow("two faults") << QStringList{u"--fault"_s, u"silent"_s, u"--fault=nak"_s} << u"127.0.0.1"_s
                                << 40020 << 2 << u""_s;
    // Only numeric addresses are accepted; even localhost is not looked up.
    QTest::newRow("host name") << QStringList{u"--listen"_s, u"localhost:1"_s} << u""_s << 0 << 0
                               << u"--listen"_s;
    QTest::newRow("port too large") << QStringList{u"--listen"_s, u"127.0.0.1:70000"_s} << u""_s << 0 << 0
                                    << u"--listen"_s;
    QTest::newRow("port missing") << QStringList{u"--listen"_s, u"127.0.0.1:"_s} << u""_s << 0 << 0
                                  << u"--listen"_s;
    QTest::newRow("bad fault") << QStringList{u"--fault"_s, u"bogus"_s} << u""_s << 0 << 0
                               << u"fault \"bogus\""_s;
    QTest::newRow("stray argument") << QStringList{u"now"_s} << u""_s << 0 << 0 << u"unexpected argument"_s;
    QTest::newRow("unknown option") << QStringList{u"--colour"_s} << u""_s << 0 << 0 << u"colour"_s;
    // Unlike --fault, a second --listen is an error, so neither address silently wins.
    QTest::newRow("listen twice") << QStringList{u"--listen"_s, u"127.0.0.1"_s, u"--listen"_s, u"127.0.0.2"_s}
                                  << u""_s << 0 << 0 << u"once"_s;
}

void TestSimulatorRequests::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(int, faults);
    QFETCH(QString, errorPart);

    // The parser expects the program's name as the first element, as in the arguments of a real
    // process.
    const TSimulatorCommandLine parsed =
        ParseSimulatorCommandLine(QStringList{u"zybeacon-sim"_s} + arguments);
    // For a row with an error just the message is checked; its address, port and fault count are
    // fillers.
    if (!errorPart.isEmpty()) {
        QVERIFY2(parsed.Error.contains(errorPart), qPrintable(parsed.Error));
        return;
    }
    QVERIFY2(parsed.Error.isEmpty(), qPrintable(parsed.Error));
    QCOMPARE(parsed.Options.Address, QHostAddress(address));
    QCOMPARE(parsed.Options.Port, quint16(port));
    QCOMPARE(parsed.Options.Faults.size(), faults);
}

QTEST_GUILESS_MAIN(TestSimulatorRequests)
#include "tst_simrequests.moc"
