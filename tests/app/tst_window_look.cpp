// The window's dark bands (header, title, bottom bar, its status line) are painted from palettes and
// fonts. They must look exactly as the style sheets below paint them: each case grabs a window as built
// and one whose bands are given those sheets instead, in the same state, and compares every pixel.

#include "app/profiles/ProfilesAndBackups.h"
#include "app/startup/DemoMode.h"
#include "tests/app/WindowFixture.h"

#include <QLabel>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The reference look.
const QList<std::pair<QString, QString>> StyleSheets{
    {u"Header"_s, u"#Header { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                  " stop:0 #45586b, stop:1 #2f3d4b); }"_s},
    {u"HeaderLabel"_s, u"color: white; font-weight: bold; font-size: 11pt;"_s},
    {u"Footer"_s, u"#Footer { background: #2f3d4b; }"_s},
    {u"ProfileStatus"_s, u"#ProfileStatus { color: white; background: #2f3d4b; }"_s},
};

void GiveStyleSheets(QWidget &window) {
    for (const auto &[name, sheet] : StyleSheets) {
        auto *widget = Find<QWidget>(window, name);
        widget->setAutoFillBackground(false);
        widget->setPalette(QPalette());
        widget->setFont(QFont());
        widget->setStyleSheet(sheet);
    }
}

enum class TState { AsBuilt, Busy, StatusShown, Disabled, Demo };

} // namespace

Q_DECLARE_METATYPE(TState)

class TestWindowLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bandsLookAsTheirStyleSheets_data();
    void bandsLookAsTheirStyleSheets();
    void theWindowCarriesNoStyleSheet();

private:
    QTemporaryDir FFolder;
};

void TestWindowLook::bandsLookAsTheirStyleSheets_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<TState>("state");
    QTest::newRow("as built, English") << 1 << TState::AsBuilt;
    QTest::newRow("as built, French") << 2 << TState::AsBuilt;
    QTest::newRow("busy indicator shown") << 1 << TState::Busy;
    QTest::newRow("status line shown") << 2 << TState::StatusShown;
    QTest::newRow("window disabled, status line shown") << 1 << TState::Disabled;
    QTest::newRow("demo notice in the bottom bar") << 2 << TState::Demo;
}

void TestWindowLook::bandsLookAsTheirStyleSheets() {
    QFETCH(int, language);
    QFETCH(TState, state);
    QImage images[2];
    for (int sheets = 0; sheets < 2; ++sheets) {
        const auto window = MakeWindow({.Language = language});
        if (sheets == 1)
            GiveStyleSheets(*window);
        if (state == TState::StatusShown || state == TState::Disabled)
            QVERIFY(window->Features().Profiles.Save(FFolder.filePath(u"profile.json"_s)));
        if (state == TState::Demo)
            MarkAsDemo(*window, language);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        if (state == TState::Busy) {
            // Shown at its first angle: no event is handled before the grab, so it does not turn.
            auto *indicator = Find<QWidget>(*window, u"AniIndicator1"_s);
            indicator->setEnabled(true);
            indicator->setVisible(true);
        }
        if (state == TState::Disabled)
            window->setEnabled(false);
        images[sheets] = window->grab().toImage();
    }
    QCOMPARE(images[0].size(), QSize(405, 614));
    QCOMPARE(images[0], images[1]);
}

void TestWindowLook::theWindowCarriesNoStyleSheet() {
    // A style sheet anywhere in it gives that part of the window a style of its own to build and match.
    const auto window = MakeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const auto widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets)
        QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(widget->objectName()));
    QVERIFY(qApp->styleSheet().isEmpty());
}

QTEST_MAIN(TestWindowLook)
#include "tst_window_look.moc"
