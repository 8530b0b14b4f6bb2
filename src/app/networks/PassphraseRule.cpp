#include "app/networks/PassphraseRule.h"

#include "keyring/PassphraseKeyring.h"

// One Find under way: the keyring is asked one network at a time, then the technician once for the rest.
struct TPassphraseRule::TFinding {
    TAsk Ask;
    TFound Found;
    TFoundPassphrases Passphrases;
    QStringList ToRead;  // to look for in the keyring, in turn
    QStringList Missing; // to ask for, in the order they were found missing
};

TPassphraseRule::TPassphraseRule(TKeyringFactory keyring) : FMakeKeyring(std::move(keyring)) {}

// Calls still running in the keyring end with it, without calling back.
TPassphraseRule::~TPassphraseRule() = default;

void TPassphraseRule::Find(const QStringList &networks, const TAsk &ask, const TFound &found) {
    HoldSecrets();
    auto finding = std::make_shared<TFinding>();
    finding->Ask = ask;
    finding->Found = found;
    QSet<QString> seen; // an access point's name, once for all of its access points
    for (const QString &network : networks) {
        if (seen.contains(network))
            continue;
        seen.insert(network);
        if (const auto given = FSession.constFind(network); given != FSession.constEnd())
            finding->Passphrases.Passphrases.insert(network, *given);
        else if (KeyringUsable() && !FKeyringRefused.contains(network))
            finding->ToRead.append(network);
        else
            finding->Missing.append(network);
    }
    ContinueFinding(finding);
}

void TPassphraseRule::ContinueFinding(const std::shared_ptr<TFinding> &finding) {
    if (!finding->ToRead.isEmpty()) {
        const QString network = finding->ToRead.takeFirst();
        Keyring()->Read(network, [this, finding, network](std::optional<QString> kept, const QString &) {
            // Nothing kept, or the keyring could not be asked: the technician types it.
            if (kept && !kept->isEmpty())
                finding->Passphrases.Passphrases.insert(network, *kept);
            else
                finding->Missing.append(network);
            ContinueFinding(finding);
        });
        return;
    }
    if (finding->Missing.isEmpty()) {
        finding->Found(std::move(finding->Passphrases));
        return;
    }
    finding->Ask(finding->Missing, KeyringUsable(), [finding](std::optional<TPassphraseAnswer> answer) {
        if (!answer) {
            finding->Found(std::nullopt);
            return;
        }
        TFoundPassphrases found = finding->Passphrases;
        for (const QString &network : finding->Missing)
            found.Passphrases.insert(network, answer->Passphrase);
        if (answer->Remember)
            found.Remember = finding->Missing;
        finding->Found(found);
    });
}

void TPassphraseRule::Refused(const QString &network) {
    // Whether it was typed, given this session or read from the keyring: none of them is given again.
    FSession.remove(network);
    FKeyringRefused.insert(network);
}

std::optional<QString> TPassphraseRule::SessionPassphrase(const QString &network) const {
    const auto found = FSession.constFind(network);
    return found == FSession.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void TPassphraseRule::KeepForSession(const QString &network, const QString &passphrase) {
    HoldSecrets();
    FSession.insert(network, passphrase);
}

bool TPassphraseRule::KeepInKeyring(const QString &network, const QString &passphrase,
                                    std::function<void(const QString &error)> done) {
    if (!KeyringUsable())
        return false;
    Keyring()->Write(network, passphrase, std::move(done));
    return true;
}

TPassphraseKeyring *TPassphraseRule::Keyring() {
    if (!FKeyringMade) {
        FKeyringMade = true;
        if (FMakeKeyring)
            FKeyring = FMakeKeyring();
    }
    return FKeyring.get();
}

bool TPassphraseRule::KeyringUsable() {
    const TPassphraseKeyring *keyring = Keyring();
    return keyring && keyring->Unavailable().isEmpty();
}

void TPassphraseRule::HoldSecrets() {
    if (!FSecretHolding)
        FSecretHolding.emplace();
}
