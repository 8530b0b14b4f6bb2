#pragma once

// Wi-Fi passphrases kept in the system's keyring (the Secret Service, KWallet, the Windows credential
// store, the macOS keychain), never in a file of ours. QtCore only.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TPassphraseKeyring {
public:
    virtual ~TPassphraseKeyring() = default;
    // Empty when passphrases can be kept here; otherwise why not, for the operator (English system words).
    virtual QString Unavailable() const = 0;
    // Each call returns at once; done runs later on the calling thread's event loop (never inside the call).
    // Read: the passphrase kept for this Wi-Fi network, or nothing (none kept); error is empty unless the
    // keyring could not be asked.
    virtual void Read(const QString &network,
                      std::function<void(std::optional<QString> passphrase, QString error)> done) = 0;
    virtual void Write(const QString &network, const QString &passphrase,
                       std::function<void(QString error)> done) = 0;
    virtual void Remove(const QString &network, std::function<void(QString error)> done) = 0;
};

// The system's keyring through a module loaded on the first call (the window starts without QtKeychain and
// the libraries it brings). Never null: when the module cannot be loaded, one whose Unavailable() says why
// and whose calls report that as their error.
std::unique_ptr<TPassphraseKeyring> LoadSystemKeyring();
