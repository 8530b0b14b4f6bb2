// Access point detection from the computer's own addresses. The beacon endpoint here is the access
// point's own, which detection never contacts; no test in this file talks to a beacon.

#include "app/controls/AniIndicator.h"
#include "app/controls/ClickableImage.h"
#include "link/HostAddresses.h"
#include "tests/app/WindowFixture.h"

#include <QNetworkInterface>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The pictures are compiled into the program as resources. Their names have no suffix, so the
// format is given outright.
QImage Picture(const char *name) {
    return QImage(u":/bitmaps/"_s + QString::fromLatin1(name), "BMP");
}

// The window, with the address list the next detection will see.
struct TDetectionRig {
    // With no endpoint given, the window falls back on its own default, whose network is the one
    // expected in detection().
    explicit TDetectionRig(std::optional<TServerInfo> endpoint = std::nullopt) {
        TfrmMainOptions options;
        options.Endpoint = endpoint;
        // The function keeps a pointer to this rig, so a rig must stay where it was built and not
        // be copied or moved.
        options.LocalAddresses = [this] {
            ++Queries;
            // The hook runs inside the query, which lets a test look at the window or click on it
            // while a detection is under way.
            if (DuringQuery)
                DuringQuery();
            return Addresses;
        };
        // The window already runs a detection while it is being built, so the options must be
        // complete by now. The list is still empty then, which is the case of a computer with no
        // address.
        Window = std::make_unique<TfrmMain>(options);
    }
    void Detect(const QStringList &list) {
        Addresses = list;
        // The click handler is called directly, so the window need not be shown. The detection is
        // over when the call returns, and its results can be read at once.
        Window->imgConnectionClick(Window.get());
    }
    QImage Shown() const { return Find<TImage>(*Window, u"imgConnection"_s)->Bitmap(); }
    QString Text() const { return Find<QRadioButton>(*Window, u"rbConnectionAP"_s)->text(); }
    bool RefreshEnabled() const {
        return Find<QToolButton>(*Window, u"btnRefreshConnectionDetails"_s)->isEnabled();
    }

    QStringList Addresses;
    int Queries = 0;
    std::function<void()> DuringQuery;
    // Declared last, so it is destroyed first, while the list, counter and hook that its options
    // refer to still exist.
    std::unique_ptr<TfrmMain> Window;
};

} // namespace

// Each test builds a TDetectionRig, which hands the window a list of addresses in place of the
// computer's own, and then reads the picture, the text and the refresh button that a detection
// sets. The rig also counts the queries and can run code in the middle of one. The last test
// drives no window and compares LocalIPv4Addresses with what Qt Network reports. The expected
// pictures and texts are those of the window's default language, French.
class TestDetection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detection_data();
    void detection();
    void noAddressLeavesTheRowAsItWas();
    void noAddressAtStartUpKeepsTheFormsRow();
    void busyIndicatorRunsDuringDetectionOnly();
    void clickDuringDetectionIsIgnored();
    void loopbackEndpointIsAlwaysWithinReach_data();
    void loopbackEndpointIsAlwaysWithinReach();
    void theComputersAddressesAreThoseQtNetworkLists();
    void otherEndpointLooksForItsOwnNetwork_data();
    void otherEndpointLooksForItsOwnNetwork();
};

void TestDetection::detection_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("found");

    // One matching address is enough, wherever it stands in the list.
    QTest::newRow("beacon network after another") << QStringList{u"10.0.0.5"_s, u"192.168.12.34"_s} << true;
    QTest::newRow("other private network") << QStringList{u"192.168.1.20"_s} << false;
    QTest::newRow("192.168.120.x is another network") << QStringList{u"192.168.120.7"_s} << false;
    QTest::newRow("prefix not at the start") << QStringList{u"10.192.168.12"_s} << false;
    QTest::newRow("several matches") << QStringList{u"192.168.12.2"_s, u"192.168.12.3"_s} << true;
    QTest::newRow("first of the network") << QStringList{u"192.168.12.1"_s} << true;
}

void TestDetection::detection() {
    QFETCH(QStringList, addresses);
    QFETCH(bool, found);

    TDetectionRig rig;
    rig.Detect(addresses);

    // True in all the rows, matching or not: this only says that the computer has some address.
    QVERIFY(rig.Window->NetworkAvailable());
    QCOMPARE(rig.Window->ApAvailable(), found);
    QCOMPARE(rig.Shown(), Picture(found ? "BITMAP_1" : "BITMAP_2"));
    QCOMPARE(rig.Text(), found ? u" Wifi"_s : u"Point d'accès non disponnible"_s);
    QCOMPARE(rig.RefreshEnabled(), found);
}

void TestDetection::noAddressLeavesTheRowAsItWas() {
    TDetectionRig rig;
    rig.Detect({u"192.168.12.40"_s});
    // An empty list clears both flags but leaves the picture, text and button of the successful
    // detection before it. The row on screen may therefore differ from what ApAvailable() says.
    rig.Detect({});

    QVERIFY(!rig.Window->NetworkAvailable());
    QVERIFY(!rig.Window->ApAvailable());
    QCOMPARE(rig.Shown(), Picture("BITMAP_1"));
    QCOMPARE(rig.Text(), u" Wifi"_s);
    QVERIFY(rig.RefreshEnabled());
}

