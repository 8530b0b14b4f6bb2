#pragma once

// Which passphrase a join of a secured beacon network gives, and what a refused one does, for Join and
// Apply to all alike. A join gives the passphrase given this session; else the one kept in the system's
// keyring, unless that network refused it this session; else the technician's, asked once for every
// network still without one (a fleet's networks usually share one). A refused passphrase, whichever of the
// three gave it, is forgotten for the session and the keyring's is not offered again: the next join of
// that network asks. The keyring keeps a passphrase only when the technician asked and the network took
// it. The rule owns the session's passphrases and the keyring; the asking is the caller's (a prompt, or a
// test's answer), so it runs without a widget. From the first passphrase looked for, asked or kept, the
// program holds a secret until the rule goes. Use it from one thread with an event loop (the keyring
// answers on it).

#include "round/SecretHolding.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TPassphraseKeyring;

// The technician's answer to a passphrase asked: it, and whether to keep it in the keyring.
struct TPassphraseAnswer {
    QString Passphrase;
    bool Remember = false;
};

// The passphrases a join or a round gives, by network.
struct TFoundPassphrases {
    QHash<QString, QString> Passphrases;
    // The networks whose passphrase the technician asked to keep: kept once a network has taken it.
    QStringList Remember;
};

class TPassphraseRule {
public:
    using TKeyringFactory = std::function<std::unique_ptr<TPassphraseKeyring>()>;
    using TAnswered = std::function<void(std::optional<TPassphraseAnswer> answer)>;
    // Asks the technician for one passphrase for all these networks; offerKeyring: the answer may be kept
    // in the keyring. answered runs with the answer, or none when the technician cancelled; it may run
    // later, or never (the question went away unanswered).
    using TAsk =
        std::function<void(const QStringList &networks, bool offerKeyring, const TAnswered &answered)>;
    using TFound = std::function<void(std::optional<TFoundPassphrases> found)>;

    // keyring: made at the first need; none (or one that is unavailable): passphrases are not kept.
    explicit TPassphraseRule(TKeyringFactory keyring);
    ~TPassphraseRule();
    TPassphraseRule(const TPassphraseRule &) = delete;
    TPassphraseRule &operator=(const TPassphraseRule &) = delete;

    // The passphrases of these secured networks, each name once: found runs with them (at once when the
    // session knows them all), or with none when the technician cancelled the question.
    void Find(const QStringList &networks, const TAsk &ask, const TFound &found);
    // The network refused its passphrase: the next join of it asks.
    void Refused(const QString &network);

    // Passphrases given this session, by network; never written anywhere by us.
    std::optional<QString> SessionPassphrase(const QString &network) const;
    void KeepForSession(const QString &network, const QString &passphrase);
    // Into the system's keyring, for the next sessions: false when no keyring can keep it (done never
    // runs); otherwise done runs later with the keyring's error, empty once kept.
    bool KeepInKeyring(const QString &network, const QString &passphrase,
                       std::function<void(const QString &error)> done);
    bool KeyringUsable();

private:
    struct TFinding;
    TPassphraseKeyring *Keyring();
    void HoldSecrets();
    void ContinueFinding(const std::shared_ptr<TFinding> &finding);

    TKeyringFactory FMakeKeyring;
    std::unique_ptr<TPassphraseKeyring> FKeyring;
    bool FKeyringMade = false;
    QHash<QString, QString> FSession;
    QSet<QString> FKeyringRefused; // networks whose kept passphrase was refused this session
    std::optional<TSecretHolding> FSecretHolding;
};
