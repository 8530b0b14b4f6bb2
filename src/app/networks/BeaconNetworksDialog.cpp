#include "app/networks/BeaconNetworksDialog.h"

#include "app/controls/FileChooser.h"
#include "app/controls/MessageBoxes.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworks.h"
#include "app/networks/NetworkTexts.h"
#include "app/networks/PassphrasePrompt.h"
#include "app/networks/RoundOutcomes.h"
#include "app/services/WindowServices.h"
#include "app/texts/HistoryTexts.h"
#include "profile/WholeFile.h"
#include "round/ProvisionLog.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

TBeaconNetworksDialog::TBeaconNetworksDialog(TBeaconNetworks &feature, QWidget *parent)
    : QDialog(parent), FFeature(feature), FWorker(feature.Worker()), FPassphrases(feature.Passphrases()) {
    setObjectName(u"BeaconNetworksDialog"_s);
    setWindowTitle(Text(u"IDS_NET_TITLE"_s));
    setWindowModality(Qt::WindowModal);
    resize(640, 420);

    FPages = new QStackedWidget(this);
    FListPage = new TNetworkListPage(FWorker, feature.Lang(), feature.Pattern(), this);
    FPages->addWidget(FListPage);
    FRoundPage = new TNetworkRoundPage(feature.Lang(), this);
    FPages->addWidget(FRoundPage);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);

    connect(FListPage, &TNetworkListPage::ListShown, this, &TBeaconNetworksDialog::ListShown);
    connect(FListPage, &TNetworkListPage::PatternChanged, this,
            [this](const QString &pattern) { FFeature.SavePattern(pattern); });
    connect(FListPage, &TNetworkListPage::JoinAsked, this, &TBeaconNetworksDialog::JoinSelected);
    connect(FListPage, &TNetworkListPage::ApplyAsked, this, &TBeaconNetworksDialog::ApplyToSelected);
    connect(FListPage, &TNetworkListPage::CloseAsked, this, &QDialog::reject);
    connect(FRoundPage, &TNetworkRoundPage::CancelAsked, this, &TBeaconNetworksDialog::CancelRound);
    connect(FRoundPage, &TNetworkRoundPage::SaveCsvAsked, this, &TBeaconNetworksDialog::SaveCsv);
    connect(FRoundPage, &TNetworkRoundPage::BackAsked, this, &TBeaconNetworksDialog::BackToList);
    connect(FRoundPage, &TNetworkRoundPage::CloseAsked, this, &QDialog::reject);

    connect(&FWorker, &TWifiWorker::JoinEnded, this, &TBeaconNetworksDialog::JoinEnded);
    connect(&FWorker, &TWifiWorker::RoundStepped, this, &TBeaconNetworksDialog::RoundStepped);
    connect(&FWorker, &TWifiWorker::RoundRecorded, this, &TBeaconNetworksDialog::RoundRecorded);
    connect(&FWorker, &TWifiWorker::RoundEnded, this, &TBeaconNetworksDialog::RoundEnded);
    connect(&FWorker, &TWifiWorker::RoundHistoryProblem, this, [this](const THistoryReport &report) {
        FRoundPage->SetSummary(HistoryReportText(report, FFeature.Lang()));
    });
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

void TBeaconNetworksDialog::ShowRunning() {
    FListPage->SetRunning(FJoinRunning, FRoundRunning);
    FListPage->UpdateButtons();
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
    const QList<TWifiNetwork> selected = FListPage->SelectedNetworks();
    if (FJoinRunning || FRoundRunning)
        return;
    FListPage->ReleaseStatus();
    if (selected.size() != 1) {
        FListPage->SetStatus(Text(u"IDS_NET_SELECT_ONE"_s));
        return;
    }
    const TWifiNetwork network = selected.front();
    if (!network.Secured) {
        StartJoin(network, {}, false);
        return;
    }
    QPointer<TBeaconNetworksDialog> alive(this);
    FPassphrases.Find({network.Name}, AskWith(u"IDS_NET_PASSPHRASE_ONE"_s),
                      [alive, network](std::optional<TFoundPassphrases> found) {
                          if (alive && found)
                              alive->StartJoin(network, found->Passphrases.value(network.Name),
                                               found->Remember.contains(network.Name));
                      });
}

