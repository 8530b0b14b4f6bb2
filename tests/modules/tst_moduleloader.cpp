// The module loader: a module beside the program is taken first, then one in the folder the package
// installs the modules in, found from the program's own folder; a module of another interface version, one
// without a function the program asks for, or a file that is no library is refused and the next folder
// tried; when none is taken, what each folder said, in the order tried, for the operator's message.

#include "modules/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString ModuleName = u"zytestmodule"_s;
const QString FileName = QStringLiteral(ZY_TEST_MODULE_FILE_NAME);
const QString RefusedVersion = u"is of another version of the program"_s;

using TInterface = int (*)();
using TVariant = const char *(*)();

// What a folder holds under the module's file name.
enum class TContent { Nothing, ThisVersion, OtherVersion, WithoutFunction, NoLibrary };

std::optional<TModuleSymbols> Load(const QStringList &folders, QString &why) {
    return LoadModule(folders, ModuleName, "ZyTestModuleInterface", ZY_TEST_MODULE_INTERFACE,
                      {"ZyTestModuleVariant"}, why);
}

// The variant the loaded module says it is, through the symbols the loader gave.
QString Variant(const TModuleSymbols &symbols) {
    const auto interface = reinterpret_cast<TInterface>(symbols("ZyTestModuleInterface"));
    const auto variant = reinterpret_cast<TVariant>(symbols("ZyTestModuleVariant"));
    if (!interface || !variant || interface() != ZY_TEST_MODULE_INTERFACE)
        return u"(not the module of this version)"_s;
    return QString::fromLatin1(variant());
}

bool Place(TContent content, const QString &folder) {
    const QString target = folder + u'/' + FileName;
    if (!QDir().mkpath(folder))
        return false;
    switch (content) {
    case TContent::Nothing:
        return true;
    case TContent::ThisVersion:
        return QFile::copy(QStringLiteral(ZY_TEST_MODULE_THIS_VERSION), target);
    case TContent::OtherVersion:
        return QFile::copy(QStringLiteral(ZY_TEST_MODULE_OTHER_VERSION), target);
    case TContent::WithoutFunction:
        return QFile::copy(QStringLiteral(ZY_TEST_MODULE_PARTIAL), target);
    case TContent::NoLibrary: {
        QFile file(target);
        return file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0;
    }
    }
    return false;
}

// Whether the text names the folder, however the loader and the system spell its path ("bin/../lib",
// Windows' separators): the text is cleaned as a path would be.
bool Names(const QString &text, const QString &folder) {
    return QDir::cleanPath(text).contains(folder);
}

} // namespace

Q_DECLARE_METATYPE(TContent)

class TestModuleLoader : public QObject {
    Q_OBJECT

private slots:
    // An installation laid out as the package lays it out, in a folder of the test's own: the program's
    // folder and the module folder, both under one prefix. The loader is given the program's folder only.
    void takesTheFirstWholeModuleOfThisVersion_data() {
        QTest::addColumn<TContent>("beside");
        QTest::addColumn<TContent>("installed");
        QTest::addColumn<bool>("taken");
        // Refused: the fragment why holds for the folder beside the program, and for the installed one.
        QTest::addColumn<QString>("besideSays");
        QTest::addColumn<QString>("installedSays");

        const QString &otherVersion = RefusedVersion;
        QTest::newRow("beside the program")
            << TContent::ThisVersion << TContent::Nothing << true << QString() << QString();
        QTest::newRow("in the installed folder")
            << TContent::Nothing << TContent::ThisVersion << true << QString() << QString();
        QTest::newRow("beside first")
            << TContent::ThisVersion << TContent::OtherVersion << true << QString() << QString();
        QTest::newRow("another version beside, this one installed")
            << TContent::OtherVersion << TContent::ThisVersion << true << QString() << QString();
        QTest::newRow("no library beside, the module installed")
            << TContent::NoLibrary << TContent::ThisVersion << true << QString() << QString();
        QTest::newRow("missing") << TContent::Nothing << TContent::Nothing << false << QString() << QString();
        QTest::newRow("another version only")
            << TContent::OtherVersion << TContent::Nothing << false << otherVersion << QString();
        QTest::newRow("another version in both")
            << TContent::OtherVersion << TContent::OtherVersion << false << otherVersion << otherVersion;
        QTest::newRow("without the function asked for")
            << TContent::WithoutFunction << TContent::Nothing << false << otherVersion << QString();
        QTest::newRow("no library, and another version installed")
            << TContent::NoLibrary << TContent::OtherVersion << false << QString() << otherVersion;
    }
    void takesTheFirstWholeModuleOfThisVersion() {
        QFETCH(TContent, beside);
        QFETCH(TContent, installed);
        QFETCH(bool, taken);
        QFETCH(QString, besideSays);
        QFETCH(QString, installedSays);

        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString programs = QDir::cleanPath(prefix.filePath(QStringLiteral(ZY_TEST_INSTALLED_PROGRAMS)));
        const QString modules = QDir::cleanPath(prefix.filePath(QStringLiteral(ZY_TEST_INSTALLED_MODULES)));
        if (programs == modules && beside != installed && beside != TContent::Nothing &&
            installed != TContent::Nothing)
            QSKIP("the modules are installed beside the programs here: one folder holds one file of a name");
        QVERIFY(Place(installed, modules));
        if (programs != modules || installed == TContent::Nothing)
            QVERIFY(Place(beside, programs));
        if (programs == modules && installed == TContent::Nothing)
            installedSays = besideSays; // one folder, tried twice

        QString why = u"untouched"_s;
        const auto symbols = Load(ModuleFolders(programs), why);
        QCOMPARE(symbols.has_value(), taken);
        if (taken) {
            QCOMPARE(Variant(*symbols), u"this-version"_s);
            QCOMPARE(why, u"untouched"_s);
            return;
        }
        // Each folder tried says its piece, beside the program first; the file of another version is named.
        const QStringList pieces = why.split(u"; "_s);
        QCOMPARE(pieces.size(), 2);
        QVERIFY2(Names(pieces[0], programs), qPrintable(why));
        QVERIFY2(Names(pieces[1], modules), qPrintable(why));
        if (!besideSays.isEmpty())
            QVERIFY2(pieces[0].contains(besideSays) && pieces[0].contains(FileName), qPrintable(why));
        if (!installedSays.isEmpty())
            QVERIFY2(pieces[1].contains(installedSays) && pieces[1].contains(FileName), qPrintable(why));
        if (besideSays.isEmpty())
            QVERIFY2(!pieces[0].contains(RefusedVersion), qPrintable(why));
        if (installedSays.isEmpty())
            QVERIFY2(!pieces[1].contains(RefusedVersion), qPrintable(why));
    }

    // The module the build puts beside this program, as every program gets its modules in the build tree.
    void findsTheModuleBesideTheRunningProgram() {
        QString why;
        const auto symbols = Load(ModuleFolders(QCoreApplication::applicationDirPath()), why);
        QVERIFY2(symbols, qPrintable(why));
        QCOMPARE(Variant(*symbols), u"this-version"_s);
    }
};

QTEST_GUILESS_MAIN(TestModuleLoader)
#include "tst_moduleloader.moc"
