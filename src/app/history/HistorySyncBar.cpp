#include "app/history/HistorySyncBar.h"

#include "app/lang/TsiLang.h"
#include "history/TeamSettings.h"
#include "history/TeamSync.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One sync at a time for the whole program, whichever dialog started it.
std::atomic<bool> SyncRunning{false};

} // namespace

THistorySyncBar::THistorySyncBar(QString historyFile, const TsiLang &lang, QWidget *parent)
    : QWidget(parent), FHistoryFile(std::move(historyFile)), FSettingsFile(DefaultTeamSettingsPath()),
      FLang(lang) {
    setObjectName(u"barTeamSync"_s);
    FButton = new QPushButton(Text(u"btnSyncHistory.Text"_s), this);
    FButton->setObjectName(u"btnSyncHistory"_s);
    FLine = new QLabel(this);
    FLine->setObjectName(u"LabelSyncResult"_s);
    // As many lines as the text needs, on the row the dialog gives it (ResultLine): a reason or what to do
    // is never cut. Hidden while there is nothing to tell.
    FLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FLine->setWordWrap(true);
    FLine->setMinimumWidth(0);
    FLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    FLine->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FButton);
    connect(FButton, &QPushButton::clicked, this, &THistorySyncBar::Synchronize);
}

QString THistorySyncBar::Text(const QString &key) const {
    return FLang.AddedText(SECTION_TEAM_HISTORY, key);
}

QString THistorySyncBar::ResultText() const {
    return FLine->text();
}

void THistorySyncBar::ShowResult(const QString &text, bool failed) {
    FLine->setText(text);
    FLine->setVisible(!text.isEmpty());
    FLine->setVisible(!text.isEmpty());
    FLine->setToolTip(text);
    FLine->setForegroundRole(failed ? QPalette::Highlight : QPalette::WindowText);
}

void THistorySyncBar::Synchronize() {
    if (FRunning)
        return;
    if (FOnBeaconNetwork && FOnBeaconNetwork()) {
        ShowResult(Text(u"IDS_TEAM_ON_BEACON_NETWORK"_s), true);
        return;
    }
    const TTeamSettings settings = ReadTeamSettings(FSettingsFile);
    if (settings.Server.isEmpty()) {
        ShowResult(Text(u"IDS_TEAM_NO_SERVER"_s), true);
        return;
    }
    QString why;
    const auto server = ParseTeamServerAddress(settings.Server, why);
    if (!server) {
        ShowResult(Text(u"IDS_TEAM_SYNC_FAILED"_s).arg(why), true);
        return;
    }
    if (SyncRunning.exchange(true)) {
        ShowResult(Text(u"IDS_TEAM_SYNC_ELSEWHERE"_s), true);
        return;
    }

    TSyncRequest request;
    request.HistoryPath = FHistoryFile;
    request.Server = *server;
    request.Origin = LocalOriginName(FSettingsFile);
    // No AskPassword: the window has no terminal, and a password typed into it would have to be kept.
    auto result = std::make_shared<TSyncResult>();
    QThread *worker = QThread::create([request, result] { *result = SyncHistory(request); });
    FRunning = true;
    FButton->setEnabled(false);
    ShowResult(Text(u"IDS_TEAM_SYNC_RUNNING"_s), false);
    // The thread outlives a dialog closed meanwhile; its result then goes nowhere.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, result] {
        FRunning = false;
        FButton->setEnabled(true);
        QString line;
        // Something the technician should look at is no ordinary outcome: marked as a failure is.
        bool toLookAt = false;
        if (result->Ok()) {
            QStringList parts{Text(u"IDS_TEAM_SYNC_DONE"_s)
                                  .arg(result->Counts.Sent)
                                  .arg(result->Counts.Received)
                                  .arg(result->Counts.AlreadyThere)};
            if (result->Counts.SetAside > 0)
                parts.append(FLang.AddedText(SECTION_HISTORY_LAYOUTS, u"IDS_TEAM_SYNC_SET_ASIDE"_s)
                                 .arg(result->Counts.SetAside));
            if (result->Counts.Conflicts > 0)
                parts.append(FLang.AddedText(SECTION_HISTORY_LAYOUTS, u"IDS_TEAM_SYNC_CONFLICTS"_s)
                                 .arg(result->Counts.Conflicts));
            toLookAt = parts.size() > 1;
            line = parts.join(u"; "_s);
        } else if (result->Failure == TSyncFailure::Password)
            line = Text(u"IDS_TEAM_PASSWORD"_s);
        else
            line = Text(u"IDS_TEAM_SYNC_FAILED"_s).arg(result->Error);
        // Said every time, and marked, as long as the address lets the server go unchecked.
        if (!result->Warning.isEmpty())
            line = FLang.AddedText(SECTION_TEAM_TRUST, u"IDS_TEAM_NOT_VERIFIED"_s).arg(line, result->SslMode);
        ShowResult(line, !result->Ok() || !result->Warning.isEmpty() || toLookAt);
        emit Finished(result->Ok());
    });
    connect(worker, &QThread::finished, [] { SyncRunning = false; });
    worker->start(QThread::LowPriority);
}