void TBeaconNetworksDialog::StartJoin(const TWifiNetwork &network, const QString &passphrase, bool remember) {
    if (FJoinRunning || FRoundRunning)
        return;
    // Nothing of the window's may talk to a beacon while the computer changes networks under it.
    if (!FFeature.Window().HoldOperations()) {
        FListPage->SetStatus(Text(u"IDS_NET_BUSY"_s));
        return;
    }
    FJoinRunning = true;
    FPendingJoin = {network.Name, passphrase, remember};
    FListPage->SetStatus(Text(u"IDS_NET_JOINING"_s).arg(network.Name));
    ShowRunning();
    const int timeoutMs = FFeature.Options().Round.JoinTimeoutMs;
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
    ShowRunning();
    if (!result.Joined()) {
        if (result.Outcome == TJoinOutcome::PassphraseRefused)
            FPassphrases.Refused(network);
        FListPage->HoldStatus(
            Text(u"IDS_NET_JOIN_FAILED"_s).arg(network, JoinFailureText(result, FFeature.Lang())));
        emit JoinFinished(false);
        return;
    }
    FFeature.NoteJoined(network);
    FListPage->NoteHistoryChanged(); // the window's refresh of this beacon records a visit
    if (!join.Passphrase.isEmpty())
        FPassphrases.KeepForSession(network, join.Passphrase);
    FListPage->SetStatus(Text(u"IDS_NET_JOINED"_s).arg(network));
    if (!join.Remember) {
        FinishJoin(false);
        return;
    }
    QPointer<TBeaconNetworksDialog> alive(this);
    const auto kept = [alive](const QString &error) {
        if (!alive)
            return;
        if (!error.isEmpty())
            alive->FListPage->SetStatus(alive->Text(u"IDS_NET_KEYRING_FAILED"_s).arg(error));
        alive->FinishJoin(!error.isEmpty()); // open, so the technician reads why
    };
    if (!FPassphrases.KeepInKeyring(network, join.Passphrase, kept))
        FinishJoin(false);
}

void TBeaconNetworksDialog::FinishJoin(bool stayOpen) {
    // The beacon's details in the window: its detection as the picture's click runs it, then a refresh.
    TWindowServices *window = &FFeature.Window();
    QTimer::singleShot(0, &window->Window(), [window] { window->FindAndRefreshBeacon(); });
    emit JoinFinished(true);
    if (!stayOpen)
        accept();
}

// Apply to all.

