// A fleet for the simulator: the fleet file's beacons and the errors that name their field, and a
// simulator that goes away from the network (connects refused, open connections dropped) and comes back
// on the same port.

#include "BeaconFleet.h"
#include "BeaconFrame.h"
#include "SimulatorThread.h"
#include "TestBeacon.h"
#include "ZyCommUnit.h"

#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {} // namespace

class TestSimulatorFleet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fleetFileGivesEachBeaconItsStateAndFaults();
    void badFleetFilesNameTheField_data();
    void badFleetFilesNameTheField();
    void awayRefusesConnectsAndBackAnswersOnTheSamePort();
};

void TestSimulatorFleet::fleetFileGivesEachBeaconItsStateAndFaults() {
    const TFleetParseResult fleet = FleetFromJson(R"({"beacons": [
        {"nodeAddress": 1001, "batteryRaw": 650},
        {},
        {"nodeAddress": 1003, "faults": ["nak", "delay=200,command=node"]}
    ]})");
    QCOMPARE(fleet.Error, QString());
    QCOMPARE(fleet.Beacons.size(), 3);
    QCOMPARE(fleet.Beacons[0].State.Node.NodeAddress, quint16(1001));
    QCOMPARE(fleet.Beacons[0].State.Info.BatteryRaw, quint16(650));
    QVERIFY(fleet.Beacons[0].Faults.isEmpty());
    // Missing fields keep the default state's values.
    QCOMPARE(fleet.Beacons[1].State.Node.NodeAddress, DefaultBeaconState().Node.NodeAddress);
    QCOMPARE(RecordBytes(fleet.Beacons[1].State.Config), RecordBytes(DefaultBeaconState().Config));
    QCOMPARE(fleet.Beacons[2].Faults.size(), 2);
    QCOMPARE(FaultText(fleet.Beacons[2].Faults[0]), u"nak"_s);
    QCOMPARE(FaultText(fleet.Beacons[2].Faults[1]), u"delay=200,command=node"_s);
}

void TestSimulatorFleet::badFleetFilesNameTheField_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{beacons") << u"not valid JSON"_s;
    QTest::newRow("a list alone") << QByteArray("[{}]") << u"must be a JSON object with a list \"beacons\""_s;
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
    QTest::newRow("fault not a string")
        << QByteArray(R"({"beacons": [{"faults": [3]}]})") << u"beacons[0].faults[0]: must be a string"_s;
}

void TestSimulatorFleet::badFleetFilesNameTheField() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const TFleetParseResult fleet = FleetFromJson(json);
    QVERIFY2(fleet.Error.startsWith(error), qPrintable(fleet.Error));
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
    QTRY_COMPARE(simulator.ConnectionCount(), 1);

    QVERIFY(simulator.SetAway(true));
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    TNodeIdent node{};
    QVERIFY_THROWS_EXCEPTION(TConnectError, ReadNode(endpoint, node, QuickRunner()));
    QCOMPARE(simulator.Port(), endpoint.Port);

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

QTEST_GUILESS_MAIN(TestSimulatorFleet)
#include "tst_simfleet.moc"
