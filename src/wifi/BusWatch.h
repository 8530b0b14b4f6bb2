#pragma once

// NetworkManager's signals for the waits of the Wi-Fi layer, received on a thread of their own: the thread
// that waits never runs its event loop, so nothing queued for it (a deferred delete, another call) can run
// in the middle of a wait. A wait sleeps on a condition until a signal came, its deadline passed or its
// stop was asked for, then looks at NetworkManager again. The reasons NetworkManager gives with its state
// changes are kept: by the time a failed connection is looked at it may be gone, and the device may have
// moved on to another reason.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <stop_token>

class TBusWatch final : public QObject {
    Q_OBJECT
public:
    // Listens to NetworkManager (service) on bus from now on; the receiving thread starts here.
    TBusWatch(const QDBusConnection &bus, const QString &service);
    ~TBusWatch() override;
    TBusWatch(const TBusWatch &) = delete;
    TBusWatch &operator=(const TBusWatch &) = delete;

    // Forgets the reasons seen so far; returns the mark a wait starts from.
    quint64 Begin();
    // Sleeps until a signal came after mark (then moves mark on), milliseconds passed or stop was asked
    // for. False when stopped.
    bool WaitForChange(quint64 &mark, int milliseconds, const std::stop_token &stop);
    // NMActiveConnectionStateReason of the active connection's last change to deactivating or deactivated.
    uint ActiveReason(const QString &active);
    // NMDeviceStateReason of the device's first change to failed, disconnected or deactivating since Begin.
    uint DeviceReason(const QString &device);
    // Waits (at most milliseconds) until a reason for either is there.
    void WaitForReason(const QString &active, const QString &device, int milliseconds);

private slots:
    void ActiveStateChanged(uint state, uint reason, const QDBusMessage &message);
    void DeviceStateChanged(uint newState, uint oldState, uint reason, const QDBusMessage &message);
    void PropertiesChanged(const QDBusMessage &message);

private:
    void Changed();

    QDBusConnection FBus;
    QString FService;
    QThread FThread;
    std::mutex FMutex;
    std::condition_variable_any FChanged;
    quint64 FChanges = 0;
    QHash<QString, uint> FActiveReasons;
    QHash<QString, uint> FDeviceReasons;
};
