// The window while the beacon link waits for a silent beacon: it keeps painting and its busy indicator
// turns, while a click the operator makes meanwhile stays queued until the operation handles events
// (the pause after the failed attempt). The click is queued the way a platform queues real input, so
// that Qt's own filter of user input is what the test sees.

#include "AniIndicator.h"
#include "TestBeacon.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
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

} // namespace

class TestWindowWaits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void busyIndicatorTurnsDuringASilentWait();
    void clickDuringTheWaitIsHandledOnlyAfterIt();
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

QTEST_MAIN(TestWindowWaits)
#include "tst_window_waits.moc"
