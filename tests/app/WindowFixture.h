#pragma once

// Building the window for tests: never on the real network. Unless a test says otherwise the beacon
// endpoint is a loopback port on which nothing listens, and the local addresses are given, not read.
// Nor in the user's folders: the automatic backups of a refresh go to a temporary folder of the test.

#include "app/MainForm.h"
#include "app/controls/MessageBoxes.h"
#include "app/networks/BeaconNetworks.h"
#include "app/networks/BeaconNetworksDialog.h"
#include "sim/UnreachablePorts.h"
#include "wifi/UnavailableWifi.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMap>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <memory>

struct TWindowSetup {
    QStringList Addresses{QStringLiteral("10.0.0.5")};
    std::optional<TServerInfo> Endpoint = TServerInfo{QStringLiteral("127.0.0.1"), RefusingPort()};
    bool RunCreationHandler = true;
    int Language = 2;
    TRunnerSettings Runner = {};
    QString BackupFolder = {}; // empty: TestBackupFolder()
    TFileChooser ChooseFile = {};
    // The computer's Wi-Fi; empty: none at all, so no test reaches the machine's NetworkManager.
    std::function<std::unique_ptr<TWifi>()> Wifi = {};
};

// One temporary backup folder for the whole test program, removed when it ends.
inline QString TestBackupFolder() {
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("backups"));
}

// The same for the visits each refresh records.
inline QString TestHistoryFile() {
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("history.sqlite"));
}

// And for what the window remembers between runs.
inline QString TestSettingsFile() {
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("window.ini"));
}

inline std::unique_ptr<TfrmMain> MakeWindow(const TWindowSetup &setup = {}) {
    TfrmMainOptions options;
    const QStringList addresses = setup.Addresses;
    options.LocalAddresses = [addresses] { return addresses; };
    options.Endpoint = setup.Endpoint;
    options.RunCreationHandler = setup.RunCreationHandler;
    options.Language = setup.Language;
    options.Runner = setup.Runner;
    options.Features.Backups.BackupFolder =
        setup.BackupFolder.isEmpty() ? TestBackupFolder() : setup.BackupFolder;
    options.ChooseFile = setup.ChooseFile;
    options.Features.History.HistoryFile = TestHistoryFile();
    options.Features.Networks.Wifi =
        setup.Wifi ? setup.Wifi : [] { return std::make_unique<TUnavailableWifi>(); };
    options.Features.Networks.SettingsFile = TestSettingsFile();
    return std::make_unique<TfrmMain>(options);
}

// The window's beacons in range, open and showing their first list (nullptr when none came in time).
inline TBeaconNetworksDialog *OpenBeaconNetworks(TfrmMain &window) {
    window.Features().BeaconNetworks.OpenDialog();
    TBeaconNetworksDialog *dialog = window.Features().BeaconNetworks.Dialog();
    QSignalSpy listed(dialog, &TBeaconNetworksDialog::ListShown);
    return listed.wait(5000) ? dialog : nullptr;
}

template <class Control>
Control *Find(const QWidget &window, const QString &name) {
    auto *control = window.findChild<Control *>(name);
    if (!control)
        qFatal("no control %s of the expected class", qPrintable(name));
    return control;
}

// Every schedule page built, as once the operator has chosen every tab: for tests that look at all of
// the window's controls by name.
inline TfrmMain &WithEverySchedulePage(TfrmMain &window) {
    for (int slot = 1; slot <= 7; ++slot)
        window.SchedulePage(slot);
    return window;
}

// The same in the main window, where a control not found may be on a schedule page not built yet: the
// pages are built and it is looked for again.
template <class Control>
Control *Find(TfrmMain &window, const QString &name) {
    if (auto *control = window.findChild<Control *>(name))
        return control;
    return Find<Control>(static_cast<const QWidget &>(WithEverySchedulePage(window)), name);
}

// A schedule slot's control; its page is built if it was not yet.
template <class Control>
Control *FindSlot(TfrmMain &window, const char *prefix, int slot) {
    window.SchedulePage(slot);
    return Find<Control>(window, QString::fromLatin1(prefix) + QString::number(slot));
}

// Answers every message box, error box and question at once, recording their texts. A question is
// answered with Proceed (not to go on, unless a test says otherwise).
class TMessageCapture {
public:
    TMessageCapture() {
        FPreviousMessage = SetMessagePresenter([this](const QString &text) { Messages.append(text); });
        FPreviousError = SetErrorPresenter([this](const QString &text) { Errors.append(text); });
        FPreviousQuestion = SetQuestionPresenter([this](const TQuestion &question) {
            Questions.append(question.Text);
            return Proceed;
        });
    }
    ~TMessageCapture() {
        SetMessagePresenter(FPreviousMessage);
        SetErrorPresenter(FPreviousError);
        SetQuestionPresenter(FPreviousQuestion);
    }
    TMessageCapture(const TMessageCapture &) = delete;
    TMessageCapture &operator=(const TMessageCapture &) = delete;

    QStringList Messages;
    QStringList Errors;
    QStringList Questions;
    bool Proceed = false;

private:
    TMessagePresenter FPreviousMessage;
    TMessagePresenter FPreviousError;
    TQuestionPresenter FPreviousQuestion;
};

// Every value the operator can change in the editor, by control name, to see that nothing moved.
inline QMap<QString, QString> EditorState(TfrmMain &window) {
    WithEverySchedulePage(window);
    QMap<QString, QString> state;
    for (const QComboBox *combo : window.findChildren<QComboBox *>())
        state.insert(combo->objectName(), QString::number(combo->currentIndex()));
    for (const QSpinBox *spin : window.findChildren<QSpinBox *>())
        state.insert(spin->objectName(), QString::number(spin->value()));
    for (const QAbstractButton *box : window.findChildren<QAbstractButton *>()) {
        if (box->isCheckable())
            state.insert(box->objectName(), box->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    for (const QTimeEdit *time : window.findChildren<QTimeEdit *>())
        state.insert(time->objectName(), time->time().toString(QStringLiteral("HH:mm")));
    return state;
}

// Stands in for the file dialogs: records each request and answers with a path.
struct TChooser {
    QString Answer;
    QList<TFileRequest> Requests;
    TFileChooser Function() {
        return [this](QWidget *, const TFileRequest &request) {
            Requests.append(request);
            return Answer;
        };
    }
};
