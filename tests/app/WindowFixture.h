#pragma once

// Building the window for tests: never on the real network. Unless a test says otherwise the beacon
// endpoint is a loopback port on which nothing listens, and the local addresses are given, not read.
// Nor in the user's folders: the automatic backups of a refresh go to a temporary folder of the test.

#include "MainForm.h"
#include "MessageBoxes.h"
#include "UnreachablePorts.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct WindowSetup {
    QStringList addresses{QStringLiteral("10.0.0.5")};
    std::optional<TServerInfo> endpoint = TServerInfo{QStringLiteral("127.0.0.1"), RefusingPort()};
    bool runCreationHandler = true;
    int language = 2;
    TRunnerSettings runner = {};
    QString backupFolder = {}; // empty: TestBackupFolder()
    TFileChooser chooseFile = {};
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

inline std::unique_ptr<TfrmMain> MakeWindow(const WindowSetup &setup = {}) {
    TfrmMainOptions options;
    const QStringList addresses = setup.addresses;
    options.LocalAddresses = [addresses] { return addresses; };
    options.Endpoint = setup.endpoint;
    options.RunCreationHandler = setup.runCreationHandler;
    options.Language = setup.language;
    options.Runner = setup.runner;
    options.BackupFolder = setup.backupFolder.isEmpty() ? TestBackupFolder() : setup.backupFolder;
    options.ChooseFile = setup.chooseFile;
    options.HistoryFile = TestHistoryFile();
    return std::make_unique<TfrmMain>(options);
}

template <class Control>
Control *Find(const QWidget &window, const QString &name) {
    auto *control = window.findChild<Control *>(name);
    if (!control)
        qFatal("no control %s of the expected class", qPrintable(name));
    return control;
}

template <class Control>
Control *FindSlot(const QWidget &window, const char *prefix, int slot) {
    return Find<Control>(window, QString::fromLatin1(prefix) + QString::number(slot));
}

// Answers every message box and error box at once, recording their texts.
class MessageCapture {
public:
    MessageCapture() {
        FPreviousMessage = SetMessagePresenter([this](const QString &text) { messages.append(text); });
        FPreviousError = SetErrorPresenter([this](const QString &text) { errors.append(text); });
    }
    ~MessageCapture() {
        SetMessagePresenter(FPreviousMessage);
        SetErrorPresenter(FPreviousError);
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList messages;
    QStringList errors;

private:
    TMessagePresenter FPreviousMessage;
    TMessagePresenter FPreviousError;
};
