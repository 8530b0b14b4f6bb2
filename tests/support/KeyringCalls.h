#pragma once

// A keyring's calls as a test makes them: one call, then the event loop until its done has run, with what
// done was given and when.

#include "keyring/PassphraseKeyring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

struct TKeyringOutcome {
    // How often done ran, and whether it ran before the call returned.
    int DoneCalls = 0;
    bool DoneInsideCall = false;
    std::optional<QString> Passphrase;
    QString Error;
    // From the call to done.
    qint64 ElapsedMs = -1;
};

namespace KeyringCalls {

// Calls start(done) and waits up to timeoutMs for done, then lets the events already queued run, so that a
// second call of done shows.
template <typename TStart>
TKeyringOutcome Wait(TStart start, int timeoutMs) {
    auto outcome = std::make_shared<TKeyringOutcome>();
    auto returned = std::make_shared<bool>(false);
    QElapsedTimer elapsed;
    elapsed.start();
    start(outcome, returned, elapsed);
    *returned = true;
    // A done that never comes shows as DoneCalls 0.
    static_cast<void>(QTest::qWaitFor([&] { return outcome->DoneCalls > 0; }, timeoutMs));
    QCoreApplication::processEvents();
    return *outcome;
}

inline void Record(TKeyringOutcome &outcome, bool returned, const QElapsedTimer &elapsed) {
    if (++outcome.DoneCalls == 1)
        outcome.ElapsedMs = elapsed.elapsed();
    outcome.DoneInsideCall = outcome.DoneInsideCall || !returned;
}

} // namespace KeyringCalls

inline TKeyringOutcome ReadAndWait(TPassphraseKeyring &keyring, const QString &network,
                                   int timeoutMs = 30000) {
    return KeyringCalls::Wait(
        [&](std::shared_ptr<TKeyringOutcome> outcome, std::shared_ptr<bool> returned, QElapsedTimer elapsed) {
            keyring.Read(network, [=](std::optional<QString> passphrase, QString error) {
                KeyringCalls::Record(*outcome, *returned, elapsed);
                outcome->Passphrase = passphrase;
                outcome->Error = error;
            });
        },
        timeoutMs);
}

inline TKeyringOutcome WriteAndWait(TPassphraseKeyring &keyring, const QString &network,
                                    const QString &passphrase, int timeoutMs = 30000) {
    return KeyringCalls::Wait(
        [&](std::shared_ptr<TKeyringOutcome> outcome, std::shared_ptr<bool> returned, QElapsedTimer elapsed) {
            keyring.Write(network, passphrase, [=](QString error) {
                KeyringCalls::Record(*outcome, *returned, elapsed);
                outcome->Error = error;
            });
        },
        timeoutMs);
}

inline TKeyringOutcome RemoveAndWait(TPassphraseKeyring &keyring, const QString &network,
                                     int timeoutMs = 30000) {
    return KeyringCalls::Wait(
        [&](std::shared_ptr<TKeyringOutcome> outcome, std::shared_ptr<bool> returned, QElapsedTimer elapsed) {
            keyring.Remove(network, [=](QString error) {
                KeyringCalls::Record(*outcome, *returned, elapsed);
                outcome->Error = error;
            });
        },
        timeoutMs);
}
