#include "app/networks/BeaconNetworksDialog.h"

#include "app/MainForm.h"
#include "app/controls/FileChooser.h"
#include "app/controls/MessageBoxes.h"
#include "app/history/HistoryFeature.h"
#include "app/history/HistoryTexts.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworks.h"
#include "app/networks/NetworkListModel.h"
#include "app/networks/NetworkTexts.h"
#include "app/networks/PassphrasePrompt.h"
#include "app/networks/RoundOutcomes.h"
#include "app/networks/SignalBars.h"
#include "app/profiles/ProfilesAndBackups.h"
#include "link/BeaconText.h"
#include "profile/WholeFile.h"
#include "round/ProvisionLog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton *Button(const QString &name, const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel *Line(const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

TBeaconNetworksDialog::TBeaconNetworksDialog(TBeaconNetworks &feature, QWidget *parent)
    : QDialog(parent), FFeature(feature), FWorker(feature.Worker()), FPassphrases(feature.Passphrases()) {
    setObjectName(u"BeaconNetworksDialog"_s);
    setWindowTitle(Text(u"IDS_NET_TITLE"_s));
    setWindowModality(Qt::WindowModal);
    resize(640, 420);

    FModel = new TNetworkListModel(feature.Lang(), this);
    FPages = new QStackedWidget(this);
    FPages->addWidget(BuildListPage());
    FPages->addWidget(BuildRoundPage());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);

    connect(&FWorker, &TWifiWorker::Listed, this, &TBeaconNetworksDialog::ShowList);
    connect(&FWorker, &TWifiWorker::JoinEnded, this, &TBeaconNetworksDialog::JoinEnded);
    connect(&FWorker, &TWifiWorker::RoundStepped, this, &TBeaconNetworksDialog::RoundStepped);
    connect(&FWorker, &TWifiWorker::RoundRecorded, this, &TBeaconNetworksDialog::RoundRecorded);
    connect(&FWorker, &TWifiWorker::RoundEnded, this, &TBeaconNetworksDialog::RoundEnded);
    connect(&FWorker, &TWifiWorker::RoundHistoryProblem, this, [this](const THistoryReport &report) {
        FRoundSummary->setText(HistoryReportText(report, FFeature.Lang()));
    });

    FRefresh = new QTimer(this);
    FRefresh->setInterval(DefaultRefreshMs);
    connect(FRefresh, &QTimer::timeout, this, [this] { RequestList(false); });
    FRefresh->start();
    SetStatus(Text(u"IDS_NET_LOOKING"_s));
    RequestList(true);
    UpdateButtons();
    ApplyAccessibleNames(*this, feature.Lang(), SECTION_NETWORK_ACCESSIBLE_NAMES);
}

TBeaconNetworksDialog::~TBeaconNetworksDialog() {
    // Closed with the window while a round runs: it stops at its next safe point, and the window waits.
    if (FRoundRunning || FJoinRunning)
        FWorker.RequestStop();
}

QString TBeaconNetworksDialog::Text(const QString &key) const {
    return NetworkText(FFeature.Lang(), key);
}

