// The window while the beacon link waits for a silent beacon: it keeps painting and its busy indicator
// turns, while a click the operator makes meanwhile stays queued until the operation handles events
// (the pause after the failed attempt). There a click on another operation's control is refused and a
// close of the window waits for the operation's end. Clicks and closes are queued the way a platform
// queues real input, so that Qt's own filter of user input is what the test sees.

#include "app/controls/AniIndicator.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/TestBeacon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

using namespace Qt::StringLiterals;

namespace {

// One attempt with the runner's own read time-out, and no pause, so the wait is the operation.
constexpr TRunnerSettings OneSilentWait{.ConnectTimeoutMs = CONNECT_TIMEOUT_MS,
                                        .ReadTimeoutMs = READ_TIMEOUT_MS,
                                        .MaxAttempts = 1,
                                        .RetryPauseMs = 0};

struct TSilentBeaconRig {
    TSilentBeaconRig() {
        Beacon.SetFaults(Faults({u"silent"_s}));
        Window = MakeWindow({.Endpoint = Beacon.Endpoint(), .Runner = OneSilentWait});
        Window->show();
    }
    TSimulatorThread Beacon{StillBeacon()};
    TMessageCapture Boxes;
    std::unique_ptr<TfrmMain> Window;
};

// A click as the platform delivers it: queued, handled when Qt next processes user input.
void QueueClick(QWidget &window, QWidget &target) {
    const QPointF local = target.mapTo(&window, QPointF(target.rect().center()));
    const QPointF global = window.mapToGlobal(local);
    QWindow *handle = window.windowHandle();
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        handle, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        handle, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// A close as the window system asks for it (the title bar's button): not user input, so it is delivered
// even while the link waits.
void QueueClose(QWidget &window) {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle());
}

// The operations, by the control that starts them.
enum class TOperation { Refresh, Apply, Detection, OpenProfile, SaveProfile, Backups, History };

struct TOperationControl {
    const char *Name;    // in the names of the rows
    const char *Control; // the object name of its control
};

constexpr TOperationControl OperationControls[] = {{"refresh", "btnRefreshConnectionDetails"},
                                                   {"Apply", "btnApplyConfig"},
                                                   {"the connection picture", "imgConnection"},
                                                   {"Open profile", "btnOpenProfile"},
                                                   {"Save profile", "btnSaveProfile"},
                                                   {"Backups", "btnBackups"},
                                                   {"History", "btnHistory"}};

const char *OperationName(TOperation operation) {
    return OperationControls[static_cast<int>(operation)].Name;
}

QWidget &ControlOf(const TfrmMain &window, TOperation operation) {
    return *Find<QWidget>(window,
                          QString::fromLatin1(OperationControls[static_cast<int>(operation)].Control));
}

// The editor's configuration before the first operation; the beacon holds ExampleConfig(), so a nested
// refresh would show the one in place of the other.
TBeaconConfig EditorAlwaysOn() {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = 0x20;
    config.Slave2 = 77;
    return config;
}

// What the operator would have seen, in order: the busy indicator going on and off (with the requests
// the beacon had received by then), the message boxes, and the window closing.
class TOperationTrace : public QObject {
public:
    TOperationTrace(TfrmMain &window, const TSimulatorThread &beacon) : FWindow(window), FBeacon(beacon) {
        Find<QWidget>(window, u"AniIndicator1"_s)->installEventFilter(this);
        window.installEventFilter(this);
        FPreviousMessage =
            SetMessagePresenter([this](const QString &text) { Lines.append(u"message "_s + text); });
        FPreviousError = SetErrorPresenter([this](const QString &text) { Lines.append(u"error "_s + text); });
    }
    ~TOperationTrace() override {
        SetMessagePresenter(FPreviousMessage);
        SetErrorPresenter(FPreviousError);
    }

    QStringList Lines;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == &FWindow) {
            if (event->type() == QEvent::Hide)
                Lines.append(u"window closed"_s);
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            Lines.append(
                u"busy %1 after %2 requests"_s.arg(event->type() == QEvent::ShowToParent ? u"on"_s : u"off"_s)
                    .arg(FBeacon.RequestCount()));
        }
        return false;
    }

