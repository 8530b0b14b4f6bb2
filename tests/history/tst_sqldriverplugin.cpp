// The history's drivers loaded from their plug-in's file: the file is the one Qt's own search would load
// first, the driver made from it is Qt's (one copy of the plug-in in the process, whichever way a
// connection is made), and whatever is not there is left to Qt's search.

#include "history/SqlConnection.h"
#include "history/SqlDriverPlugIn.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The file the code of a driver's class was loaded from.
QString FileOfDriverCode(const QSqlDriver *driver) {
#if defined(Q_OS_UNIX)
    // The fields start at zero, so a file name that was not filled in is seen as null below.
    Dl_info where{};
    // The meta-object is static data of the library that defines the driver's class, so its
    // address leads back to that library's file; the driver itself lies on the heap and its
    // address would not. dladdr answers 0 for an address in no loaded object.
    if (driver == nullptr || dladdr(driver->metaObject(), &where) == 0 || where.dli_fname == nullptr)
        return {};
    return QFileInfo(QFile::decodeName(where.dli_fname)).canonicalFilePath();
#elif defined(Q_OS_WIN)
    HMODULE module = nullptr;
    // FROM_ADDRESS makes the second argument an address inside the module instead of a name, hence
    // the cast. UNCHANGED_REFCOUNT takes no reference, so no FreeLibrary is owed.
    if (driver == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                 reinterpret_cast<LPCWSTR>(driver->metaObject()), &module))
        return {};
    wchar_t name[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
    // 0 means failure, and a length equal to the buffer's size means the path was cut off, so
    // neither gives a usable path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QFileInfo(QString::fromWCharArray(name, static_cast<int>(length))).canonicalFilePath();
#else
    // The test compares files on Unix and Windows alone, so the empty answer is not used
    // elsewhere.
    Q_UNUSED(driver);
    return {};
#endif
}

