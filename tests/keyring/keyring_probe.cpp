// The keyring from a program of its own, run by tst_keyring in the private keyring's world (its HOME, its
// session bus), so that what it writes, prints and loads can be looked at from outside:
//   keyring_probe write NETWORK     the passphrase on standard input; prints "written"
//   keyring_probe read NETWORK      the expected passphrase on standard input; prints "same", "different"
//                                   or "nothing", never the passphrase
//   keyring_probe remove NETWORK    prints "removed"
//   keyring_probe libraries         whether QtKeychain is loaded before and after LoadSystemKeyring()
// A failure prints "error: ..."; every call then prints "elapsed-ms: N", from the call to its done.

#include "keyring/PassphraseKeyring.h"
#include "tests/support/KeyringCalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

QString StandardInputLine() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray line = input.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool KeychainLoaded() {
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqt6keychain");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QTextStream out(stdout);
    const QString command = arguments.value(0);
    if (command == u"libraries"_s) {
        out << "before: " << (KeychainLoaded() ? "loaded" : "absent") << Qt::endl;
        const auto keyring = LoadSystemKeyring();
        out << "after: " << (KeychainLoaded() ? "loaded" : "absent") << Qt::endl;
        out << "unavailable: " << keyring->Unavailable() << Qt::endl;
        return 0;
    }
    if (arguments.size() != 2 || !QStringList{u"write"_s, u"read"_s, u"remove"_s}.contains(command)) {
        out << "usage: keyring_probe write|read|remove NETWORK, or keyring_probe libraries" << Qt::endl;
        return 2;
    }
    const QString network = arguments.at(1);
    const auto keyring = LoadSystemKeyring();
    TKeyringOutcome outcome;
    if (command == u"write"_s) {
        outcome = WriteAndWait(*keyring, network, StandardInputLine(), 120000);
        if (outcome.Error.isEmpty())
            out << "written" << Qt::endl;
    } else if (command == u"read"_s) {
        const QString expected = StandardInputLine();
        outcome = ReadAndWait(*keyring, network, 120000);
        if (outcome.Error.isEmpty())
            out << (!outcome.Passphrase               ? "nothing"
                    : *outcome.Passphrase == expected ? "same"
                                                      : "different")
                << Qt::endl;
    } else {
        outcome = RemoveAndWait(*keyring, network, 120000);
        if (outcome.Error.isEmpty())
            out << "removed" << Qt::endl;
    }
    if (outcome.DoneCalls == 0)
        out << "error: no answer within 120 s" << Qt::endl;
    else if (!outcome.Error.isEmpty())
        out << "error: " << outcome.Error << Qt::endl;
    out << "elapsed-ms: " << outcome.ElapsedMs << Qt::endl;
    return outcome.DoneCalls == 1 && outcome.Error.isEmpty() ? 0 : 1;
}
