// A fleet for the simulator: the fleet file's beacons and the errors that name their field, and a
// simulator that goes away from the network (connects refused, open connections dropped) and comes back
// on the same port.

#include "link/BeaconFrame.h"
#include "link/ZyCommUnit.h"
#include "sim/BeaconFleet.h"
#include "sim/SimulatorThread.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestRecords.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {} // namespace

// Checks the simulator in-process from two sides. The parsing tests hand JSON text to
// FleetFromJson and look at the beacons or the error that come back. The network tests run a
// TSimulatorThread and talk to it through loopback sockets, with an endpoint read once at the
// start and reused, so a reply after an absence also proves that the port stayed the same. Where
// the simulator acts in its own time, the checks poll with QTRY_COMPARE instead of comparing once.
class TestSimulatorFleet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fleetFileGivesEachBeaconItsStateAndFaults();
    void badFleetFilesNameTheField_data();
    void badFleetFilesNameTheField();
    void awayRefusesConnectsAndBackAnswersOnTheSamePort();
    void theBeaconOfTheNetworkInThePresentFileAnswers();
};

void TestSimulatorFleet::fleetFileGivesEachBeaconItsStateAndFaults() {
    const TFleetParseResult fleet = FleetFromJson(R"({"beacons": [
        {"nodeAddress": 1001, "batteryRaw": 650},
        {},
        {"nodeAddress": 1003, "faults": ["nak", "delay=200,command=node"], "network": "BALISE-3"}
    ]})");
    QCOMPARE(fleet.Error, QString());
    QCOMPARE(fleet.Beacons.size(), 3);
    QCOMPARE(fleet.Beacons[0].State.Node.NodeAddress, quint16(1001));
    QCOMPARE(fleet.Beacons[0].State.Info.BatteryRaw, quint16(650));
    QVERIFY(fleet.Beacons[0].Faults.isEmpty());
    // Missing fields keep the default state's values.
    QCOMPARE(fleet.Beacons[1].State.Node.NodeAddress, DefaultBeaconState().Node.NodeAddress);
    QCOMPARE(RecordBytes(fleet.Beacons[1].State.Config), RecordBytes(DefaultBeaconState().Config));
    // The comma inside "delay=200,command=node" belongs to one fault, since a list entry is one
    // fault text: two entries give two faults, not three.
    QCOMPARE(fleet.Beacons[2].Faults.size(), 2);
    QCOMPARE(FaultText(fleet.Beacons[2].Faults[0]), u"nak"_s);
    QCOMPARE(FaultText(fleet.Beacons[2].Faults[1]), u"delay=200,command=node"_s);
    QCOMPARE(fleet.Beacons[2].Network, u"BALISE-3"_s);
    QVERIFY(fleet.Beacons[0].Network.isEmpty());
}

// The expected errors are beginnings of messages. They pin the path to the bad field, with indexes
// counted from 0: in [{}, 7] the bad entry is beacons[1].
void TestSimulatorFleet::badFleetFilesNameTheField_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{beacons") << u"not valid JSON"_s;
    QTest::newRow("a list alone") << QByteArray("[{}]") << u"must be a JSON object with a list \"beacons\""_s;
    // The text stops before the upper limit, so a change of that limit does not break this row.
    QTest::newRow("no beacons") << QByteArray(R"({"beacons": []})") << u"beacons: must be a list of 1 to"_s;
    QTest::newRow("unknown top field")
        << QByteArray(R"({"beacons": [{}], "loop": true})") << u"loop: unknown field"_s;
    QTest::newRow("entry not an object")
        << QByteArray(R"({"beacons": [{}, 7]})") << u"beacons[1]: must be an object"_s;
    QTest::newRow("bad state field") << QByteArray(R"({"beacons": [{}, {"nodeAddress": 70000}]})")
                                     << u"beacons[1].nodeAddress: must be a whole number from 0 to 65535"_s;
    QTest::newRow("unknown state field")
        << QByteArray(R"({"beacons": [{"colour": "red"}]})") << u"beacons[0].colour: unknown field"_s;
    QTest::newRow("faults not a list")
        << QByteArray(R"({"beacons": [{"faults": "nak"}]})") << u"beacons[0].faults: must be a list"_s;
    QTest::newRow("unknown fault") << QByteArray(R"({"beacons": [{"faults": ["nak", "melt"]}]})")
                                   << u"beacons[0].faults[1]: fault \"melt\": unknown fault"_s;
    QTest::newRow("network not a string") << QByteArray(R"({"beacons": [{"network": 7}]})")
                                          << u"beacons[0].network: must be the name of a Wi-Fi network"_s;
    QTest::newRow("network empty") << QByteArray(R"({"beacons": [{}, {"network": ""}]})")
                                   << u"beacons[1].network: must be the name of a Wi-Fi network"_s;
    QTest::newRow("fault not a string")
        << QByteArray(R"({"beacons": [{"faults": [3]}]})") << u"beacons[0].faults[0]: must be a string"_s;
}