// Sets or removes an environment variable for the length of a scope and puts the earlier state
// back at its end, also when a failed check returns from the test early.
class TEnvironmentVariable {
public:
    // The initialisers read the old state before the body changes it. A null value removes the
    // variable, while an empty one that is not null sets it to nothing.
    TEnvironmentVariable(const char *name, const QByteArray &value)
        : FName(name), FWasSet(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TEnvironmentVariable() {
        // The flag tells a variable that was not set from one that was set to nothing, so the
        // first is removed again instead of being left behind empty.
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    // A copy would put the old value back a second time, perhaps after someone else had changed
    // it.
    TEnvironmentVariable(const TEnvironmentVariable &) = delete;
    TEnvironmentVariable &operator=(const TEnvironmentVariable &) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object, as a string literal
    // does.
    const char *FName;
    bool FWasSet;
    QByteArray FOld;
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table whose rows the
// slot of the same name then goes through.
class TestSqlDriverPlugIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFileIsInQtsPlugInFolderUnlessQtIsToldToSearchElsewhere_data();
    void theFileIsInQtsPlugInFolderUnlessQtIsToldToSearchElsewhere();
    void aConnectionGetsQtsOwnDriver_data();
    void aConnectionGetsQtsOwnDriver();
    void anSqliteConnectionFromTheFileWorks();
    void aDriverQtDoesNotHaveIsNotAvailable();
};

void TestSqlDriverPlugIn::theFileIsInQtsPlugInFolderUnlessQtIsToldToSearchElsewhere_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QByteArray>("searchPath"); // QT_PLUGIN_PATH; null: not set
    QTest::addColumn<bool>("fromQtsFolder");
    QTest::newRow("SQLite") << u"QSQLITE"_s << QByteArray() << true;
    QTest::newRow("PostgreSQL") << u"QPSQL"_s << QByteArray() << true;
    // With a path set, no file is to be named at all, so Qt's search keeps the choice.
    QTest::newRow("SQLite, plug-in path set") << u"QSQLITE"_s << QByteArray("/opt/plugins") << false;
    // QByteArray("") is empty but not null: the variable is set, to nothing, and the result must
    // be the same as when it is not set.
    QTest::newRow("SQLite, plug-in path empty") << u"QSQLITE"_s << QByteArray("") << true;
    QTest::newRow("a driver the history does not use") << u"QMYSQL"_s << QByteArray() << false;
}

void TestSqlDriverPlugIn::theFileIsInQtsPlugInFolderUnlessQtIsToldToSearchElsewhere() {
    QFETCH(QString, driver);
    QFETCH(QByteArray, searchPath);
    QFETCH(bool, fromQtsFolder);
    // Has to stand before the call below, which is to see the changed variable.
    const TEnvironmentVariable path("QT_PLUGIN_PATH", searchPath);
    const QString file = SqlDriverPlugInFile(driver);
    if (!fromQtsFolder) {
        QVERIFY2(file.isEmpty(), qPrintable(file));
        return;
    }
    QCOMPARE(QFileInfo(file).absolutePath(),
             QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/sqldrivers"_s);
    // The platform adds its own prefix and suffix to the name, so a part of it is looked for. The
    // two drivers expected in Qt's folder are QSQLITE and QPSQL, so whatever is not the first is
    // the second.
    QVERIFY2(QFileInfo(file).fileName().contains(driver == u"QSQLITE" ? u"qsqlite"_s : u"qsqlpsql"_s),
             qPrintable(file));
}

void TestSqlDriverPlugIn::aConnectionGetsQtsOwnDriver_data() {
    QTest::addColumn<QString>("driver");
    QTest::newRow("SQLite") << u"QSQLITE"_s;
    QTest::newRow("PostgreSQL") << u"QPSQL"_s;
}

void TestSqlDriverPlugIn::aConnectionGetsQtsOwnDriver() {
    QFETCH(QString, driver);
    // Qt itself is asked whether to skip, so that a driver Qt has and SqlDriverAvailable denies
    // fails the next check instead of being skipped.
    if (!QSqlDatabase::isDriverAvailable(driver))
        QSKIP("Qt has no such driver here");
    QVERIFY(SqlDriverAvailable(driver));
    {
        // Both handles live in this block so that they are gone before their connections are
        // closed below; a QSqlDatabase still alive would count as a connection in use.
        const QSqlDatabase ours = AddSqlConnection(driver, u"ours"_s);
        const QSqlDatabase qts = QSqlDatabase::addDatabase(driver, u"qts"_s);
        QVERIFY(ours.isValid());
        QVERIFY(qts.isValid());
        // One plug-in in the process: the very same class, whichever way the connection was made.
        QCOMPARE(ours.driver()->metaObject(), qts.driver()->metaObject());
        // The class is shared but the driver objects are not: each connection has its own.
        QVERIFY(ours.driver() != qts.driver());
#if defined(Q_OS_UNIX) || defined(Q_OS_WIN)
        // Where Qt's search finds the plug-in in its own folder, that is the file named.
        const QString qtsFile = FileOfDriverCode(qts.driver());
        const QString qtsFolder =
            QFileInfo(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/sqldrivers"_s).canonicalFilePath();
        // Qt may have found the plug-in in another folder, and then the two files need not match.
        // Both sides are canonical, so a symbolic link on the way makes no difference.
        if (QFileInfo(qtsFile).absolutePath() == qtsFolder)
            QCOMPARE(QFileInfo(SqlDriverPlugInFile(driver)).canonicalFilePath(), qtsFile);
#endif
    }
    CloseSqlConnection(u"ours"_s);
    CloseSqlConnection(u"qts"_s);
    // The list is the whole process's, so a connection left open by an earlier test would show
    // here too.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void TestSqlDriverPlugIn::anSqliteConnectionFromTheFileWorks() {
    if (!SqlDriverAvailable(u"QSQLITE"_s))
        QSKIP("no SQLite driver here");
    const QTemporaryDir folder;
    const QString name = u"file"_s;
    {
        QSqlDatabase database = AddSqlConnection(u"QSQLITE"_s, name);
        database.setDatabaseName(folder.filePath(u"a.sqlite"_s));
        QVERIFY(database.open());
        // The type is compared by its name, which needs no SQLite header; qstrcmp also copes with
        // a null name.
        QCOMPARE(qstrcmp(database.driver()->handle().typeName(), "sqlite3*"), 0);
        QSqlQuery query(database);
        QVERIFY(query.exec(u"CREATE TABLE t (v INTEGER)"_s));
        QVERIFY(query.exec(u"INSERT INTO t VALUES (42)"_s));
        QVERIFY(query.exec(u"SELECT v FROM t"_s));
        // A result stands before its first row until next() is called.
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 42);
    }
    CloseSqlConnection(name);
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void TestSqlDriverPlugIn::aDriverQtDoesNotHaveIsNotAvailable() {
    QVERIFY(!SqlDriverAvailable(u"QNOSUCHDRIVER"_s));
    // Expected messages must be announced before the call that prints them. Each line stands for
    // one warning, and the test fails if either does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"QNOSUCHDRIVER"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"available"_s));
    {
        const QSqlDatabase database = AddSqlConnection(u"QNOSUCHDRIVER"_s, u"none"_s);
        QVERIFY(!database.isValid());
    }
    // The name is closed although its database is not valid, once the block has let go of the
    // handle.
    CloseSqlConnection(u"none"_s);
}

QTEST_GUILESS_MAIN(TestSqlDriverPlugIn)
#include "tst_sqldriverplugin.moc"
