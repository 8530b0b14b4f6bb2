#pragma once

// Catches the reasons NetworkManager gives with its state changes while a join is awaited: by the time a
// failed connection is looked at it may be gone, and the device may have moved on to another reason.

#include <QEventLoop>
#include <QObject>
#include <QPointer>

class TJoinWatch final : public QObject {
    Q_OBJECT
public:
    uint ActiveReason = 0; // NMActiveConnectionStateReason of the last change to deactivating or deactivated
    uint DeviceReason = 0; // NMDeviceStateReason of the last change to failed or disconnected
    // The wait in progress, ended at once by a change so the new state is looked at without delay.
    QPointer<QEventLoop> Wait;

public slots:
    void ActiveStateChanged(uint state, uint reason) {
        if (state >= 3 && reason != 0)
            ActiveReason = reason;
        if (Wait)
            Wait->quit();
    }
    void DeviceStateChanged(uint newState, uint, uint reason) {
        if ((newState == 120 || newState == 30 || newState == 110) && reason != 0 && DeviceReason == 0)
            DeviceReason = reason;
        if (Wait)
            Wait->quit();
    }
};
