// Finds and loads the keyring module (QtKeychainKeyring.cpp); without it, a keyring that says why.

#include "keyring/KeyringModuleFolders.h"
#include "keyring/PassphraseKeyring.h"
#include "modules/ModuleLoader.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using TMake = TPassphraseKeyring *(*)();

QStringList &OverriddenFolders() {
    static QStringList folders;
    return folders;
}

QStringList KeyringModuleFolders() {
    if (!OverriddenFolders().isEmpty())
        return OverriddenFolders();
    return ModuleFolders(QCoreApplication::applicationDirPath());
}

// Every call fails with why, later, as the module's calls would.
class TUnavailableKeyring : public TPassphraseKeyring {
public:
    explicit TUnavailableKeyring(QString why) : FWhy(std::move(why)) {}

    QString Unavailable() const override { return FWhy; }

    void Read(const QString &, std::function<void(std::optional<QString>, QString)> done) override {
        QMetaObject::invokeMethod(
            &FContext, [done = std::move(done), why = FWhy] { done(std::nullopt, why); },
            Qt::QueuedConnection);
    }

    void Write(const QString &, const QString &, std::function<void(QString)> done) override {
        Fail(std::move(done));
    }

    void Remove(const QString &, std::function<void(QString)> done) override { Fail(std::move(done)); }

private:
    void Fail(std::function<void(QString)> done) {
        QMetaObject::invokeMethod(
            &FContext, [done = std::move(done), why = FWhy] { done(why); }, Qt::QueuedConnection);
    }

    QString FWhy;
    // Calls pending when the keyring goes are dropped with it.
    QObject FContext;
};

} // namespace

void SetKeyringModuleFolders(const QStringList &folders) {
    OverriddenFolders() = folders;
}

// The module stays loaded for the rest of the run (QLibrary never unloads it here): the keyrings it made
// run its code. A second call finds it already loaded.
std::unique_ptr<TPassphraseKeyring> LoadSystemKeyring() {
    QString why;
    const auto symbols = LoadModule(KeyringModuleFolders(), u"zykeyring"_s, "ZyPassphraseKeyringInterface",
                                    PassphraseKeyringInterface, {"ZyMakePassphraseKeyring"}, why);
    if (symbols)
        return std::unique_ptr<TPassphraseKeyring>(
            reinterpret_cast<TMake>((*symbols)("ZyMakePassphraseKeyring"))());
    return std::make_unique<TUnavailableKeyring>(u"the system keyring module is missing (%1)"_s.arg(why));
}
