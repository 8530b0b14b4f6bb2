// The system's keyring through the module, against GNOME's keyring daemon on a private session bus
// (TPrivateKeyring): what every keyring does (KeyringBehaviour.h), the passphrase in no file and no output
// in the clear, QtKeychain loaded only by the first call, and the keyring missing: no module, no daemon,
// a daemon that answers nothing.

#include "keyring/KeyringModuleFolders.h"
#include "tests/keyring/KeyringBehaviour.h"
#include "tests/support/PrivateKeyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

struct TProbeRun {
    QString Output; // standard output and error
    QString Result; // the line before elapsed-ms
    qint64 ElapsedMs = -1;
    // 0 done without an error, 1 with one; anything else a crash or a sanitizer's report.
    int ExitCode = -1;
};

TProbeRun RunProbe(const QProcessEnvironment &environment, const QStringList &arguments,
                   const QString &input = {}) {
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationDirPath() + u"/keyring_probe"_s, arguments);
    probe.write(input.toUtf8() + '\n');
    probe.closeWriteChannel();
    TProbeRun run;
    if (!probe.waitForFinished(180000)) {
        probe.kill();
        probe.waitForFinished();
    }
    run.Output = QString::fromUtf8(probe.readAll());
    if (probe.exitStatus() == QProcess::NormalExit)
        run.ExitCode = probe.exitCode();
    const QStringList lines = run.Output.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(u"elapsed-ms: "_s)) {
            run.ElapsedMs = lines.at(i).mid(12).toLongLong();
            run.Result = i > 0 ? lines.at(i - 1) : QString();
        }
    }
    return run;
}

} // namespace

class TestKeyring : public TKeyringBehaviour {
    Q_OBJECT

public:
    explicit TestKeyring(TPrivateKeyring &keyring) : FKeyring(keyring) {}

protected:
    std::unique_ptr<TPassphraseKeyring> MakeKeyring() override {
        auto keyring = LoadSystemKeyring();
        if (!keyring->Unavailable().isEmpty())
            qWarning("%s", qPrintable(keyring->Unavailable()));
        return keyring;
    }

private slots:
    void initTestCase() {
        if (!FKeyring.Start() && FKeyring.Missing())
            QSKIP(qPrintable(FKeyring.Problem()));
        QVERIFY2(FKeyring.Problem().isEmpty(), qPrintable(FKeyring.Problem()));
    }

    void cleanup() { SetKeyringModuleFolders({}); }

    void theModuleIsFoundBesideTheProgram() { QCOMPARE(LoadSystemKeyring()->Unavailable(), QString()); }

    // The window starts without QtKeychain and what it brings: only the first call loads it.
    void qtKeychainIsLoadedOnlyByTheFirstCall() {
        const TProbeRun run = RunProbe(FKeyring.Environment(), {u"libraries"_s});
        QCOMPARE(run.Output, u"before: absent\nafter: loaded\nunavailable: \n"_s);
        QCOMPARE(run.ExitCode, 0);
    }

