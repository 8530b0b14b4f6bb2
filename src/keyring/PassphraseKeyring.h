#pragma once

// Where the window keeps the passphrases of secured beacon networks that the technician asked it to keep:
// the system's keyring (the Secret Service on Linux, the Credential Manager on Windows, the Keychain on
// macOS), never a file of ours. QtKeychain and the libraries it brings (QtDBus, GLib, libsecret) live in a
// module of their own (zykeyring), loaded by the first LoadSystemKeyring(), so the window starts without
// them. The module is looked for beside the program, then where it is installed
// (<prefix>/lib/<multiarch triplet>/zybeaconcfg). QtCore only.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Use it from one thread with an event loop (the window's). Calls still running when the keyring is
// destroyed finish in the keyring's background without calling done.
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
    // Removing a network with nothing kept is no error.
    virtual void Remove(const QString &network, std::function<void(QString error)> done) = 0;
};

// What the loader and the module must agree on; raised with every change of TPassphraseKeyring.
inline constexpr int PassphraseKeyringInterface = 1;

// The system's keyring through a module loaded on the first call (the window starts without QtKeychain and
// the libraries it brings). Never null: when the module cannot be loaded, one whose Unavailable() says why
// and whose calls report that as their error.
std::unique_ptr<TPassphraseKeyring> LoadSystemKeyring();
