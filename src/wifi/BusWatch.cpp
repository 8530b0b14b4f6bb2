/*
 * Turns D-Bus signals into a change counter that a waiting thread compares with its mark. The
 * slots run on the object's own thread, store a reason under the mutex, then raise the counter and
 * wake the waiters. Begin hands out the mark and WaitForChange takes it, so a signal that arrives
 * between the two calls still ends the wait.
 */
#include "wifi/BusWatch.h"

#include "wifi/NetworkManagerNames.h"

#include <chrono>

using namespace Qt::StringLiterals;

using namespace NetworkManagerNames;

namespace {

// One signal and the slot for it. The constructor and destructor walk the same table, so an entry
// added here is both connected and disconnected.
struct TSubscription {
    QString Interface;
    QString Name;
    const char *Slot;
};
const TSubscription Subscriptions[] = {
    {ActiveInterface, u"StateChanged"_s, SLOT(ActiveStateChanged(uint, uint, QDBusMessage))},
    {DeviceInterface, u"StateChanged"_s, SLOT(DeviceStateChanged(uint, uint, uint, QDBusMessage))},
    {PropertiesInterface, u"PropertiesChanged"_s, SLOT(PropertiesChanged(QDBusMessage))},
};

} // namespace

TBusWatch::TBusWatch(const QDBusConnection &bus, const QString &service) : FBus(bus), FService(service) {
    FThread.setObjectName(u"NetworkManager signals"_s);
    // Done before the subscriptions below, so that the slots are delivered on FThread and not on
    // the constructing thread.
    moveToThread(&FThread);
    FThread.start();
    // Every path: the object paths change with each join and after NetworkManager restarts. The match rules
    // name NetworkManager's well-known name, so they follow it to a new process.
    for (const TSubscription &subscription : Subscriptions)
        FBus.connect(FService, {}, subscription.Interface, subscription.Name, this, subscription.Slot);
}

TBusWatch::~TBusWatch() {
    for (const TSubscription &subscription : Subscriptions)
        FBus.disconnect(FService, {}, subscription.Interface, subscription.Name, this, subscription.Slot);
    // The subscriptions are gone by now. Waiting for the thread lets a slot still running finish
    // before the mutex and hashes are destroyed.
    FThread.quit();
    FThread.wait();
}

quint64 TBusWatch::Begin() {
    const std::lock_guard lock(FMutex);
    FActiveReasons.clear();
    FDeviceReasons.clear();
    return FChanges;
}

bool TBusWatch::WaitForChange(quint64 &mark, int milliseconds, const std::stop_token &stop) {
    std::unique_lock lock(FMutex);
    // With mark at 7 and the counter at 9 this returns at once and mark becomes 9, so two signals
    // cost one wake-up. A negative time counts as 0.
    FChanged.wait_for(lock, stop, std::chrono::milliseconds(std::max(0, milliseconds)),
                      [this, mark] { return FChanges != mark; });
    mark = FChanges;
    return !stop.stop_requested();
}

uint TBusWatch::ActiveReason(const QString &active) {
    const std::lock_guard lock(FMutex);
    // An unknown path gives 0, which means no reason, since zero reasons are never stored.
    return FActiveReasons.value(active);
}

uint TBusWatch::DeviceReason(const QString &device) {
    const std::lock_guard lock(FMutex);
    return FDeviceReasons.value(device);
}

void TBusWatch::WaitForReason(const QString &active, const QString &device, int milliseconds) {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                      [&] { return FActiveReasons.value(active) != 0 || FDeviceReasons.value(device) != 0; });
}

void TBusWatch::ActiveStateChanged(uint state, uint reason, const QDBusMessage &message) {
    {
        // The inner block frees the mutex before Changed locks it again. The reason is stored
        // before the counter moves, so a woken waiter finds it.
        const std::lock_guard lock(FMutex);
        if (state >= ActiveDeactivating && reason != 0)
            FActiveReasons.insert(message.path(), reason);
    }
    Changed();
}

void TBusWatch::DeviceStateChanged(uint newState, uint, uint reason, const QDBusMessage &message) {
    {
        const std::lock_guard lock(FMutex);
        // The first reason stays: failed with 7 and then disconnected with 39 leaves 7 until Begin
        // clears it.
        if ((newState == DeviceFailed || newState == DeviceDisconnected || newState == DeviceDeactivating) &&
            reason != 0 && !FDeviceReasons.contains(message.path()))
            FDeviceReasons.insert(message.path(), reason);
    }
    Changed();
}

void TBusWatch::PropertiesChanged(const QDBusMessage &) {
    Changed();
}

void TBusWatch::Changed() {
    {
        const std::lock_guard lock(FMutex);
        ++FChanges;
    }
    FChanged.notify_all();
}
