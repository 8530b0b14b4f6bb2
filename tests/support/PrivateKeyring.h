#pragma once

// The system keyring as a test may use it: a D-Bus session daemon of its own on a socket in a temporary
// folder and GNOME's keyring daemon (the Secret Service) on it, unlocked, its HOME, XDG_DATA_HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR in the same folder. Never the machine's own session bus or keyring.
// Linux only. Both daemons end with the object, and with the test process if it dies first.
//
// The bus address is known before anything runs, so a test program makes the object first, calls
// UseForThisProcess() and only then creates its QCoreApplication and calls Start():
//     TPrivateKeyring keyring;
//     keyring.UseForThisProcess();
//     QCoreApplication application(argc, argv);

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TPrivateKeyring {
public:
    TPrivateKeyring();
    ~TPrivateKeyring();
    TPrivateKeyring(const TPrivateKeyring &) = delete;
    TPrivateKeyring &operator=(const TPrivateKeyring &) = delete;

    QString BusAddress() const { return FAddress; }
    // This process's session bus becomes the private one, and QtKeychain's choice of keyring is the Secret
    // Service whatever desktop the machine runs (it would take KWallet on KDE's).
    void UseForThisProcess() const;
    // Starts the bus and, with keyringDaemon, the keyring daemon on it. False with Problem() saying why.
    bool Start(bool keyringDaemon = true);
    // The keyring daemon again after StopKeyringDaemon(), on the keyrings it left.
    bool StartKeyringDaemon();

    // Why it does not run. Missing(): dbus-daemon or gnome-keyring-daemon is not installed, for a skip.
    QString Problem() const { return FProblem; }
    bool Missing() const { return FMissing; }

    // The private world's folder and the environment of a program run in it.
    QString Folder() const { return FFolder.path(); }
    QProcessEnvironment Environment() const;
    // Where the keyring daemon keeps its keyrings (login.keyring).
    QString KeyringFolder() const;
    // The files under Folder() that hold these words in the clear, as UTF-8 or UTF-16.
    QStringList FilesHolding(const QString &words) const;

    // A daemon that owns its name on the bus and answers nothing (SIGSTOP), and one that answers again.
    void PauseKeyringDaemon();
    void ResumeKeyringDaemon();
    // Ends the keyring daemon; the bus stays.
    void StopKeyringDaemon();

private:
    bool WaitForKeyringService(int timeoutMs);

    QTemporaryDir FFolder;
    QString FAddress;
    QString FConnectionName;
    QProcess FBus;
    QProcess FKeyring;
    QString FProblem;
    bool FMissing = false;
    bool FPaused = false;
};
