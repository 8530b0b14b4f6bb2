// What the window's start-up loads: nothing only a picture of another format would need. The test
// program starts one window, so that what it finds loaded is that window's doing.

#include "app/networks/BeaconNetworks.h"
#include "tests/app/WindowFixture.h"

#include <QFile>
#include <QGroupBox>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

namespace {

// /proc/self/maps lists the libraries Linux mapped; a Windows program under wine finds wine's own list
// there, which names its DLLs differently.
constexpr bool ListsMappedFiles() {
#if defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { FWindow.reset(); }
    void noImageFormatPlugInIsLoaded();
    void nothingOnlyADialogUsesIsLoaded();
    void theGroupBoxLooksAsWithThePlugInsLoaded();

private:
    std::unique_ptr<TfrmMain> FWindow;
};

void TestStartUp::initTestCase() {
    FWindow = MakeWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QCoreApplication::processEvents();
}

void TestStartUp::noImageFormatPlugInIsLoaded() {
    QFile maps(u"/proc/self/maps"_s);
    if (!ListsMappedFiles() || !maps.open(QIODevice::ReadOnly))
        QSKIP("no list of the process's mapped files here");
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt6Widgets")); // the list is the one looked for
    QVERIFY2(!mapped.contains("/imageformats/"), mapped.constData());
}

void TestStartUp::nothingOnlyADialogUsesIsLoaded() {
    QFile maps(u"/proc/self/maps"_s);
    if (!ListsMappedFiles() || !maps.open(QIODevice::ReadOnly))
        QSKIP("no list of the process's mapped files here");
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt6Widgets"));
    // The keyring (QtKeychain, libsecret), the chart and the networks' worker thread come
    // with the dialogs that use them.
    for (const QByteArray library : {"keychain", "libsecret", "zykeyring", "Qt6Charts"})
        QVERIFY2(!mapped.contains(library), library.constData());
    QVERIFY(!FWindow->Features().BeaconNetworks.WorkerStarted());
}

void TestStartUp::theGroupBoxLooksAsWithThePlugInsLoaded() {
    auto *group = Find<QGroupBox>(*FWindow, u"GroupBox1"_s);
    const QImage preloaded = group->grab().toImage();
    // The style loads its picture again, its own way.
    QPixmapCache::clear();
    const QImage loadedByTheStyle = group->grab().toImage();
    QCOMPARE(preloaded, loadedByTheStyle);
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