private:
    TfrmMain &FWindow;
    const TSimulatorThread &FBeacon;
    TMessagePresenter FPreviousMessage;
    TMessagePresenter FPreviousError;
};

} // namespace

Q_DECLARE_METATYPE(TOperation)

class TestWindowWaits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void busyIndicatorTurnsDuringASilentWait();
    void clickDuringTheWaitIsHandledOnlyAfterIt();
    void anOperationRefusesOthersAndDefersACloseUntilItEnds_data();
    void anOperationRefusesOthersAndDefersACloseUntilItEnds();
};

void TestWindowWaits::busyIndicatorTurnsDuringASilentWait() {
    TSilentBeaconRig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.Window.get()));
    auto *indicator = Find<TAniIndicator>(*rig.Window, u"AniIndicator1"_s);

    // Looks at the indicator from inside the wait, three quarters of the way through. A timer is not
    // user input, so it runs while the link waits.
    QElapsedTimer clock;
    qint64 lookedAt = -1;
    int framesAtStart = -1;
    int framesInTheWait = -1;
    QTimer::singleShot(0, rig.Window.get(), [&] { framesAtStart = indicator->FramesShown(); });
    QTimer::singleShot(READ_TIMEOUT_MS * 3 / 4, rig.Window.get(), [&] {
        lookedAt = clock.elapsed();
        framesInTheWait = indicator->FramesShown();
    });
    clock.start();
    rig.Window->RefreshConnectionDetails();
    const qint64 took = clock.elapsed();

    QVERIFY2(took >= READ_TIMEOUT_MS, qPrintable(QString::number(took)));
    QVERIFY2(lookedAt >= 0 && lookedAt < READ_TIMEOUT_MS, qPrintable(QString::number(lookedAt)));
    // A frame every 40 ms: about 37 by then. Half of that leaves room for a loaded machine; a window that
    // does not paint while it waits shows none.
    const int advanced = framesInTheWait - framesAtStart;
    QVERIFY2(framesAtStart >= 0 && advanced >= 18,
             qPrintable(u"%1 frames in %2 ms"_s.arg(advanced).arg(lookedAt)));
    QVERIFY(indicator->isHidden());
    QCOMPARE(rig.Boxes.Errors, QStringList{});
}

void TestWindowWaits::clickDuringTheWaitIsHandledOnlyAfterIt() {
    TSilentBeaconRig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.Window.get()));
    Find<QComboBox>(*rig.Window, u"cbMode"_s)->setCurrentIndex(2); // schedules editable
    auto *enabled = FindSlot<QCheckBox>(*rig.Window, "cbEnabled", 1);
    QVERIFY(enabled->isEnabled() && enabled->isVisible());
    const bool before = enabled->isChecked();

    QElapsedTimer clock;
    qint64 clickedAt = -1;
    qint64 handledAt = -1;
    connect(enabled, &QCheckBox::toggled, rig.Window.get(), [&] { handledAt = clock.elapsed(); });
    QTimer::singleShot(READ_TIMEOUT_MS / 2, rig.Window.get(), [&] {
        clickedAt = clock.elapsed();
        QueueClick(*rig.Window, *enabled);
    });
    clock.start();
    rig.Window->RefreshConnectionDetails();

    QVERIFY2(clickedAt >= 0 && clickedAt < READ_TIMEOUT_MS, qPrintable(QString::number(clickedAt)));
    QVERIFY2(handledAt >= READ_TIMEOUT_MS,
             qPrintable(u"clicked at %1 ms, handled at %2 ms"_s.arg(clickedAt).arg(handledAt)));
    QCOMPARE(enabled->isChecked(), !before); // handled once, not lost
    QCOMPARE(rig.Boxes.Errors, QStringList{});
}

