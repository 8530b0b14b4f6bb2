#pragma once

// What the window's features may ask of the window: its operations gate, the bottom bar's status line, the
// editor's configuration in and out, the beacon it talks to, the computer's clock, the file dialogs, the
// language, and what a refresh read as it reads it. The features hold this, never the window itself, so a
// feature can be understood (and built) without the window's form.

#include "app/controls/FileChooser.h"
#include "app/services/RefreshReading.h"
#include "link/ZyCommUnit.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TStatusLine;
class TsiLang;
struct TConfigInput;

// What the window tells of its closing, for a feature that must end its work first.
class TWindowEvents : public QObject {
    Q_OBJECT

signals:
    // The window was asked to close while its operations are held; the holder ends its work soon.
    void CloseWhileHeldRequested();
    // The window closes now (it will not wait for anything more).
    void Closed();
};

class TWindowServices {
public:
    // The window as a widget: the parent of the features' buttons and dialogs.
    virtual QWidget &Window() = 0;
    // The window's language and its translation table.
    virtual TsiLang &Lang() = 0;
    // The bottom bar's status line, where the features tell the technician what they did.
    virtual TStatusLine &StatusLine() = 0;
    virtual TWindowEvents &Events() = 0;

    // Every operation the window's controls start (the beacon's exchanges, the picture, the profile, backup
    // and history buttons, loading a visit, a network joined) goes through RunOperation, one at a time.
    virtual void RunOperation(const std::function<void()> &operation) = 0;
    // An operation that runs elsewhere (the round of networks on its worker thread) holds the window's
    // operations: none starts until it releases them, and a close waits for that. False when one runs now.
    virtual bool HoldOperations() = 0;
    virtual void ReleaseOperations() = 0;
    virtual bool OperationsHeld() const = 0;

    // The editor's configuration as Apply would write it; false when Apply would refuse it.
    virtual bool ControlsToConfig(TBeaconConfig &Config) = 0;
    // Shows a configuration from outside the beacon (a profile, a backup, a recorded visit) once the
    // profile's checks have passed it; otherwise shows refusal and why (the input's error, or what the
    // checks found) in an error box and leaves the editor as it was. Returns the record as the editor
    // keeps it, or nothing when refused.
    virtual std::optional<TBeaconConfig> ShowCheckedConfig(const TConfigInput &input,
                                                           const QString &refusal) = 0;
    // The editor now holds a configuration opened or loaded and not written yet; replacedNotice is what the
    // bottom bar says when a refresh shows the beacon's in its place. A written Apply forgets it.
    virtual void SetUnappliedConfig(const QString &replacedNotice) = 0;

    // The node of the last successful node read: the history opens on it, Save names the profile after it
    // and Backups opens its folder.
    virtual std::optional<quint16> LastNode() const = 0;
    // The beacon endpoint every exchange uses, and the runner settings (with the window's wait hook).
    virtual const TServerInfo &BeaconEndpoint() const = 0;
    virtual const TRunnerSettings &RunnerSettings() const = 0;
    // Looks for the beacon as the connection picture's click does, and refreshes its details when found:
    // after the computer joined a beacon's network.
    virtual void FindAndRefreshBeacon() = 0;
    // Whether one of the computer's addresses is on the beacon's network now (the detection's rule, looked
    // at anew, the window left as it is): the history's sync waits for another network.
    virtual bool OnBeaconNetwork() = 0;
    // The computer's clock the window uses (UTC).
    virtual QDateTime ComputerClock() const = 0;
    // The window's file dialogs (the system's, unless the window was given others).
    virtual QString ChooseFile(QWidget *parent, const TFileRequest &request) = 0;

    // Announces every refresh's readings to listener from now on, after the listeners subscribed before.
    virtual void SubscribeToReadings(TReadingListener &listener) = 0;

protected:
    ~TWindowServices() = default;
};
