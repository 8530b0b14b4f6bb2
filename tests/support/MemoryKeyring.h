#pragma once

// A keyring in memory for tests of what uses one: the same calls as the system's (done on a later turn of
// the event loop, never inside the call), what it keeps readable, and failures on demand.

#include "keyring/PassphraseKeyring.h"

#include <QMap>
#include <QObject>
#include <QTimer>

class TMemoryKeyring : public TPassphraseKeyring {
public:
    QString Unavailable() const override { return FUnavailable; }

    void Read(const QString &network, std::function<void(std::optional<QString>, QString)> done) override {
        ++FCalls;
        std::optional<QString> passphrase;
        if (FFailure.isEmpty() && FKept.contains(network))
            passphrase = FKept.value(network);
        QTimer::singleShot(0, &FContext, [done = std::move(done), passphrase, error = FFailure] {
            done(passphrase, error);
        });
    }

    void Write(const QString &network, const QString &passphrase,
               std::function<void(QString)> done) override {
        ++FCalls;
        if (FFailure.isEmpty())
            FKept.insert(network, passphrase);
        Later(std::move(done));
    }

    void Remove(const QString &network, std::function<void(QString)> done) override {
        ++FCalls;
        if (FFailure.isEmpty())
            FKept.remove(network);
        Later(std::move(done));
    }

    // What it keeps, by network.
    QMap<QString, QString> &Kept() { return FKept; }
    // Every Read, Write and Remove so far.
    int Calls() const { return FCalls; }
    // Unavailable() says this and every call fails with it (as the system's keyring without its module);
    // empty: available again.
    void SetUnavailable(const QString &why) {
        FUnavailable = why;
        FFailure = why;
    }
    // Every call fails with this, keeping and changing nothing (a keyring that cannot be asked); empty: none.
    void SetFailure(const QString &error) { FFailure = error; }

private:
    void Later(std::function<void(QString)> done) {
        QTimer::singleShot(0, &FContext, [done = std::move(done), error = FFailure] { done(error); });
    }

    QMap<QString, QString> FKept;
    QString FUnavailable;
    QString FFailure;
    int FCalls = 0;
    // Calls pending when the keyring goes are dropped with it, as the system's are.
    QObject FContext;
};