    // Written by one program, read by another: the passphrase is in the keyring daemon's file, encrypted, and
    // in no file under the private HOME in the clear (no settings file in place of the keyring), nor in
    // anything the program prints. The daemon restarted from its files still has it.
    void thePassphraseIsInNoFileAndNoOutputInTheClear_data() {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("plain") << u"BALISE-0042"_s << u"Zy-Field-Passphrase-42"_s;
        QTest::newRow("unicode") << u"Balise été"_s << u"phrase-secrète-été-☃"_s;
    }
    void thePassphraseIsInNoFileAndNoOutputInTheClear() {
        QFETCH(QString, network);
        QFETCH(QString, passphrase);
        const QFileInfo keyringFile(FKeyring.KeyringFolder() + u"/login.keyring"_s);
        QVERIFY2(keyringFile.exists(), qPrintable(keyringFile.filePath()));
        const QDateTime before = keyringFile.lastModified();
        const qint64 sizeBefore = keyringFile.size();

        const TProbeRun written = RunProbe(FKeyring.Environment(), {u"write"_s, network}, passphrase);
        QCOMPARE(written.Result, u"written"_s);
        QCOMPARE(written.ExitCode, 0);
        FKeyring.StopKeyringDaemon();
        QVERIFY2(FKeyring.StartKeyringDaemon(), qPrintable(FKeyring.Problem()));
        const TProbeRun read = RunProbe(FKeyring.Environment(), {u"read"_s, network}, passphrase);
        QCOMPARE(read.Result, u"same"_s);
        QCOMPARE(read.ExitCode, 0);

        const QFileInfo after(keyringFile.filePath());
        QVERIFY2(after.lastModified() != before || after.size() != sizeBefore,
                 "the keyring file did not change");
        const QStringList holding = FKeyring.FilesHolding(passphrase);
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u", "_s)));
        QVERIFY(!written.Output.contains(passphrase));
        QVERIFY(!read.Output.contains(passphrase));
        QCOMPARE(RunProbe(FKeyring.Environment(), {u"remove"_s, network}).Result, u"removed"_s);
    }

    // A copy without its module, or with a file there that is no library: the keyring says why, and every
    // call ends at once with that as its error.
    void withoutTheModuleTheKeyringIsUnavailableAndEveryCallSaysWhy_data() {
        QTest::addColumn<QByteArray>("moduleFile");
        QTest::newRow("no module") << QByteArray();
        QTest::newRow("a file that is no library") << QByteArray("not a shared object\n");
    }
    void withoutTheModuleTheKeyringIsUnavailableAndEveryCallSaysWhy() {
        QFETCH(QByteArray, moduleFile);
        QTemporaryDir folder;
        if (!moduleFile.isEmpty()) {
            QFile file(folder.filePath(u"libzykeyring.so"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(moduleFile);
        }
        SetKeyringModuleFolders({folder.path()});
        const auto keyring = LoadSystemKeyring();
        QVERIFY(keyring);
        const QString why = keyring->Unavailable();
        QVERIFY2(why.startsWith(u"the system keyring module is missing ("_s), qPrintable(why));
        QVERIFY2(why.contains(folder.path()), qPrintable(why));

        const TKeyringOutcome read = ReadAndWait(*keyring, u"BALISE-0001"_s, 1000);
        const TKeyringOutcome write = WriteAndWait(*keyring, u"BALISE-0001"_s, u"never kept"_s, 1000);
        const TKeyringOutcome remove = RemoveAndWait(*keyring, u"BALISE-0001"_s, 1000);
        for (const TKeyringOutcome &outcome : {read, write, remove}) {
            QCOMPARE(outcome.DoneCalls, 1);
            QVERIFY(!outcome.DoneInsideCall);
            QCOMPARE(outcome.Error, why);
            QVERIFY2(outcome.ElapsedMs < 100, qPrintable(QString::number(outcome.ElapsedMs)));
        }
        QCOMPARE(read.Passphrase, std::nullopt);

        // The module beside the program again: nothing of the failed load stays.
        SetKeyringModuleFolders({});
        QCOMPARE(LoadSystemKeyring()->Unavailable(), QString());
    }

    // A computer whose session has no keyring daemon (nothing on the bus, nothing to start on demand), one
    // on an old KDE desktop without KWallet (where QtKeychain would fall back to a plain settings file, were
    // that not off), and one whose daemon hangs (it owns its name and answers nothing): each call ends with
    // an error, the last when the D-Bus calls time out, and nothing is kept in a file.
    void withoutAnAnsweringKeyringCallsEndWithAnErrorAndKeepNothing_data() {
        QTest::addColumn<bool>("hanging");
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("boundMs");
        QTest::newRow("no daemon, read") << false << QStringList() << u"read"_s << 5000;
        QTest::newRow("no daemon, write") << false << QStringList() << u"write"_s << 5000;
        QTest::newRow("no daemon, remove") << false << QStringList() << u"remove"_s << 5000;
        const QStringList kde4{u"XDG_CURRENT_DESKTOP=KDE"_s, u"KDE_SESSION_VERSION=4"_s};
        QTest::newRow("KDE 4 without KWallet, write") << false << kde4 << u"write"_s << 5000;
        QTest::newRow("KDE 4 without KWallet, read") << false << kde4 << u"read"_s << 5000;
        QTest::newRow("hanging daemon, read") << true << QStringList() << u"read"_s << 90000;
    }
    void withoutAnAnsweringKeyringCallsEndWithAnErrorAndKeepNothing() {
        QFETCH(bool, hanging);
        QFETCH(QStringList, desktop);
        QFETCH(QString, command);
        QFETCH(int, boundMs);
        TPrivateKeyring world;
        QVERIFY2(world.Start(hanging), qPrintable(world.Problem()));
        if (hanging)
            world.PauseKeyringDaemon();
        QProcessEnvironment environment = world.Environment();
        for (const QString &variable : desktop)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        const QString passphrase = u"Never-Kept-Passphrase-7"_s;
        const TProbeRun run = RunProbe(environment, {command, u"BALISE-0001"_s}, passphrase);
        qInfo("%s: %s after %lld ms", QTest::currentDataTag(), qPrintable(run.Result), run.ElapsedMs);
        QVERIFY2(run.Result.startsWith(u"error: "_s), qPrintable(run.Output));
        QVERIFY2(run.ElapsedMs >= 0 && run.ElapsedMs < boundMs, qPrintable(run.Output));
        QCOMPARE(run.ExitCode, 1);
        const QStringList holding = world.FilesHolding(passphrase);
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u", "_s)));
    }

private:
    TPrivateKeyring &FKeyring;
};

int main(int argc, char **argv) {
    // The bus address before anything can ask for the session bus: never the machine's own.
    TPrivateKeyring keyring;
    keyring.UseForThisProcess();
    QCoreApplication application(argc, argv);
    TestKeyring test(keyring);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring.moc"
