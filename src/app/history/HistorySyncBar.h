#pragma once

// The history dialog's link to the team: "Synchroniser" ("Synchronize") brings the laptop's history and
// the team server up to date with each other in the background, and one line says how it went. Never on
// a beacon's own network (the laptop is offline there and the beacon's Wi-Fi is no way out), and never
// two at once. The server is the one `zybeacon sync --server` remembered; a password comes from libpq's
// own means (~/.pgpass, a service file): the window asks for none.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TsiLang;

class THistorySyncBar : public QWidget {
    Q_OBJECT

public:
    THistorySyncBar(QString historyFile, const TsiLang &lang, QWidget *parent = nullptr);

    // Whether the computer is on a beacon's network now, as the access point detection decides it.
    void SetBeaconNetworkCheck(std::function<bool()> onBeaconNetwork) {
        FOnBeaconNetwork = std::move(onBeaconNetwork);
    }
    void SetSettingsFile(const QString &path) { FSettingsFile = path; }

    // What the button does.
    void Synchronize();
    bool Running() const { return FRunning; }
    QString ResultText() const;
    // The line that tells the sync's result: the dialog gives it a row of its own, the whole width of the
    // dialog, beside no button.
    QLabel &ResultLine() const { return *FLine; }

signals:
    // A sync has ended; the visits it received are in the history.
    void Finished(bool succeeded);

private:
    QString Text(const QString &key) const;
    void ShowResult(const QString &text, bool failed);

    QString FHistoryFile;
    QString FSettingsFile;
    const TsiLang &FLang;
    std::function<bool()> FOnBeaconNetwork;
    bool FRunning = false;
    QPushButton *FButton = nullptr;
    QLabel *FLine = nullptr;
};

// The texts of the team's section of the translation table.
inline constexpr QStringView SECTION_TEAM_HISTORY = u"TeamHistory";
// What a sync set aside or found in conflict.
inline constexpr QStringView SECTION_HISTORY_LAYOUTS = u"HistoryLayouts";
// The team server's trust: a server the address lets go unverified.
inline constexpr QStringView SECTION_TEAM_TRUST = u"TeamTrust";
