// The backup folder keeps each distinct configuration read from a node once, never overwrites one, and
// finds the newest again.

#include "link/BeaconFrame.h"
#include "profile/BackupFolder.h"
#include "profile/HexBackup.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRecords.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

// Text without an offset is parsed as local time. Setting the spec afterwards keeps the clock
// digits and only relabels them as UTC, where a conversion would shift them. "2026-12-16T04:08:09"
// thus stays 04:08:09 UTC on a machine in any time zone, and the file names expected below can be
// written out literally.
QDateTime Utc(const QString &text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    time.setTimeSpec(Qt::UTC);
    return time;
}

// Decodes a backup file so that a test can compare its bytes with what was stored. A file that
// cannot be opened or decoded ends the whole run through qFatal, so an empty path from
// NewestBackup stops here and is never compared as a configuration.
TBeaconConfig ReadBackup(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("backup %s cannot be read", qPrintable(path));
    const TConfigInput input = ConfigFromHex(file.readAll());
    if (!input.Config)
        qFatal("backup %s is not a hex backup", qPrintable(path));
    return *input.Config;
}

// Makes a file or folder look as if nothing had touched it for a while.
// Dates a file or folder ten seconds back.
void Age(const QString &path) {
#if defined(Q_OS_WIN)
    // MinGW's std::filesystem cannot date a folder; Windows does, through a handle opened for it.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                    FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Opening a folder this way works only with FILE_FLAG_BACKUP_SEMANTICS, and
    // FILE_WRITE_ATTRIBUTES is the one right that SetFileTime needs.
    QVERIFY(handle != INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // FILETIME holds the time as two 32-bit halves. They are joined into one 64-bit number so that
    // the subtraction can borrow from the high half, then split again.
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 10ULL * 10'000'000ULL; // in units of 100 ns
    FILETIME aged{time.LowPart, time.HighPart};
    // Only the last write time is set; the null arguments leave the creation and access times as
    // they are. The result is kept until the handle is closed, because a failing QVERIFY returns
    // at once and would leave the handle open.
    const bool dated = SetFileTime(handle, nullptr, nullptr, &aged);
    CloseHandle(handle);
    QVERIFY(dated);
#else
    using namespace std::chrono_literals;
    std::filesystem::last_write_time(path.toStdString(), std::filesystem::file_time_type::clock::now() - 10s);
#endif
}

} // namespace