QWidget *TBeaconNetworksDialog::BuildListPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *patternRow = new QHBoxLayout;
    FPatternLabel = new QLabel(Text(u"IDS_NET_PATTERN_LABEL"_s), page);
    FPattern = new QLineEdit(FFeature.Pattern(), page);
    FPattern->setObjectName(u"editNetworkPattern"_s);
    FPattern->setToolTip(Text(u"IDS_NET_PATTERN_HINT"_s));
    FPatternLabel->setBuddy(FPattern);
    patternRow->addWidget(FPatternLabel);
    patternRow->addWidget(FPattern, 1);
    layout->addLayout(patternRow);
    connect(FPattern, &QLineEdit::textChanged, this, [this](const QString &pattern) {
        FModel->SetPattern(pattern);
        FFeature.SavePattern(pattern);
        ReleaseStatus();
        ShowCount();
    });

    FUnavailable = Line(u"NetworksUnavailable"_s, page);
    FUnavailable->hide();
    layout->addWidget(FUnavailable);

    FList = new QTableView(page);
    FList->setObjectName(u"NetworkList"_s);
    FList->setModel(FModel);
    FList->setItemDelegateForColumn(TNetworkListModel::ColumnSignal, new TSignalBarsDelegate(FList));
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setShowGrid(false);
    FList->setWordWrap(false);
    FList->verticalHeader()->hide();
    FList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FList->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(FList, 1);
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateButtons();
        if (FList->hasFocus()) // the technician's own choice, not the list's refresh
            ReleaseStatus();
    });
    connect(FList, &QTableView::doubleClicked, this, [this] { JoinSelected(); });
    // A list whose names changed is shown anew: the selection follows the names, not the rows.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FSelectedBeforeReset = SelectedNetworks(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        QItemSelection selection;
        for (const TWifiNetwork &network : FSelectedBeforeReset) {
            if (const int row = FModel->RowOf(network); row >= 0)
                selection.select(FModel->index(row, 0),
                                 FModel->index(row, TNetworkListModel::ColumnCount - 1));
        }
        FList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        UpdateButtons();
    });

    FStatus = Line(u"NetworksStatus"_s, page);
    layout->addWidget(FStatus);

    auto *buttons = new QHBoxLayout;
    FJoin = Button(u"btnJoinNetwork"_s, Text(u"IDS_NET_JOIN"_s), page);
    FApplyAll = Button(u"btnApplyToAll"_s, Text(u"IDS_NET_APPLY_ALL"_s), page);
    FClose = Button(u"btnCloseNetworks"_s, Text(u"IDS_NET_CLOSE"_s), page);
    buttons->addWidget(FJoin);
    buttons->addWidget(FApplyAll);
    buttons->addStretch(1);
    buttons->addWidget(FClose);
    layout->addLayout(buttons);
    connect(FJoin, &QPushButton::clicked, this, [this] { JoinSelected(); });
    connect(FApplyAll, &QPushButton::clicked, this, [this] { ApplyToSelected(); });
    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget *TBeaconNetworksDialog::BuildRoundPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    FRoundTitle = new QLabel(page);
    FRoundTitle->setObjectName(u"RoundTitle"_s);
    QFont bold = FRoundTitle->font();
    bold.setBold(true);
    FRoundTitle->setFont(bold);
    layout->addWidget(FRoundTitle);
    FProgress = new QProgressBar(page);
    FProgress->setObjectName(u"RoundProgress"_s);
    FProgress->setFormat(u"%v / %m"_s);
    layout->addWidget(FProgress);
    FCurrent = Line(u"RoundCurrent"_s, page);
    layout->addWidget(FCurrent);
    FOutcomes = new TRoundOutcomes(FFeature.Lang(), page);
    layout->addWidget(FOutcomes, 1);
    FRoundSummary = Line(u"RoundSummary"_s, page);
    layout->addWidget(FRoundSummary);

    auto *buttons = new QHBoxLayout;
    FCancel = Button(u"btnCancelRound"_s, Text(u"IDS_NET_CANCEL"_s), page);
    FSaveCsv = Button(u"btnSaveOutcomes"_s, Text(u"IDS_NET_SAVE_CSV"_s), page);
    FBackToList = Button(u"btnBackToNetworks"_s, Text(u"IDS_NET_BACK_TO_LIST"_s), page);
    FRoundClose = Button(u"btnCloseRound"_s, Text(u"IDS_NET_CLOSE"_s), page);
    buttons->addWidget(FCancel);
    buttons->addWidget(FSaveCsv);
    buttons->addWidget(FBackToList);
    buttons->addStretch(1);
    buttons->addWidget(FRoundClose);
    layout->addLayout(buttons);
    connect(FCancel, &QPushButton::clicked, this, [this] { CancelRound(); });
    connect(FSaveCsv, &QPushButton::clicked, this, [this] { SaveCsv(); });
    connect(FBackToList, &QPushButton::clicked, this, [this] { BackToList(); });
    connect(FRoundClose, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

void TBeaconNetworksDialog::SetRefreshInterval(int milliseconds) {
    FRefresh->setInterval(milliseconds);
}

void TBeaconNetworksDialog::SetStatus(const QString &text) {
    FStatus->setText(text);
}

void TBeaconNetworksDialog::HoldStatus(const QString &text) {
    FStatusHeld = true;
    SetStatus(text);
}

void TBeaconNetworksDialog::ReleaseStatus() {
    FStatusHeld = false;
}

// The list.

void TBeaconNetworksDialog::RequestList(bool historyToo) {
    if (FListPending || FJoinRunning || FRoundRunning || FUnavailableShown)
        return;
    FListPending = true;
    historyToo = historyToo || std::exchange(FHistoryStale, false);
    QMetaObject::invokeMethod(
        &FWorker, [worker = &FWorker, historyToo] { worker->List(DefaultScanAgeMs, historyToo); });
}

void TBeaconNetworksDialog::ShowList(const QString &unavailable, const QList<TNetworkInRange> &networks,
                                     const QString &error, TListProblem problem) {
    FListPending = false;
    if (!unavailable.isEmpty()) {
        // Said in one line, and nothing offered that cannot be done.
        FUnavailableShown = true;
        FRefresh->stop();
        FUnavailable->setText(Text(u"IDS_NET_UNAVAILABLE"_s).arg(unavailable));
        FUnavailable->show();
        for (QWidget *widget : {static_cast<QWidget *>(FPatternLabel), static_cast<QWidget *>(FPattern),
                                static_cast<QWidget *>(FList), static_cast<QWidget *>(FStatus),
                                static_cast<QWidget *>(FJoin), static_cast<QWidget *>(FApplyAll)})
            widget->hide();
        emit ListShown();
        return;
    }
    if (problem == TListProblem::WifiOff) {
        FModel->SetNetworks({}, FPattern->text());
        if (!FJoinRunning && !FStatusHeld)
            SetStatus(RoundText(FFeature.Lang(), u"IDS_ROUND_LIST_WIFI_OFF"_s));
        UpdateButtons();
        emit ListShown();
        return;
    }
    if (!error.isEmpty()) {
        if (!FJoinRunning && !FStatusHeld)
            SetStatus(Text(u"IDS_NET_LIST_FAILED"_s).arg(error));
        emit ListShown();
        return;
    }
    FModel->SetNetworks(networks, FPattern->text());
    if (!FJoinRunning)
        ShowCount();
    UpdateButtons();
    emit ListShown();
}

void TBeaconNetworksDialog::ShowCount() {
    if (FJoinRunning || FStatusHeld)
        return;
    const int shown = FModel->rowCount();
    const QString pattern = FPattern->text();
    SetStatus(shown == 0   ? Text(u"IDS_NET_NONE_IN_RANGE"_s).arg(pattern)
              : shown == 1 ? Text(u"IDS_NET_ONE_IN_RANGE"_s).arg(pattern)
                           : Text(u"IDS_NET_IN_RANGE"_s).arg(shown).arg(pattern));
}

QStringList TBeaconNetworksDialog::ShownNetworks() const {
    QStringList names;
    for (int row = 0; row < FModel->rowCount(); ++row)
        names.append(FModel->Network(row).Network.Name);
    return names;
}

void TBeaconNetworksDialog::SelectNetworks(const QStringList &names) {
    QItemSelection selection;
    for (const QString &name : names) {
        for (const int row : FModel->RowsOf(name))
            selection.select(FModel->index(row, 0), FModel->index(row, TNetworkListModel::ColumnCount - 1));
    }
    FList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    UpdateButtons();
}

QList<TWifiNetwork> TBeaconNetworksDialog::SelectedNetworks() const {
    QList<TWifiNetwork> networks;
    // In the list's order: strongest first, as the client takes them.
    for (int row = 0; row < FModel->rowCount(); ++row) {
        if (FList->selectionModel()->isRowSelected(row, {}))
            networks.append(FModel->Network(row).Network);
    }
    return networks;
}

void TBeaconNetworksDialog::UpdateButtons() {
    const qsizetype selected = SelectedNetworks().size();
    const bool idle = !FJoinRunning && !FRoundRunning;
    FJoin->setEnabled(idle && selected == 1);
    FApplyAll->setEnabled(idle && selected >= 1);
    FPattern->setEnabled(idle);
    FClose->setEnabled(!FJoinRunning);
}

// Passphrases: the rule finds them; the technician is asked in a prompt of the dialog's.

TPassphraseRule::TAsk TBeaconNetworksDialog::AskWith(const QString &questionKey) {
    // The rule may ask once the keyring has answered, when the dialog may be gone: then nothing is asked.
    QPointer<TBeaconNetworksDialog> alive(this);
    return [alive, questionKey](const QStringList &networks, bool offerKeyring,
                                const TPassphraseRule::TAnswered &answered) {
        if (alive)
            alive->OpenPrompt(alive->Text(questionKey).arg(networks.join(u", "_s)), offerKeyring, answered);
    };
}

void TBeaconNetworksDialog::OpenPrompt(const QString &question, bool offerKeyring,
                                       const TPassphraseRule::TAnswered &answered) {
    auto *prompt = new TPassphrasePrompt(question, offerKeyring, FFeature.Lang(), this);
    connect(prompt, &TPassphrasePrompt::Answered, this, [answered](const QString &passphrase, bool remember) {
        answered(TPassphraseAnswer{passphrase, remember});
    });
    connect(prompt, &QDialog::finished, this, [answered](int result) {
        if (result != QDialog::Accepted) // an accepted prompt answers right after
            answered(std::nullopt);
    });
    prompt->open();
}

// Join.

void TBeaconNetworksDialog::JoinSelected() {
    const QList<TWifiNetwork> selected = SelectedNetworks();
    if (FJoinRunning || FRoundRunning)
        return;
    ReleaseStatus();
    if (selected.size() != 1) {
        SetStatus(Text(u"IDS_NET_SELECT_ONE"_s));
        return;
    }
    const TWifiNetwork network = selected.front();
    if (!network.Secured) {
        StartJoin(network, {}, false, false);
        return;
    }
    QPointer<TBeaconNetworksDialog> alive(this);
    FPassphrases.Find({network.Name}, AskWith(u"IDS_NET_PASSPHRASE_ONE"_s),
                      [alive, network](std::optional<TFoundPassphrases> found) {
                          if (alive && found)
                              alive->StartJoin(network, found->Passphrases.value(network.Name),
                                               found->Remember.contains(network.Name),
                                               found->FromKeyring.contains(network.Name));
                      });
}

void TBeaconNetworksDialog::StartJoin(const TWifiNetwork &network, const QString &passphrase, bool remember,
                                      bool fromKeyring) {
    if (FJoinRunning || FRoundRunning)
        return;
    // Nothing of the window's may talk to a beacon while the computer changes networks under it.
    if (!FFeature.Window().HoldOperations()) {
        SetStatus(Text(u"IDS_NET_BUSY"_s));
        return;
    }
    FJoinRunning = true;
    FPendingJoin = {network.Name, passphrase, remember, fromKeyring};
    SetStatus(Text(u"IDS_NET_JOINING"_s).arg(network.Name));
    UpdateButtons();
    const int timeoutMs = FFeature.Window().Options().Round.JoinTimeoutMs;
    QMetaObject::invokeMethod(
        &FWorker, [worker = &FWorker, network, passphrase, timeoutMs, stop = FWorker.NextRequest()] {
            worker->Join(network, passphrase, timeoutMs, stop);
        });
}

void TBeaconNetworksDialog::JoinEnded(const QString &network, const TJoinResult &result) {
    if (!FJoinRunning)
        return;
    FJoinRunning = false;
    FFeature.Window().ReleaseOperations();
    const TPendingJoin join = std::exchange(FPendingJoin, {});
    UpdateButtons();
    if (!result.Joined()) {
        if (result.Outcome == TJoinOutcome::PassphraseRefused) {
            if (join.FromKeyring)
                FPassphrases.Refused(network);
            else
                FPassphrases.ForgetForSession(network);
        }
        HoldStatus(Text(u"IDS_NET_JOIN_FAILED"_s).arg(network, JoinFailureText(result, FFeature.Lang())));
        emit JoinFinished(false);
        return;
    }
    FFeature.NoteJoined(network);
    FHistoryStale = true; // the window's refresh of this beacon records a visit
    if (!join.Passphrase.isEmpty())
        FPassphrases.KeepForSession(network, join.Passphrase);
    SetStatus(Text(u"IDS_NET_JOINED"_s).arg(network));
    if (!join.Remember) {
        FinishJoin(false);
        return;
    }
    QPointer<TBeaconNetworksDialog> alive(this);
    const auto kept = [alive](const QString &error) {
        if (!alive)
            return;
        if (!error.isEmpty())
            alive->SetStatus(alive->Text(u"IDS_NET_KEYRING_FAILED"_s).arg(error));
        alive->FinishJoin(!error.isEmpty()); // open, so the technician reads why
    };
    if (!FPassphrases.KeepInKeyring(network, join.Passphrase, kept))
        FinishJoin(false);
}

void TBeaconNetworksDialog::FinishJoin(bool stayOpen) {
    // The beacon's details in the window: its detection as the picture's click runs it, then a refresh.
    TfrmMain *window = &FFeature.Window();
    QTimer::singleShot(0, window, [window] {
        window->RunOperation([window] {
            window->imgConnectionClick(window);
            if (window->ApAvailable())
                window->RefreshConnectionDetails();
        });
    });
    emit JoinFinished(true);
    if (!stayOpen)
        accept();
}

// Apply to all.

void TBeaconNetworksDialog::ApplyToSelected() {
    if (FJoinRunning || FRoundRunning)
        return;
    ReleaseStatus();
    const QList<TWifiNetwork> networks = SelectedNetworks();
    if (networks.isEmpty()) {
        SetStatus(Text(u"IDS_NET_SELECT_SOME"_s));
        return;
    }
    TBeaconConfig config{};
    bool valid = false;
    RunGuarded([&] { valid = FFeature.Window().ControlsToConfig(config); });
    if (!valid) {
        // As Apply says it, in every language.
        ShowMessage(u"Configuration invalide"_s);
        return;
    }
    // Which configuration goes to how many beacons, said before anything is written.
    const std::optional<QString> profile = FFeature.Window().Profiles().ProfileHeld(config);
    const QString question =
        profile
            ? RoundText(FFeature.Lang(), u"IDS_ROUND_CONFIRM_PROFILE"_s).arg(*profile).arg(networks.size())
            : RoundText(FFeature.Lang(), u"IDS_ROUND_CONFIRM_EDITOR"_s).arg(networks.size());
    auto *confirm = new QMessageBox(QMessageBox::Question, Text(u"IDS_NET_CONFIRM_TITLE"_s), question,
                                    QMessageBox::NoButton, this);
    confirm->setObjectName(u"ConfirmApplyToAll"_s);
    QPushButton *yes = confirm->addButton(Text(u"IDS_NET_YES"_s), QMessageBox::AcceptRole);
    yes->setObjectName(u"btnConfirmApplyToAll"_s);
    confirm->addButton(Text(u"IDS_NET_CANCEL"_s), QMessageBox::RejectRole);
    confirm->setDefaultButton(yes);
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setWindowModality(Qt::WindowModal);
    connect(confirm, &QMessageBox::buttonClicked, this,
            [this, yes, config, networks, profile](QAbstractButton *button) {
                if (button != yes)
                    return;
                FRoundProfileName = profile.value_or(QString());
                // Those still without a passphrase are asked once for all, as a fleet's networks usually
                // share one.
                QStringList secured;
                for (const TWifiNetwork &network : networks) {
                    if (network.Secured)
                        secured.append(network.Name);
                }
                QPointer<TBeaconNetworksDialog> alive(this);
                FPassphrases.Find(secured, AskWith(u"IDS_NET_PASSPHRASE_MANY"_s),
                                  [alive, config, networks](std::optional<TFoundPassphrases> found) {
                                      if (alive && found)
                                          alive->StartRound(config, networks, *found);
                                  });
            });
    confirm->open();
}

void TBeaconNetworksDialog::StartRound(const TBeaconConfig &config, const QList<TWifiNetwork> &networks,
                                       const TFoundPassphrases &passphrases) {
    if (FJoinRunning || FRoundRunning)
        return;
    TfrmMain &window = FFeature.Window();
    if (!window.HoldOperations()) {
        SetStatus(Text(u"IDS_NET_BUSY"_s));
        return;
    }
    TRoundRequest request;
    request.Profile = config;
    request.ProfileName = FRoundProfileName;
    request.Networks = networks;
    request.Passphrases = passphrases.Passphrases;
    request.Beacon = window.BeaconEndpoint();
    // The window's own wait hook paints the window: on the worker's thread there is none to paint.
    request.Runner = window.RunnerSettings();
    request.Runner.WaitHook = nullptr;
    request.Options = window.Options().Round;
    request.LogPath = FFeature.ProvisioningLog();
    request.BackupRoot = window.Profiles().BackupFolder();
    request.HistoryFile = window.History().File();
    request.Stop = FWorker.NextRequest();
    // Posted to the feature, which outlives every round; the dialog may be gone by then (the round is
    // then stopping, and its wait ends with its stop).
    QPointer<TBeaconNetworksDialog> alive(this);
    TBeaconNetworks *feature = &FFeature;
    request.AskAgain = [alive, feature](const TWifiNetwork &network,
                                        std::shared_ptr<TPassphraseQuestion> question) {
        QMetaObject::invokeMethod(feature, [alive, network, question] {
            if (alive)
                alive->AskAgainInRound(network, question);
            else
                question->Answer(std::nullopt);
        });
    };

    FRoundRunning = true;
    FRoundSize = int(networks.size());
    FRoundPassphrases = passphrases.Passphrases;
    FRoundRemember = passphrases.Remember;
    for (auto passphrase = FRoundPassphrases.cbegin(); passphrase != FRoundPassphrases.cend(); ++passphrase)
        FPassphrases.KeepForSession(passphrase.key(), passphrase.value());
    FRoundTitle->setText(Text(u"IDS_NET_ROUND_TITLE"_s).arg(FRoundSize));
    FProgress->setRange(0, FRoundSize);
    FProgress->setValue(0);
    FCurrent->clear();
    FRoundSummary->clear();
    FOutcomes->Clear();
    FCancel->show();
    FCancel->setEnabled(true);
    FSaveCsv->hide();
    FBackToList->hide();
    FRoundClose->hide();
    FPages->setCurrentIndex(1);
    UpdateButtons();
    QMetaObject::invokeMethod(&FWorker, [worker = &FWorker, request] { worker->RunRound(request); });
}

void TBeaconNetworksDialog::RoundStepped(int index, const QString &network, TRoundStep step, quint16 node) {
    if (!FRoundRunning || !FCancel->isEnabled())
        return; // stopping: the line says so until the end
    if (step == TRoundStep::GoingBack) {
        FCurrent->setText(Text(u"IDS_NET_STEP_GOING_BACK"_s));
        return;
    }
    static const QHash<TRoundStep, QString> keys{{TRoundStep::Joining, u"IDS_NET_STEP_JOINING"_s},
                                                 {TRoundStep::Waiting, u"IDS_NET_STEP_WAITING"_s},
                                                 {TRoundStep::Reading, u"IDS_NET_STEP_READING"_s},
                                                 {TRoundStep::Writing, u"IDS_NET_STEP_WRITING"_s},
                                                 {TRoundStep::Checking, u"IDS_NET_STEP_CHECKING"_s}};
    const bool onBeacon = step != TRoundStep::Joining && step != TRoundStep::Waiting;
    const QString what =
        onBeacon ? Text(keys.value(step)).arg(NodeAddressText(node)) : Text(keys.value(step));
    FCurrent->setText(Text(u"IDS_NET_ROUND_CURRENT"_s).arg(index + 1).arg(FRoundSize).arg(network, what));
}

void TBeaconNetworksDialog::AskAgainInRound(const TWifiNetwork &network,
                                            const std::shared_ptr<TPassphraseQuestion> &question) {
    // Cancelled: that network keeps its refusal, and the round goes on.
    OpenPrompt(RoundText(FFeature.Lang(), u"IDS_ROUND_PASSPHRASE_AGAIN"_s).arg(network.Name), false,
               [this, question, name = network.Name](std::optional<TPassphraseAnswer> answer) {
                   question->Answer(answer ? std::optional<QString>(answer->Passphrase) : std::nullopt);
                   if (!answer)
                       return;
                   FRoundPassphrases.insert(name, answer->Passphrase);
                   FPassphrases.KeepForSession(name, answer->Passphrase);
               });
}

void TBeaconNetworksDialog::RoundRecorded(const TBeaconRecord &record) {
    FHistoryStale = true;
    FOutcomes->Add(record);
    FProgress->setValue(int(FOutcomes->Records().size()));
}

void TBeaconNetworksDialog::RoundEnded(const TNetworkRoundSummary &summary, TRoundRefusal refusal,
                                       const QString &detail) {
    if (!FRoundRunning)
        return;
    FRoundRunning = false;
    FFeature.Window().ReleaseOperations();
    if (refusal != TRoundRefusal::None) {
        // Nothing was joined or written: back to the list, with why.
        const QString log = QDir::toNativeSeparators(FFeature.ProvisioningLog());
        const QString why =
            refusal == TRoundRefusal::LogUnwritable ? Text(u"IDS_NET_LOG_FAILED"_s).arg(log, detail)
            : refusal == TRoundRefusal::LogWithoutNetwork
                ? Text(u"IDS_NET_LOG_WITHOUT_NETWORK"_s).arg(log)
                : Text(u"IDS_NET_BACKUPS_FAILED"_s)
                      .arg(QDir::toNativeSeparators(FFeature.Window().Profiles().BackupFolder()));
        BackToList();
        HoldStatus(why);
        emit RoundFinished();
        return;
    }
    FFeature.NoteBackOnOwnNetwork();
    QStringList lines{Text(summary.Stopped ? u"IDS_NET_ROUND_STOPPED"_s : u"IDS_NET_ROUND_DONE"_s)
                          .arg(summary.Configured)
                          .arg(summary.AlreadyConfigured)
                          .arg(summary.Failed)};
    if (summary.RecordLost)
        lines.append(
            Text(u"IDS_NET_RECORD_LOST"_s).arg(QDir::toNativeSeparators(FFeature.ProvisioningLog()), detail));
    if (summary.WifiOff)
        lines.append(RoundText(FFeature.Lang(), u"IDS_ROUND_ENDED_WIFI_OFF"_s));
    if (!summary.BackProblem.isEmpty())
        lines.append(Text(u"IDS_NET_BACK_FAILED"_s).arg(summary.BackProblem));
    FRoundSummary->setText(lines.join(u'\n'));
    FCurrent->clear();
    FCancel->hide();
    FSaveCsv->show();
    FSaveCsv->setEnabled(!FOutcomes->Records().isEmpty());
    FBackToList->show();
    FRoundClose->show();
    KeepRememberedPassphrases();
    UpdateButtons();
    emit RoundFinished();
}

void TBeaconNetworksDialog::KeepRememberedPassphrases() {
    const QStringList remember = std::exchange(FRoundRemember, {});
    const QHash<QString, QString> passphrases = std::exchange(FRoundPassphrases, {});
    // Only a passphrase the network took goes to the keyring.
    for (const TBeaconRecord &record : FOutcomes->Records()) {
        if (record.Join == TJoinOutcome::PassphraseRefused) {
            FPassphrases.Refused(record.Network);
            continue;
        }
        if (!remember.contains(record.Network))
            continue;
        QPointer<QLabel> summary(FRoundSummary);
        FPassphrases.KeepInKeyring(
            record.Network, passphrases.value(record.Network), [this, summary](const QString &error) {
                // The summary is the dialog's own: while it lives, so does the dialog.
                if (summary && !error.isEmpty())
                    summary->setText(summary->text() + u'\n' + Text(u"IDS_NET_KEYRING_FAILED"_s).arg(error));
            });
    }
}

void TBeaconNetworksDialog::CancelRound() {
    if (!FRoundRunning)
        return;
    FWorker.RequestStop();
    FCancel->setEnabled(false);
    FCurrent->setText(Text(u"IDS_NET_STOPPING"_s));
}

void TBeaconNetworksDialog::SaveCsv() {
    TfrmMain &window = FFeature.Window();
    TFileRequest request{TFilePurpose::SaveReport, Text(u"IDS_NET_SAVE_TITLE"_s),
                         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                         Text(u"IDS_NET_CSV_NAME"_s), Text(u"IDS_NET_CSV_FILTER"_s)};
    const QString path = window.Options().ChooseFile ? window.Options().ChooseFile(this, request)
                                                     : ChooseFileWithDialog(this, request);
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    const QString error = ReplaceFileWhole(path, FOutcomes->Csv());
    FRoundSummary->setText(error.isEmpty() ? Text(u"IDS_NET_SAVED"_s).arg(shown)
                                           : Text(u"IDS_NET_NOT_SAVED"_s).arg(shown, error));
}

void TBeaconNetworksDialog::BackToList() {
    FPages->setCurrentIndex(0);
    ShowCount();
    RequestList(true);
}

void TBeaconNetworksDialog::reject() {
    if (FRoundRunning) {
        CancelRound();
        return;
    }
    if (FJoinRunning)
        return;
    QDialog::reject();
}