void TBeaconNetworksDialog::ApplyToSelected() {
    if (FJoinRunning || FRoundRunning)
        return;
    FListPage->ReleaseStatus();
    const QList<TWifiNetwork> networks = FListPage->SelectedNetworks();
    if (networks.isEmpty()) {
        FListPage->SetStatus(Text(u"IDS_NET_SELECT_SOME"_s));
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
    const std::optional<QString> profile = FFeature.ProfileHeld(config);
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
    TWindowServices &window = FFeature.Window();
    if (!window.HoldOperations()) {
        FListPage->SetStatus(Text(u"IDS_NET_BUSY"_s));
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
    request.Options = FFeature.Options().Round;
    request.LogPath = FFeature.ProvisioningLog();
    request.BackupRoot = FFeature.BackupFolder();
    request.HistoryFile = FFeature.HistoryFile();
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
    FRoundPassphrases = passphrases.Passphrases;
    FRoundRemember = passphrases.Remember;
    for (auto passphrase = FRoundPassphrases.cbegin(); passphrase != FRoundPassphrases.cend(); ++passphrase)
        FPassphrases.KeepForSession(passphrase.key(), passphrase.value());
    FRoundPage->Begin(int(networks.size()));
    FPages->setCurrentIndex(1);
    ShowRunning();
    QMetaObject::invokeMethod(&FWorker, [worker = &FWorker, request] { worker->RunRound(request); });
}

void TBeaconNetworksDialog::RoundStepped(int index, const QString &network, TRoundStep step, quint16 node) {
    if (FRoundRunning)
        FRoundPage->ShowStep(index, network, step, node);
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
    FListPage->NoteHistoryChanged();
    FRoundPage->Add(record);
}

void TBeaconNetworksDialog::RoundEnded(const TNetworkRoundSummary &summary, TRoundRefusal refusal,
                                       const QString &detail) {
    if (!FRoundRunning)
        return;
    FRoundRunning = false;
    FListPage->SetRunning(FJoinRunning, FRoundRunning);
    FFeature.Window().ReleaseOperations();
    const QString log = QDir::toNativeSeparators(FFeature.ProvisioningLog());
    if (refusal != TRoundRefusal::None) {
        // Nothing was joined or written: back to the list, with why.
        const QString why =
            refusal == TRoundRefusal::LogUnwritable ? Text(u"IDS_NET_LOG_FAILED"_s).arg(log, detail)
            : refusal == TRoundRefusal::LogWithoutNetwork
                ? Text(u"IDS_NET_LOG_WITHOUT_NETWORK"_s).arg(log)
                : Text(u"IDS_NET_BACKUPS_FAILED"_s).arg(QDir::toNativeSeparators(FFeature.BackupFolder()));
        BackToList();
        FListPage->HoldStatus(why);
        emit RoundFinished();
        return;
    }
    FFeature.NoteBackOnOwnNetwork();
    FRoundPage->Finish(summary, log, detail);
    KeepRememberedPassphrases();
    FListPage->UpdateButtons();
    emit RoundFinished();
}

void TBeaconNetworksDialog::KeepRememberedPassphrases() {
    const QStringList remember = std::exchange(FRoundRemember, {});
    const QHash<QString, QString> passphrases = std::exchange(FRoundPassphrases, {});
    // Only a passphrase the network took goes to the keyring.
    for (const TBeaconRecord &record : FRoundPage->Outcomes()->Records()) {
        if (record.Join == TJoinOutcome::PassphraseRefused) {
            FPassphrases.Refused(record.Network);
            continue;
        }
        if (!remember.contains(record.Network))
            continue;
        // The page is the dialog's own: while it lives, so does the dialog.
        QPointer<TNetworkRoundPage> page(FRoundPage);
        FPassphrases.KeepInKeyring(record.Network, passphrases.value(record.Network),
                                   [page](const QString &error) {
                                       if (page && !error.isEmpty())
                                           page->ShowKeyringFailed(error);
                                   });
    }
}

void TBeaconNetworksDialog::CancelRound() {
    if (!FRoundRunning)
        return;
    FWorker.RequestStop();
    FRoundPage->ShowStopping();
}

void TBeaconNetworksDialog::SaveCsv() {
    TFileRequest request{TFilePurpose::SaveReport, Text(u"IDS_NET_SAVE_TITLE"_s),
                         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                         Text(u"IDS_NET_CSV_NAME"_s), Text(u"IDS_NET_CSV_FILTER"_s)};
    const QString path = FFeature.Window().ChooseFile(this, request);
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    const QString error = ReplaceFileWhole(path, FRoundPage->Outcomes()->Csv());
    FRoundPage->SetSummary(error.isEmpty() ? Text(u"IDS_NET_SAVED"_s).arg(shown)
                                           : Text(u"IDS_NET_NOT_SAVED"_s).arg(shown, error));
}

void TBeaconNetworksDialog::BackToList() {
    FPages->setCurrentIndex(0);
    FListPage->ShowCount();
    FListPage->RequestList(true);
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