void TestWindowWaits::anOperationRefusesOthersAndDefersACloseUntilItEnds_data() {
    QTest::addColumn<TOperation>("first");
    QTest::addColumn<TOperation>("second");
    QTest::addColumn<bool>("close");
    const QList<TOperation> every{TOperation::Refresh,     TOperation::Apply,       TOperation::Detection,
                                  TOperation::OpenProfile, TOperation::SaveProfile, TOperation::Backups,
                                  TOperation::History};
    // The operations that handle events while they run: where a second click or a close can arrive.
    for (TOperation first : {TOperation::Refresh, TOperation::Apply, TOperation::Detection}) {
        for (TOperation second : every)
            QTest::addRow("%s, then %s", OperationName(first), OperationName(second))
                << first << second << false;
        QTest::addRow("%s, then the window closed", OperationName(first))
            << first << TOperation::Refresh << true;
    }
}

void TestWindowWaits::anOperationRefusesOthersAndDefersACloseUntilItEnds() {
    QFETCH(TOperation, first);
    QFETCH(TOperation, second);
    QFETCH(bool, close);

    // The first attempt of the refresh's configuration read, or of Apply's write (after the node and the
    // configuration it replaces were read), goes unanswered: the second click or the close is queued while
    // the link waits for it, and delivered in the pause after.
    TSimulatorThread beacon(StillBeacon({42, {}}, ExampleConfig()));
    beacon.SetConnectionScript(Script(first == TOperation::Refresh ? QStringList{u""_s, u"silent"_s}
                                                                   : QStringList{u""_s, u""_s, u"silent"_s}));
    TChooser chooser;
    const auto window = MakeWindow(
        {.Endpoint = beacon.Endpoint(), .Runner = QuickRunner(300, 20), .ChooseFile = chooser.Function()});
    window->ConfigToControls(EditorAlwaysOn());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    TOperationTrace trace(*window, beacon);

    const auto queueSecond = [&] {
        if (close)
            QueueClose(*window);
        else
            QueueClick(*window, ControlOf(*window, second));
    };
    QTimer whileWaiting;
    if (first == TOperation::Detection) {
        // Nothing to wait for: the busy indicator's switch handles the events queued behind the click.
        QueueClick(*window, ControlOf(*window, first));
        queueSecond();
    } else {
        const int silentRequest = first == TOperation::Refresh ? 2 : 3;
        whileWaiting.setInterval(1);
        connect(&whileWaiting, &QTimer::timeout, window.get(), [&] {
            if (beacon.RequestCount() < silentRequest)
                return;
            whileWaiting.stop();
            queueSecond();
        });
        whileWaiting.start();
        QueueClick(*window, ControlOf(*window, first));
    }
    QCoreApplication::processEvents(); // the first click, and within it the whole operation
    QTest::qWait(50);                  // anything the window would have put off until after it
    QVERIFY(beacon.WaitIdle());

    QString requests;
    QStringList expected{u"busy on after 0 requests"_s};
    switch (first) {
    case TOperation::Refresh:
        requests = u"14 28 28 32"_s; // node, the silent configuration read and its retry, information
        expected << u"busy off after 4 requests"_s;
        break;
    case TOperation::Apply:
        requests = u"14 28 29 29"_s; // what it replaces read and kept first
        expected << u"message Opération réussie"_s << u"busy off after 4 requests"_s;
        break;
    default:
        expected << u"busy off after 0 requests"_s;
        break;
    }
    if (close)
        expected << u"window closed"_s;
    QStringList commands;
    for (const QByteArray &request : beacon.Requests())
        commands << QString::fromLatin1(request.mid(1, 1).toHex());
    QCOMPARE(commands.join(u' '), requests);
    QCOMPARE(trace.Lines, expected);

    // The same editor given the same records, by no other way than the first operation's.
    const auto reference = MakeWindow();
    reference->ConfigToControls(EditorAlwaysOn());
    if (first == TOperation::Refresh)
        reference->ConfigToControls(ExampleConfig());
    QCOMPARE(EditorState(*window), EditorState(*reference));
    QVERIFY(Find<QWidget>(*window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(!window->OperationRunning());
    QCOMPARE(chooser.Requests.size(), 0);
    QCOMPARE(window->findChild<QDialog *>(), nullptr);
    QCOMPARE(window->isVisible(), !close);
}

QTEST_MAIN(TestWindowWaits)
#include "tst_window_waits.moc"