// Every test works in a temporary folder of its own and hands Store fixed times where names or
// order matter, so the tests share no state and can run in any order. ConfigWithFlash gives
// configurations that differ by its argument: the same argument stands for an unchanged node,
// another one for a changed node.
class TestBackupFolder : public QObject {
    Q_OBJECT

private slots:
    void firstReadOfANodeIsKeptUnderItsAddressAndUtcTime() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        const TBackupResult result =
            backups.Store(4711, ConfigWithFlash(0x20), Utc(u"2026-12-16T04:08:09"_qs));
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        QVERIFY(result.Written);
        // The name is built from the arguments: node 4711 is padded to five digits as the folder,
        // the time becomes 20261216-040809, and 01 is the first backup within that second.
        QCOMPARE(result.Path, root.path() + u"/04711/20261216-040809-01.hex"_qs);
        QVERIFY(SameBytes(ReadBackup(result.Path), ConfigWithFlash(0x20)));
    }

    void theSameBytesAgainWriteNothing() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        const TBackupResult first = backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:00:00"_qs));
        // An hour later the time differs but the bytes do not, and the bytes decide. Store
        // succeeds with Written false and gives the path of the backup that already holds them.
        const TBackupResult second = backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T05:00:00"_qs));
        QVERIFY(second.Ok());
        QVERIFY(!second.Written);
        QCOMPARE(second.Path, first.Path);
        QCOMPARE(QDir(backups.NodeFolder(7)).entryList(QDir::Files).size(), 1);
    }

    void aChangedConfigurationIsANewBackupAndTheNewest() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:00:00"_qs));
        const TBackupResult changed = backups.Store(7, ConfigWithFlash(0x30), Utc(u"2026-12-16T04:00:30"_qs));
        QVERIFY(changed.Written);
        QCOMPARE(backups.NewestBackup(7), changed.Path);
        // Going back to the first configuration is a change again: it is compared with the newest only.
        const TBackupResult back = backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:01:00"_qs));
        QVERIFY(back.Written);
        // The sequence 0x10, 0x30, 0x10 leaves three files, although the first and the last hold
        // the same bytes.
        QCOMPARE(QDir(backups.NodeFolder(7)).entryList(QDir::Files).size(), 3);
    }

    void twoDifferentReadsInOneSecondKeepBothInOrder() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        const QDateTime second = Utc(u"2026-12-16T04:08:09"_qs);
        // All three stores carry the same time, so the number at the end of the name must keep
        // them apart: the second store gets 02 instead of replacing 01. NewestBackup has to use
        // that number as well, since the times tie.
        const TBackupResult first = backups.Store(1, ConfigWithFlash(0x00), second);
        const TBackupResult other = backups.Store(1, ConfigWithFlash(0x10), second);
        const TBackupResult third = backups.Store(1, ConfigWithFlash(0x20), second);
        QVERIFY(other.Written && third.Written);
        QCOMPARE(other.Path, root.path() + u"/00001/20261216-040809-02.hex"_qs);
        QVERIFY(SameBytes(ReadBackup(first.Path), ConfigWithFlash(0x00)));
        QCOMPARE(backups.NewestBackup(1), third.Path);
    }

    void nodesAreKeptApartAndStrayFilesIgnored() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        backups.Store(1, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:00:00"_qs));
        // A node without any backup gives an empty path, not an error.
        QVERIFY(backups.NewestBackup(2).isEmpty());
        // "notes.hex" has the right extension and sorts after every name that starts with a digit,
        // so taking simply the last .hex file would return it. Only names in the form of a backup
        // may count.
        QFile stray(backups.NodeFolder(1) + u"/notes.hex"_qs);
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("zz");
        stray.close();
        QCOMPARE(backups.NewestBackup(1), backups.NodeFolder(1) + u"/20261216-040000-01.hex"_qs);
        // Node 1 already holds these bytes from the same second. The backup is still written,
        // because a store is compared only within its own node's folder.
        const TBackupResult second = backups.Store(2, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:00:00"_qs));
        QVERIFY(second.Written);
    }

    // A file dialog sorts names naturally (digits as numbers), a listing as plain text: both must give the
    // order the backups were made, the newest last.
    void namesSortInTheOrderTheBackupsWereMade() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        QStringList made;
        // Twelve stores in one second take the numbers past 9, where the padding matters: as plain
        // text "-10" would sort before "-2", but it sorts after "-02". Each configuration differs
        // from the one before (0x01, 0x11, up to 0xB1), so every store writes a file.
        for (int flash = 0; flash < 12; ++flash)
            made.append(QFileInfo(backups
                                      .Store(1, ConfigWithFlash(std::uint8_t(flash << 4 | 1)),
                                             Utc(u"2026-12-16T04:08:09"_qs))
                                      .Path)
                            .fileName());
        // One second later, so this name must sort after the twelve others although its number
        // starts at 01 again.
        made.append(QFileInfo(backups.Store(1, ConfigWithFlash(0xF1), Utc(u"2026-12-16T04:08:10"_qs)).Path)
                        .fileName());
        QStringList asText = made;
        std::sort(asText.begin(), asText.end());
        QCOMPARE(asText, made);
        QCollator natural;
        natural.setNumericMode(true);
        QStringList naturally = made;
        std::sort(naturally.begin(), naturally.end(), natural);
        QCOMPARE(naturally, made);
        // The second argument is the moment taken as now. A backup dated exactly then still
        // counts; only later ones are left out.
        QCOMPARE(backups.NewestBackup(1, Utc(u"2026-12-16T04:08:10"_qs)),
                 backups.NodeFolder(1) + u'/' + made.back());
    }

    void namesOfEarlierVersionsAreStillRead() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        QVERIFY(QDir().mkpath(backups.NodeFolder(1)));
        // Earlier names have no number for the first backup of a second and an unpadded one after
        // that. As plain text "-2.hex" sorts before ".hex", since '-' comes before '.', so the
        // newest cannot be found by sorting these names as text.
        QVERIFY(WriteFile(backups.NodeFolder(1) + u"/20261216-040809.hex"_qs,
                          ConfigToHex(ConfigWithFlash(0x10))));
        QVERIFY(WriteFile(backups.NodeFolder(1) + u"/20261216-040809-2.hex"_qs,
                          ConfigToHex(ConfigWithFlash(0x20))));
        QCOMPARE(backups.NewestBackup(1), backups.NodeFolder(1) + u"/20261216-040809-2.hex"_qs);
        // Storing the bytes of the "-2" file writes nothing, which shows that files with earlier
        // names are also compared, not just listed.
        const TBackupResult same = backups.Store(1, ConfigWithFlash(0x20), Utc(u"2026-12-16T05:00:00"_qs));
        QVERIFY(same.Ok());
        QVERIFY(!same.Written);
    }

    // A backup made while the computer's clock was a year ahead does not stand for the node's newest.
    void aFutureDatedBackupIsNotTheNewest() {
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        const TBackupResult ahead = backups.Store(1, ConfigWithFlash(0x10), Utc(u"2027-12-16T04:00:00"_qs));
        const TBackupResult now = backups.Store(1, ConfigWithFlash(0x20), Utc(u"2026-12-16T04:00:00"_qs));
        QVERIFY(now.Written);
        // Seen from one second after the second store, the 2027 file lies in the future and is
        // passed over, though its name sorts last.
        QCOMPARE(backups.NewestBackup(1, Utc(u"2026-12-16T04:00:01"_qs)), now.Path);
        // The configuration the clock-ahead backup holds, read again today, is kept again: otherwise the
        // node's backups would end with the older configuration.
        const TBackupResult back = backups.Store(1, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:00:30"_qs));
        QVERIFY(back.Written);
        QVERIFY(back.Path != ahead.Path);
    }

    void twoProgramsInOneSecondKeepTheirOwnFiles() {
        QTemporaryDir root;
        constexpr int Writers = 8;
        std::vector<std::thread> writers;
        // The vector has its full size before a thread starts, so each thread writes to an element
        // of its own and no lock is needed.
        std::vector<TBackupResult> results(Writers);
        for (int writer = 0; writer < Writers; ++writer)
            writers.emplace_back([&, writer] {
                // Each its own folder object, as each program has.
                results[std::size_t(writer)] = TBackupFolder(root.path())
                                                   .Store(1, ConfigWithFlash(std::uint8_t(writer << 4 | 2)),
                                                          Utc(u"2026-12-16T04:08:09"_qs));
            });
        // All threads are joined before a result is read. The checks run afterwards on the test's
        // own thread, because a failing QVERIFY would return only from the lambda.
        for (std::thread &writer : writers)
            writer.join();
        QSet<QString> paths;
        for (int writer = 0; writer < Writers; ++writer) {
            const TBackupResult &result = results[std::size_t(writer)];
            QVERIFY2(result.Ok(), qPrintable(result.Error));
            paths.insert(result.Path);
            QVERIFY(SameBytes(ReadBackup(result.Path), ConfigWithFlash(std::uint8_t(writer << 4 | 2))));
        }
        // Eight different paths mean that no two writers were given the same file; the bytes
        // compared above show that none was overwritten.
        QCOMPARE(paths.size(), Writers);
    }

    void symbolicLinksOutOfTheFolderAreNotFollowed() {
#if defined(Q_OS_WIN)
        QSKIP("QFile::link makes a shell shortcut (.lnk) on Windows, not a symbolic link");
#endif
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        const TBackupFolder backups(root.path());
        // A node folder that is a link to another place: nothing is written there.
        QVERIFY(QFile::link(elsewhere.path(), backups.NodeFolder(1)));
        const TBackupResult linked = backups.Store(1, ConfigWithFlash(0x10));
        QVERIFY(!linked.Ok());
        QVERIFY2(linked.Error.contains(u"symbolic link"_qs), qPrintable(linked.Error));
        // Hidden files are listed too, so a leftover file whose name starts with a dot would also
        // be noticed.
        QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // A backup name that is a link to a file elsewhere is not read as the node's newest.
        QVERIFY(WriteFile(elsewhere.filePath(u"outside.hex"_qs), ConfigToHex(ConfigWithFlash(0x20))));
        QVERIFY(QDir().mkpath(backups.NodeFolder(2)));
        QVERIFY(QFile::link(elsewhere.filePath(u"outside.hex"_qs),
                            backups.NodeFolder(2) + u"/20261216-040000-01.hex"_qs));
        // The link's name is a proper backup name and its target a readable backup, so being a
        // link is the only ground for leaving it out.
        QVERIFY(backups.NewestBackup(2).isEmpty());
        // The bytes equal those behind the link. Written is true only if the link was not used for
        // the comparison, and the new file gets 02 because the link already occupies the name
        // ending in 01.
        const TBackupResult beside = backups.Store(2, ConfigWithFlash(0x20), Utc(u"2026-12-16T04:00:00"_qs));
        QVERIFY(beside.Written);
        QCOMPARE(beside.Path, backups.NodeFolder(2) + u"/20261216-040000-02.hex"_qs);
        QCOMPARE(FileBytes(elsewhere.filePath(u"outside.hex"_qs)), ConfigToHex(ConfigWithFlash(0x20)));
    }

    // A folder object remembers a node's newest backup between stores; whatever changed the folder or the
    // file since is seen all the same.
    void aRememberedNewestBackupGivesWayToAnyChange_data() {
        QTest::addColumn<QString>("change");
        // What the last Store of the same 0x10 configuration must report: false only while the
        // newest backup still holds those bytes.
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing changed") << u"none"_qs << false;
        QTest::newRow("another program adds a newer backup") << u"added"_qs << true;
        QTest::newRow("the newest backup is rewritten in place") << u"rewritten"_qs << true;
        QTest::newRow("the newest backup is removed") << u"removed"_qs << true;
    }

    void aRememberedNewestBackupGivesWayToAnyChange() {
        QFETCH(QString, change);
        QFETCH(bool, written);
        QTemporaryDir root;
        const TBackupFolder backups(root.path());
        const TBackupResult first = backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:00:00"_qs));
        // With both dates ten seconds back, a change made below gets a clearly different time even
        // where the file system keeps coarse times. The next Store writes nothing, so it meets the
        // aged dates and leaves them in place.
        Age(first.Path);
        Age(backups.NodeFolder(7));
        QVERIFY(!backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:01:00"_qs)).Written);

        if (change == u"added"_qs) {
            // A second folder object makes this backup, so the first object can learn of it only
            // from the disk. The newest then holds 0x30, and 0x10 is a change again.
            QVERIFY(TBackupFolder(root.path())
                        .Store(7, ConfigWithFlash(0x30), Utc(u"2026-12-16T04:02:00"_qs))
                        .Written);
        } else if (change == u"rewritten"_qs) {
            // The name stays the same, so the list of names in the folder does not show this
            // change; only the file itself does. Leaving this branch destroys the QFile, which
            // flushes and closes it before the next Store.
            QFile file(first.Path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(ConfigToHex(ConfigWithFlash(0x30)) + '\n');
        } else if (change == u"removed"_qs) {
            QVERIFY(QFile::remove(first.Path));
        }
        const TBackupResult again = backups.Store(7, ConfigWithFlash(0x10), Utc(u"2026-12-16T04:03:00"_qs));
        QVERIFY2(again.Ok(), qPrintable(again.Error));
        QCOMPARE(again.Written, written);
        // In every case the newest backup ends up holding 0x10 and Store returns its path, whether
        // it wrote a new file or found the old one.
        QVERIFY(SameBytes(ReadBackup(backups.NewestBackup(7)), ConfigWithFlash(0x10)));
        QCOMPARE(again.Path, backups.NewestBackup(7));
    }

    void aFolderThatCannotBeCreatedIsAnErrorNotACrash() {
        QTemporaryDir root;
        // A plain file stands where the backup root should be, so no node folder can be made below
        // it. The error has to contain 00001, the folder name of node 1.
        QFile blocker(root.path() + u"/file"_qs);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const TBackupFolder backups(blocker.fileName());
        const TBackupResult result = backups.Store(1, ConfigWithFlash(0x10));
        QVERIFY(!result.Ok());
        QVERIFY(!result.Written);
        QVERIFY2(result.Error.contains(u"00001"_qs), qPrintable(result.Error));
    }
};

QTEST_GUILESS_MAIN(TestBackupFolder)
#include "tst_backupfolder.moc"