void TestSimulatorFleet::badFleetFilesNameTheField() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const TFleetParseResult fleet = FleetFromJson(json);
    QVERIFY2(fleet.Error.startsWith(error), qPrintable(fleet.Error));
    // A failed parse hands out no beacons, even where an earlier entry was good, as in [{}, 7]. A
    // caller cannot end up with part of a fleet.
    QVERIFY(fleet.Beacons.isEmpty());
}

void TestSimulatorFleet::awayRefusesConnectsAndBackAnswersOnTheSamePort() {
    TSimulatorThread simulator;
    QVERIFY(simulator.IsListening());
    const TServerInfo endpoint = simulator.Endpoint();

    // A peer that is connected when the simulator goes away loses its connection.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, simulator.Port());
    QVERIFY(peer.waitForConnected(2000));
    // waitForConnected reports the client's side. The simulator may count the connection a moment
    // later, so the count is polled before going away.
    QTRY_COMPARE(simulator.ConnectionCount(), 1);

    QVERIFY(simulator.SetAway(true));
    // The peer learns of the drop through its event loop, which QTRY_COMPARE keeps running while
    // it waits.
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    TNodeIdent node{};
    QVERIFY_THROWS_EXCEPTION(TConnectError, ReadNode(endpoint, node, QuickRunner()));
    // The port is still reported while nothing listens on it; that is how the return to the same
    // port can work.
    QCOMPARE(simulator.Port(), endpoint.Port);

    // The state is replaced during the absence, so the 4321 read afterwards shows that the beacon
    // comes back with the new state.
    TBeaconState next = DefaultBeaconState();
    next.Node.NodeAddress = 4321;
    simulator.SetState(next);
    QVERIFY(simulator.SetAway(false));
    QVERIFY(ReadNode(endpoint, node, QuickRunner()));
    QCOMPARE(node.NodeAddress, quint16(4321));
    // Coming back while present changes nothing.
    QVERIFY(simulator.SetAway(false));
    QVERIFY(ReadNode(endpoint, node, QuickRunner()));
}

void TestSimulatorFleet::theBeaconOfTheNetworkInThePresentFileAnswers() {
    QTemporaryDir folder;
    const QString present = folder.filePath(u"present"_s);
    TSimulatorOptions options;
    options.PresentFile = present;
    for (const auto &[network, node] : {std::pair{u"BALISE-1"_s, 1001}, std::pair{u"BALISE-2"_s, 1002}}) {
        TFleetBeacon beacon;
        beacon.State = DefaultBeaconState();
        beacon.State.Node.NodeAddress = static_cast<std::uint16_t>(node);
        beacon.Network = network;
        options.NetworkFleet.append(beacon);
    }
    TSimulatorThread simulator(options);
    QVERIFY(simulator.IsListening());
    const TServerInfo endpoint = simulator.Endpoint();
    // Truncate matters because "BALISE-1" is shorter than the "BALISE-2\n" before it, and
    // leftovers would change the name. The file is closed, and so flushed, when the lambda
    // returns.
    const auto say = [&present](const QByteArray &network) {
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(network);
    };
    // Gives the node address, 0 when a connection was made but the read failed, or -1 when the
    // connection was refused. The separate 0 keeps a bad reply from passing as an absence.
    const auto answers = [&endpoint]() -> int {
        TNodeIdent node{};
        try {
            return ReadNode(endpoint, node, QuickRunner(300, 10, 1)) ? int(node.NodeAddress) : 0;
        } catch (const TConnectError &) {
            return -1; // refused: gone from the network
        }
    };

    // Compared once, without polling: the simulator must already be away when its constructor is
    // done.
    QCOMPARE(answers(), -1); // no file: no network joined
    say("BALISE-2\n");
    QTRY_COMPARE(answers(), 1002);
    // Written while BALISE-2 is present, so it goes to beacon 1002. The read at the end finds it
    // there after a turn of BALISE-1 and an absence.
    QVERIFY(WriteConfig(endpoint, PatternConfig(9), QuickRunner()));
    say("BALISE-1");
    QTRY_COMPARE(answers(), 1001);
    say("HomeNet");
    QTRY_COMPARE(answers(), -1); // a network without a beacon of the fleet
    say("BALISE-2");
    QTRY_COMPARE(answers(), 1002);
    TBeaconConfig kept{};
    QVERIFY(ReadConfig(endpoint, kept, QuickRunner()));
    QVERIFY(SameBytes(kept, PatternConfig(9))); // what was written to it stayed with it
    say("");
    QTRY_COMPARE(answers(), -1);
}

// Runs the tests under a QCoreApplication: sockets need its event loop, but no display is needed.
QTEST_GUILESS_MAIN(TestSimulatorFleet)
#include "tst_simfleet.moc"
