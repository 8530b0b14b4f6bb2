// Access point detection from the computer's own addresses. The beacon endpoint here is the access
// point's own, which detection never contacts; no test in this file talks to a beacon.

#include "AniIndicator.h"
#include "ClickableImage.h"
#include "WindowFixture.h"

#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QImage Picture(const char *name) {
    return QImage(u":/bitmaps/"_s + QString::fromLatin1(name), "BMP");
}

// The window, with the address list the next detection will see.
struct DetectionRig {
    explicit DetectionRig(std::optional<TServerInfo> endpoint = std::nullopt) {
        TfrmMainOptions options;
        options.Endpoint = endpoint;
        options.LocalAddresses = [this] {
            ++queries;
            if (duringQuery)
                duringQuery();
            return addresses;
        };
        window = std::make_unique<TfrmMain>(options);
    }
    void detect(const QStringList &list) {
        addresses = list;
        window->imgConnectionClick(window.get());
    }
    QImage shown() const { return Find<TImage>(*window, u"imgConnection"_s)->Bitmap(); }
    QString text() const { return Find<QRadioButton>(*window, u"rbConnectionAP"_s)->text(); }
    bool refreshEnabled() const {
        return Find<QToolButton>(*window, u"btnRefreshConnectionDetails"_s)->isEnabled();
    }

    QStringList addresses;
    int queries = 0;
    std::function<void()> duringQuery;
    std::unique_ptr<TfrmMain> window;
};

} // namespace

class TestDetection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detection_data();
    void detection();
    void noAddressLeavesTheRowAsItWas();
    void noAddressAtStartUpKeepsTheFormsRow();
    void busyIndicatorRunsDuringDetectionOnly();
    void clickDuringDetectionIsIgnored();
    void loopbackEndpointIsAlwaysWithinReach();
    void otherEndpointLooksForItsOwnNetwork_data();
    void otherEndpointLooksForItsOwnNetwork();
};

void TestDetection::detection_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("found");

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

    DetectionRig rig;
    rig.detect(addresses);

    QVERIFY(rig.window->NetworkAvailable());
    QCOMPARE(rig.window->ApAvailable(), found);
    QCOMPARE(rig.shown(), Picture(found ? "BITMAP_1" : "BITMAP_2"));
    QCOMPARE(rig.text(), found ? u" Wifi"_s : u"Point d'accès non disponnible"_s);
    QCOMPARE(rig.refreshEnabled(), found);
}

void TestDetection::noAddressLeavesTheRowAsItWas() {
    DetectionRig rig;
    rig.detect({u"192.168.12.40"_s});
    rig.detect({});

    QVERIFY(!rig.window->NetworkAvailable());
    QVERIFY(!rig.window->ApAvailable());
    QCOMPARE(rig.shown(), Picture("BITMAP_1"));
    QCOMPARE(rig.text(), u" Wifi"_s);
    QVERIFY(rig.refreshEnabled());
}

void TestDetection::noAddressAtStartUpKeepsTheFormsRow() {
    DetectionRig rig; // the start-up detection saw no address at all
    QCOMPARE(rig.queries, 1);
    QVERIFY(!rig.window->NetworkAvailable());
    QCOMPARE(rig.shown(), Picture("BITMAP_2"));
    QCOMPARE(rig.text(), u"Connexion Point d'accès Wifi"_s);
    QVERIFY(rig.refreshEnabled());
}

void TestDetection::busyIndicatorRunsDuringDetectionOnly() {
    DetectionRig rig;
    auto *busy = Find<TAniIndicator>(*rig.window, u"AniIndicator1"_s);
    bool busyDuring = false;
    rig.duringQuery = [&] { busyDuring = !busy->isHidden() && busy->IsAnimating(); };
    rig.detect({u"10.1.1.1"_s});
    QVERIFY(busyDuring);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->IsAnimating());
}

void TestDetection::clickDuringDetectionIsIgnored() {
    DetectionRig rig;
    rig.window->show();
    auto *picture = Find<TImage>(*rig.window, u"imgConnection"_s);
    rig.duringQuery = [&] {
        rig.duringQuery = nullptr;
        QTest::mouseClick(picture, Qt::LeftButton);
    };
    const int before = rig.queries;
    QTest::mouseClick(picture, Qt::LeftButton);
    QCOMPARE(rig.queries, before + 1);
    QVERIFY(picture->HitTest());

    QTest::mouseClick(picture, Qt::LeftButton); // later clicks detect again
    QCOMPARE(rig.queries, before + 2);
}

void TestDetection::loopbackEndpointIsAlwaysWithinReach() {
    DetectionRig rig(TServerInfo{u"127.0.0.1"_s, 40020});
    QVERIFY(rig.window->ApAvailable());
    QVERIFY(rig.refreshEnabled());
    QCOMPARE(rig.shown(), Picture("BITMAP_1"));
}

void TestDetection::otherEndpointLooksForItsOwnNetwork_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("found");
    QTest::newRow("same /24") << QStringList{u"10.1.2.77"_s} << true;
    QTest::newRow("longer third number") << QStringList{u"10.1.20.5"_s} << false;
    QTest::newRow("the access point's network") << QStringList{u"192.168.12.5"_s} << false;
}

void TestDetection::otherEndpointLooksForItsOwnNetwork() {
    QFETCH(QStringList, addresses);
    QFETCH(bool, found);
    DetectionRig rig(TServerInfo{u"10.1.2.3"_s, 40020});
    rig.detect(addresses);
    QCOMPARE(rig.window->ApAvailable(), found);
}

QTEST_MAIN(TestDetection)
#include "tst_detection.moc"
