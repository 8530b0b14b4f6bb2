// The configuration file reader shared by the client and the window: what a file may look like besides
// the profile or backup itself (marks, line endings), the failures that concern the whole file, and
// saving, which must give back the very same bytes when the file is read again.

#include "link/BeaconFrame.h"
#include "profile/ConfigFile.h"
#include "profile/HexBackup.h"
#include "tests/support/CanonicalConfigs.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Pattern 2 sits in the high half of Flash, hence 0x20, and the other fields stay zero. The record
// is canonical, so it survives JSON as well as hex; the address 300 does not fit one byte and so
// exercises both.
TBeaconConfig AlwaysOn() {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = 0x20;
    config.Slave2 = 300;
    return config;
}

} // namespace

class TestConfigFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatIsDecidedAfterWhiteSpaceAndMarks_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray json = ConfigFileText(AlwaysOn(), TConfigFormat::Json);
        const QByteArray hex = ConfigToHex(AlwaysOn());
        // The mark stands between white space here, so skipping has to alternate between the two
        // kinds until the first real character, which then decides the format.
        QTest::newRow("JSON after spaces and a mark")
            << " \r\n\xEF\xBB\xBF\t" + json << RecordBytes(AlwaysOn());
        QTest::newRow("hex after a mark and spaces") << "\xEF\xBB\xBF \n" + hex << RecordBytes(AlwaysOn());
        QTest::newRow("two marks") << "\xEF\xBB\xBF\xEF\xBB\xBF" + json << RecordBytes(AlwaysOn());
    }

    // No format is passed, so the reader has to tell JSON from hex by itself. Comparing record
    // bytes proves that the right reader ran and that nothing before the content leaked into it.
    void formatIsDecidedAfterWhiteSpaceAndMarks() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        const TConfigInput input = ReadConfigText(text);
        QVERIFY2(input.Config, qPrintable(input.Error.Text()));
        QCOMPARE(RecordBytes(*input.Config), expected);
    }

    // Naming the format skips the detection but not the mark, whose three bytes would otherwise be
    // reported as bad hex digits.
    void aMarkIsSkippedWhateverTheFormatSaid() {
        const QByteArray hex = "\xEF\xBB\xBF" + ConfigToHex(AlwaysOn());
        const TConfigInput input = ReadConfigText(hex, TConfigFormat::Hex);
        QVERIFY2(input.Config, qPrintable(input.Error.Text()));
        QCOMPARE(RecordBytes(*input.Config), RecordBytes(AlwaysOn()));
    }

    void offsetsInMessagesCountTheMark() {
        // The operator looks for the bad character in the file as the editor shows it.
        const TConfigInput hex = ReadConfigText("\xEF\xBB\xBF"
                                                "00zz");
        // Offsets count from 0 and the mark takes three bytes: the zeros are at 3 and 4, the first
        // z at 5. The literal above is split because "\xBF00" would be read as one longer hex
        // escape.
        QCOMPARE(hex.Error.Text(), u"hex: 'z' at offset 5 is not a hex digit"_s);
        const QByteArray badJson = R"({"mode" "off"})";
        const TConfigInput plain = ReadConfigText(badJson);
        const TConfigInput marked = ReadConfigText("\xEF\xBB\xBF" + badJson);
        QCOMPARE(plain.Error.Text(), u"profile: not valid JSON: missing name separator at offset 9"_s);
        // The same fault is reported at 9 without the mark and at 12 with it: the three skipped
        // bytes are added back to the parser's offset.
        QCOMPARE(marked.Error.Text(), u"profile: not valid JSON: missing name separator at offset 12"_s);
    }

    void badFilesSayWhatIsWrong_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("error");

        const QByteArray hex = ConfigToHex(AlwaysOn());
        // An opening brace is enough to choose JSON, so the complaint is about JSON and not about
        // hex digits. Expected texts in these rows may be just the start of the message.
        QTest::newRow("not JSON") << QByteArray("{mode: off}") << u"profile: not valid JSON"_s;
        QTest::newRow("field out of range")
            << QByteArray(R"({"mode": "always-on", "flashPattern": 4, "sendScheduleTo": [0, 0, 0]})")
            << u"flashPattern: must be a whole number from 0 to 3, not 4"_s;
        // Two digits make a byte, so 170 of the 172 digits leave 85 bytes.
        QTest::newRow("85 bytes of hex") << hex.left(170) << u"hex: 85 bytes; a backup holds exactly 86"_s;
        QTest::newRow("empty") << QByteArray() << u"empty; expected a JSON profile or a hex backup"_s;
        QTest::newRow("only a mark and a line break")
            << QByteArray("\xEF\xBB\xBF\r\n") << u"empty; expected a JSON profile or a hex backup"_s;
        // The explicit length of 4 keeps the zero byte; without it the QByteArray would end before
        // that byte.
        QTest::newRow("UTF-16 little-endian") << QByteArray("\xFF\xFE{\0", 4) << u"saved as UTF-16 (little"_s;
        QTest::newRow("UTF-16 big-endian") << QByteArray("\xFE\xFF\0{", 4) << u"saved as UTF-16 (big"_s;
        // One byte over the limit, and blank throughout: without a size check this would come out
        // as an empty file instead.
        QTest::newRow("too large") << QByteArray(LargestConfigFile + 1, ' ')
                                   << u"larger than 1048576 bytes"_s;
    }

    void badFilesSayWhatIsWrong() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"profile.json"_s);
        QVERIFY(WriteFile(path, contents));
        const TConfigInput input = ReadConfigFile(path);
        QVERIFY(!input.Config);
        QVERIFY2(input.Error.Text().startsWith(error), qPrintable(input.Error.Text()));
    }

    void unreadablePathsSayWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << u"none.json"_s;
        QTest::newRow("folder") << u"folder"_s;
    }

    // One row names a file that is not created, the other the directory made here, which exists
    // but cannot be read as a file.
    void unreadablePathsSayWhy() {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(u"folder"_s));
        const TConfigInput input = ReadConfigFile(folder.filePath(name));
        QVERIFY(!input.Config);
        // An empty field marks a failure of the whole file, not of one profile entry.
        QCOMPARE(input.Error.Field, QString());
        // The prefix is 16 characters long, so a longer message proves that a reason follows it.
        QVERIFY2(input.Error.Message.startsWith(u"cannot be read: "_s) && input.Error.Message.size() > 16,
                 qPrintable(input.Error.Message));
    }

    void formatForSavingFollowsTheExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hex");
        QTest::newRow("json") << u"a.json"_s << false;
        QTest::newRow("hex") << u"a.hex"_s << true;
        QTest::newRow("HEX") << u"/x/A.HEX"_s << true;
        QTest::newRow("no extension") << u"profile"_s << false;
        // The extension is taken from the last part of the path; a dot in a folder name does not
        // count.
        QTest::newRow("hex in the folder name") << u"/x.hex/profile"_s << false;
    }

    void formatForSavingFollowsTheExtension() {
        QFETCH(QString, name);
        QFETCH(bool, hex);
        QCOMPARE(ConfigFormatForPath(name) == TConfigFormat::Hex, hex);
    }

    // The 50 rounds alternate between two file names, so from the third round on each save
    // replaces an existing file, and remains of a longer earlier text would show up in the
    // comparison.
    void savedFilesReadBackToTheSameBytes() {
        QTemporaryDir folder;
        QRandomGenerator random(17);
        for (int i = 0; i < 50; ++i) {
            // A profile keeps the bytes of the form the window writes; a hex backup keeps any bytes.
            const bool json = i % 2 == 0;
            const TBeaconConfig config = json ? RandomCanonicalConfig(random) : RandomConfigBytes(random);
            const QString path = folder.filePath(json ? u"saved.json"_s : u"saved.hex"_s);
            // An empty string means the save succeeded; otherwise it holds the error text, which
            // the comparison prints.
            QCOMPARE(SaveConfigFile(path, config, ConfigFormatForPath(path)), QString());
            const TConfigInput back = ReadConfigFile(path);
            QVERIFY2(back.Config, qPrintable(back.Error.Text()));
            QCOMPARE(RecordBytes(*back.Config), RecordBytes(config));
        }
        // Just the two saved files may remain, so a save must not leave a working file beside its
        // target.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    }

    // The parent folder does not exist. The save must report that with the full path in the
    // platform's own separators, and must neither create the folder nor leave a partial file.
    void failedSaveSaysWhereAndLeavesNothing() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"missing/profile.json"_s);
        const QString error = SaveConfigFile(path, AlwaysOn(), TConfigFormat::Json);
        QVERIFY2(error.startsWith(u"cannot write %1: "_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(error));
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