void TestDetection::noAddressAtStartUpKeepsTheFormsRow() {
    TDetectionRig rig; // the start-up detection saw no address at all
    // The one query was made while the window was being built, as the test has not asked for a
    // detection itself.
    QCOMPARE(rig.Queries, 1);
    QVERIFY(!rig.Window->NetworkAvailable());
    QCOMPARE(rig.Shown(), Picture("BITMAP_2"));
    QCOMPARE(rig.Text(), u"Connexion Point d'accès Wifi"_s);
    // The button is enabled although no access point was found. A list that holds only other
    // networks disables it, while an empty list changes nothing.
    QVERIFY(rig.RefreshEnabled());
}

void TestDetection::busyIndicatorRunsDuringDetectionOnly() {
    TDetectionRig rig;
    auto *busy = Find<TAniIndicator>(*rig.Window, u"AniIndicator1"_s);
    bool busyDuring = false;
    // isHidden() is used because the window is never shown here, and isVisible() would be false
    // for the indicator whatever its own state.
    rig.DuringQuery = [&] { busyDuring = !busy->isHidden() && busy->IsAnimating(); };
    // The address is not of the beacon's network, so the indicator is also shown to stop when
    // nothing is found.
    rig.Detect({u"10.1.1.1"_s});
    QVERIFY(busyDuring);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->IsAnimating());
}

void TestDetection::clickDuringDetectionIsIgnored() {
    TDetectionRig rig;
    // Real mouse clicks are sent in this test, so the window is shown first.
    rig.Window->show();
    auto *picture = Find<TImage>(*rig.Window, u"imgConnection"_s);
    rig.DuringQuery = [&] {
        rig.DuringQuery = nullptr;
        QTest::mouseClick(picture, Qt::LeftButton);
    };
    // Taken after the window was built, so the query made at start-up is not counted.
    const int before = rig.Queries;
    QTest::mouseClick(picture, Qt::LeftButton);
    // Two clicks, one of them sent from inside the query, must lead to a single query.
    QCOMPARE(rig.Queries, before + 1);
    // The picture must take clicks again once the detection is over.
    QVERIFY(picture->HitTest());

    QTest::mouseClick(picture, Qt::LeftButton); // later clicks detect again
    QCOMPARE(rig.Queries, before + 2);
}

void TestDetection::loopbackEndpointIsAlwaysWithinReach_data() {
    // The hosts cover the whole 127 range, IPv6, an IPv4 address written as IPv6, and the name in
    // either case.
    QTest::addColumn<QString>("host");
    for (const char *host : {"127.0.0.1", "127.8.9.10", "::1", "::ffff:127.0.0.1", "localhost", "LocalHost"})
        QTest::newRow(host) << QString::fromLatin1(host);
}

void TestDetection::loopbackEndpointIsAlwaysWithinReach() {
    QFETCH(QString, host);
    TDetectionRig rig(TServerInfo{host, 40020});
    QCOMPARE(rig.Queries, 0); // nothing asked of the computer's addresses
    // No detection was asked for: the result is already there once the window is built.
    QVERIFY(rig.Window->ApAvailable());
    QVERIFY(rig.RefreshEnabled());
    QCOMPARE(rig.Shown(), Picture("BITMAP_1"));
}

void TestDetection::otherEndpointLooksForItsOwnNetwork_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("found");
    QTest::newRow("same /24") << QStringList{u"10.1.2.77"_s} << true;
    QTest::newRow("longer third number") << QStringList{u"10.1.20.5"_s} << false;
    // The endpoint's network replaces the default one and is not added to it.
    QTest::newRow("the access point's network") << QStringList{u"192.168.12.5"_s} << false;
}

void TestDetection::otherEndpointLooksForItsOwnNetwork() {
    QFETCH(QStringList, addresses);
    QFETCH(bool, found);
    TDetectionRig rig(TServerInfo{u"10.1.2.3"_s, 40020});
    rig.Detect(addresses);
    QCOMPARE(rig.Window->ApAvailable(), found);
}

// The window reads the computer's addresses from the system itself; they are the ones Qt Network would give.
void TestDetection::theComputersAddressesAreThoseQtNetworkLists() {
    QStringList fromQt;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // Interfaces that are down or not running, and the loopback, are left out.
        // LocalIPv4Addresses has to leave out the same ones for the lists to agree.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface may have several addresses, and each IPv4 one counts.
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                fromQt.append(entry.ip().toString());
        }
    }
    QStringList fromTheSystem;
    for (const std::string &address : LocalIPv4Addresses())
        fromTheSystem.append(QString::fromStdString(address));
    // The two sources need not list the interfaces in the same order, so both lists are sorted. An
    // address that is missing or listed twice still makes them differ.
    fromQt.sort();
    fromTheSystem.sort();
    QCOMPARE(fromTheSystem, fromQt);
}

QTEST_MAIN(TestDetection)
#include "tst_detection.moc"
