// Demo mode: the simulated beacon inside the program, and the window marked as a demo.

#include "DemoMode.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>

using namespace Qt::StringLiterals;

class TestDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshShowsTheSimulatedBeacon();
    void demoIsMarkedInTheWindowsLanguage_data();
    void demoIsMarkedInTheWindowsLanguage();
};

void TestDemo::refreshShowsTheSimulatedBeacon() {
    TDemoBeacon demo;
    QVERIFY2(demo.IsListening(), qPrintable(demo.ErrorText()));
    QVERIFY(QHostAddress(demo.Endpoint().Host).isLoopback());
    MessageCapture boxes;
    const auto window = MakeWindow({.endpoint = demo.Endpoint()});

    window->RefreshConnectionDetails();

    QCOMPARE(boxes.errors, QStringList{});
    QCOMPARE(Find<QLabel>(*window, u"LabelNodeAddress"_s)->text(), u"04711"_s);
    QCOMPARE(Find<QLabel>(*window, u"LabelDeviceVersion"_s)->text(), u"2.4.1"_s);
    QVERIFY(Find<QLabel>(*window, u"LabelDeviceVBatt"_s)->text().startsWith(u"12"_s));
    QCOMPARE(Find<QComboBox>(*window, u"cbMode"_s)->currentIndex(), 2);
    QVERIFY(FindSlot<QCheckBox>(*window, "cbEnabled", 3)->isChecked());
}

void TestDemo::demoIsMarkedInTheWindowsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");
    QTest::newRow("French") << 2 << u"Corvane Services - Signaux lumineux — DÉMO"_s
                            << u"DÉMO : balise simulée sur cet ordinateur"_s;
    QTest::newRow("English") << 1 << u"Corvane Services - Beacon — DEMO"_s
                             << u"DEMO: simulated beacon on this computer"_s;
}

void TestDemo::demoIsMarkedInTheWindowsLanguage() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, notice);
    const auto window = MakeWindow({.language = language});
    MarkAsDemo(*window, language);
    QCOMPARE(window->windowTitle(), title);
    const auto *label = Find<QLabel>(*window, u"DemoNotice"_s);
    QCOMPARE(label->text(), notice);
    QCOMPARE(label->parentWidget()->objectName(), u"Footer"_s);
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
