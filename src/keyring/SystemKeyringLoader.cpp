// Finds and loads the keyring module (QtKeychainKeyring.cpp); without it, a keyring that says why.

#include "KeyringModuleFolders.h"
#include "PassphraseKeyring.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using TInterface = int (*)();
using TMake = TPassphraseKeyring *(*)();

QStringList &OverriddenFolders() {
    static QStringList folders;
    return folders;
}

// Beside the program first (the build tree and a portable copy), then where the package installs it.
QStringList ModuleFolders() {
    if (!OverriddenFolders().isEmpty())
        return OverriddenFolders();
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, programFolder + u'/' + QStringLiteral(ZY_MODULE_FOLDER_FROM_PROGRAM)};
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
    QStringList tried;
    for (const QString &folder : ModuleFolders()) {
        QLibrary library(folder + u"/zykeyring"_s);
        if (!library.load()) {
            tried.append(library.errorString());
            continue;
        }
        const auto interface = reinterpret_cast<TInterface>(library.resolve("ZyPassphraseKeyringInterface"));
        const auto make = reinterpret_cast<TMake>(library.resolve("ZyMakePassphraseKeyring"));
        if (!interface || !make || interface() != PassphraseKeyringInterface) {
            tried.append(u"%1 is of another version of the program"_s.arg(library.fileName()));
            continue;
        }
        return std::unique_ptr<TPassphraseKeyring>(make());
    }
    return std::make_unique<TUnavailableKeyring>(
        u"the system keyring module is missing (%1)"_s.arg(tried.join(u"; "_s)));
}
