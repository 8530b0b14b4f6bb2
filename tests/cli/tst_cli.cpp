// zybeacon end to end, in-process: against the simulated beacon on loopback, with short time-outs. Exact
// bytes on the wire for read and write in both forms, bad input refused before any connection with the field
// named, and every exit code.

#include "cli/CommandLine.h"
#include "link/BeaconEndpoint.h"
#include "link/BeaconFrame.h"
#include "link/LinkLog.h"
#include "profile/HexBackup.h"
#include "profile/ProfileJson.h"
#include "sim/SimulatorThread.h"
#include "sim/UnreachablePorts.h"
#include "tests/support/ClientRun.h"
#include "tests/support/CanonicalConfigs.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Baseline for the runs below. Zone and separators are fixed, so the expected text does not depend
// on the machine's regional settings. A test that needs something else takes a copy, changes a
// field and passes it to Run; the baseline itself is built anew by each call, so a change cannot
// leak into another test.
TCommandLineSettings Settings() {
    TCommandLineSettings settings;
    settings.Runner = QuickRunner();
    settings.Zone = QTimeZone::utc();
    settings.DecimalSeparator = u"."_s;
    settings.TimeSeparator = u":"_s;
    // The beacons here keep the time of 1970; so does the computer, so no drift shows unless a test wants it.
    settings.ComputerClock = [] { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); };
    return settings;
}

// Settings() as a default argument is evaluated at each call that leaves it out, so runs share no
// settings object. Input stands for standard input and is empty unless a test gives some.
TRun Run(const QStringList &arguments, const QByteArray &input = {},
         const TCommandLineSettings &settings = Settings()) {
    return RunClient(arguments, input, settings);
}

// The options that point a run at a loopback port. They are a list of their own so that a test can
// put them before or after the command; nodeAsTextAndJson does both.
QStringList At(quint16 port) {
    return {u"--beacon"_s, u"127.0.0.1:%1"_s.arg(port)};
}

// The exact bytes expected on the wire for a write: 02, the command byte 29, the raw record, then
// 03. With a record of 86 bytes that makes a frame of 89 bytes.
QByteArray WriteFrame(const TBeaconConfig &config) {
    return QByteArray::fromHex("0229") + RecordBytes(config) + QByteArray::fromHex("03");
}

// Values whose printed form is known. Clock 0 equals the computer clock of Settings(), so the
// drift is "none", and the raw battery value 710 is expected as 12.2 V in text and 12.202 in JSON.
// The braces zero the remaining fields.
TBeaconInfo KnownInfo() {
    TBeaconInfo info{};
    info.Clock = 0;
    info.Version[0] = 2;
    info.Version[1] = 15;
    info.Version[2] = 255;
    info.BatteryRaw = 710;
    return info;
}

// Standard input from a pipe whose writer is slow: a few bytes per read.
class TTrickle : public QIODevice {
public:
    // Unbuffered, so that QIODevice does not read ahead into a buffer of its own and the short
    // pieces from readData reach the reader as they are.
    explicit TTrickle(const QByteArray &data) : FData(data) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // A sequential device has no usable size or position, as with a real pipe. A reader must go on
    // until nothing more comes and cannot ask beforehand how much there is.
    bool isSequential() const override { return true; }

protected:
    // Gives out the smallest of what is asked for, 7 bytes and what is left. With 20 bytes of
    // data, large requests get 7, 7, 6 and then 0. Because of the third limit FPosition cannot
    // pass the end of FData, and at the end memcpy copies nothing.
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>({maxSize, 7, FData.size() - FPosition});
        std::memcpy(data, FData.constData() + FPosition, size_t(count));
        FPosition += count;
        return count;
    }
    // QIODevice declares this pure virtual, so it has to exist; -1 reports failure, as the device
    // is for reading.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // A QByteArray held by value, so the bytes live as long as the device does, even when it was
    // built from a temporary.
    QByteArray FData;
    // The number of bytes already given out, from 0 to FData.size().
    qint64 FPosition = 0;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot whose name ends in _data is not a test: it runs first and fills the table of rows,
// and the slot of the same name without the ending then runs once per row. The class has no
// fields; each test sets up its own beacon, files and settings, so tests can be added, removed or
// run singly.
class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nodeAsTextAndJson();
    void infoAsText_data();
    void infoAsText();
    void infoAsJsonIgnoresRegionalSettings();
    void readPrintsTheProfileAndNotesOnlyWhatIsInexact();
    void readHexPrintsTheExactBytes();
    void writeJsonSendsWhatApplyBuilds();
    void writeHexFromStandardInputRestoresAnyBytes();
    void readThenWriteGivesTheSameBytes();
    void standardInputArrivingInPiecesIsReadWhole();
    void badInputIsRefusedBeforeAnyConnection_data();
    void badInputIsRefusedBeforeAnyConnection();
    void unreadableFileIsBadInput();
    void filesFromEverydayEditors_data();
    void filesFromEverydayEditors();
    void beaconThatDoesNotAnswerRightGivesCode1_data();
    void beaconThatDoesNotAnswerRightGivesCode1();
    void refusedConnectGivesCode2AtOnce();
    void unansweredConnectGivesCode2WithTheTimeOut();
    void commandLineErrorsGiveCode4_data();
    void commandLineErrorsGiveCode4();
    void helpAndVersion();
    void helpOfOneCommand_data();
    void helpOfOneCommand();
    void helpOfAnUnknownCommandIsAUsageError_data();
    void helpOfAnUnknownCommandIsAUsageError();
    void verboseShowsEachFrameAndAttemptForThisRunOnly();
    void againstTheSimulator();
    void diffNamesEachDifferingField_data();
    void diffNamesEachDifferingField();
    void diffAsJson();
    void diffOfBadInputConnectsNowhere();
    void writeVerifyReadsBack_data();
    void writeVerifyReadsBack();
    void readBackupKeepsEachDistinctConfigurationOnce();
    void readBackupThatCannotBeWrittenGivesCode6();
    void aBeaconThatChangesDuringTheReadIsNotKeptUnderEitherNode();
};

void TestCommandLine::nodeAsTextAndJson() {
    // The three FF bytes follow the two address bytes in the reply. A client that took more than
    // two bytes for the address would print some other number than 42.
    TSimulatorThread beacon(StillBeacon(TNodeIdent{42, {0xFF, 0xFF, 0xFF}}));

    const TRun text = Run(At(beacon.Port()) + QStringList{u"node"_s});
    QCOMPARE(text.Code, int(ExitSuccess));
    // The address is padded to five digits in text, while the JSON below carries the plain number
    // 42.
    QCOMPARE(text.Output, u"Node address: 00042\n"_s);
    QCOMPARE(text.Errors, QString());

    const TRun json = Run(QStringList{u"node"_s, u"--json"_s} + At(beacon.Port()));
    QCOMPARE(json.Code, int(ExitSuccess));
    // Parsed before it is compared, so spacing and line breaks in the output do not matter, but an
    // extra or missing key does.
    QCOMPARE(QJsonDocument::fromJson(json.Output.toUtf8()).object(), QJsonObject({{u"nodeAddress"_s, 42}}));
    // The beacon works on a thread of its own. Its record of requests is read after it has gone
    // idle, so that the last exchange is complete in it.
    QVERIFY(beacon.WaitIdle());
    // Both output forms must send the same request, once per run. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(beacon.Requests(),
             (QList<QByteArray>{QByteArray::fromHex("02140003"), QByteArray::fromHex("02140003")}));
}

// One beacon state under two regional settings. The separators and the zone vary, and the expected
// output shows which parts of the text follow them.
void TestCommandLine::infoAsText_data() {
    QTest::addColumn<QString>("decimalSeparator");
    QTest::addColumn<QString>("timeSeparator");
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QString>("output");

    QTest::newRow("UTC")
        << u"."_s << u":"_s << 0
        << u"Version: 2.15.255\nClock: 1970-01-01 00:00:00\nBattery: 12.2 V\nClock drift: none\n"_s;
    // An offset of -5 * 3600 = -18000 seconds moves clock 0 back to 19:00 on the day before. The
    // time takes the dot and the voltage the comma, but the dashes of the date and the dots of the
    // version stay as they are.
    QTest::newRow("UTC-5, comma and dot")
        << u","_s << u"."_s << -5 * 3600
        << u"Version: 2.15.255\nClock: 1969-12-31 19.00.00\nBattery: 12,2 V\nClock drift: none\n"_s;
}

void TestCommandLine::infoAsText() {
    QFETCH(QString, decimalSeparator);
    QFETCH(QString, timeSeparator);
    QFETCH(int, offsetSeconds);
    QFETCH(QString, output);

    // The first two arguments, node and configuration, are left at their defaults, because info
    // prints nothing of them.
    TSimulatorThread beacon(StillBeacon({}, {}, KnownInfo()));
    TCommandLineSettings settings = Settings();
    settings.DecimalSeparator = decimalSeparator;
    settings.TimeSeparator = timeSeparator;
    // A zone made from a plain offset needs no time zone database entry and has no daylight
    // saving, so the expected hour is the same all year round.
    settings.Zone = QTimeZone(offsetSeconds);

    const TRun run = Run(At(beacon.Port()) + QStringList{u"info"_s}, {}, settings);
    QCOMPARE(run.Code, int(ExitSuccess));
    QCOMPARE(run.Output, output);
}

// JSON is meant for programs, so its texts must keep the dot and the colon whatever the settings
// say. The separators are swapped here to make a wrong use of them visible.
void TestCommandLine::infoAsJsonIgnoresRegionalSettings() {
    TBeaconInfo info = KnownInfo();
    // One second before 1970. It checks that a negative clock survives as a signed number, and it
    // sets the beacon one second behind the computer's 0, hence the drift of -1.
    info.Clock = -1;
    TSimulatorThread beacon(StillBeacon({}, {}, info));
    TCommandLineSettings settings = Settings();
    settings.DecimalSeparator = u","_s;
    settings.TimeSeparator = u"."_s;

    const TRun run = Run(At(beacon.Port()) + QStringList{u"info"_s, u"--json"_s}, {}, settings);
    QCOMPARE(run.Code, int(ExitSuccess));
    // The battery appears three ways: raw as 710, as text rounded to 12.2 V and as the number
    // 12.202. A drift of one second is reported but not flagged.
    const QJsonObject expected{{u"version"_s, u"2.15.255"_s},
                               {u"clock"_s, -1},
                               {u"clockText"_s, u"1969-12-31 23:59:59"_s},
                               {u"batteryRaw"_s, 710},
                               {u"battery"_s, u"12.2 V"_s},
                               {u"batteryVolts"_s, 12.202},
                               {u"clockDrift"_s, -1},
                               {u"clockDriftFlagged"_s, false}};
    QCOMPARE(QJsonDocument::fromJson(run.Output.toUtf8()).object(), expected);
}

// A profile holds what the window shows, so some byte patterns cannot be carried by it. The first
// read has nothing to lose and must stay silent; the second loses a byte and must say so on the
// error stream, leaving the output usable as a profile.
void TestCommandLine::readPrintsTheProfileAndNotesOnlyWhatIsInexact() {
    TSimulatorThread beacon(StillBeacon({}, ExampleConfig()));
    const TRun exact = Run(At(beacon.Port()) + QStringList{u"read"_s});
    QCOMPARE(exact.Code, int(ExitSuccess));
    QCOMPARE(exact.Output.toUtf8(), ConfigToProfileJson(ExampleConfig()));
    QCOMPARE(exact.Errors, QString());

    TBeaconConfig odd = ExampleConfig();
    odd.Schedules[5].Enabled = 2; // a slot the window shows as not in use, with a byte in it
    // The same beacon goes on with the new configuration, so the second run differs from the first
    // in that one byte.
    SetConfig(beacon, odd);
    const TRun inexact = Run(At(beacon.Port()) + QStringList{u"read"_s, u"--format"_s, u"json"_s});
    QCOMPARE(inexact.Code, int(ExitSuccess));
    // The output equals that of the unchanged example: the 2 in the unused slot has vanished from
    // the profile. That loss is what the note is for.
    QCOMPARE(inexact.Output.toUtf8(), ConfigToProfileJson(ExampleConfig()));
    QVERIFY2(inexact.Errors.contains(u"use --format hex for an exact backup"_s), qPrintable(inexact.Errors));
    // One note on one line, not one for each byte that does not fit.
    QCOMPARE(inexact.Errors.count(u'\n'), 1);
}

void TestCommandLine::readHexPrintsTheExactBytes() {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(3);
    // Random bytes need not form a sensible configuration. The hex form must pass them on without
    // interpreting them and, unlike the profile, without any note.
    const TBeaconConfig config = RandomConfigBytes(random);
    TSimulatorThread beacon(StillBeacon({}, config));
    const TRun run = Run(At(beacon.Port()) + QStringList{u"read"_s, u"--format=hex"_s});
    QCOMPARE(run.Code, int(ExitSuccess));
    QCOMPARE(run.Output, QString::fromLatin1(RecordBytes(config).toHex()) + u'\n');
    QCOMPARE(run.Errors, QString());
}

void TestCommandLine::writeJsonSendsWhatApplyBuilds() {
    QTemporaryDir directory;
    const QString path = directory.filePath(u"profile.json"_s);
    // ExampleProfile and ExampleConfig() are the same configuration as text and as bytes. Many
    // tests here rest on that pairing, so a change to one needs the matching change to the other.
    QVERIFY(WriteFile(path, ExampleProfile));

    TSimulatorThread beacon(StillBeacon());
    const TRun run = Run(At(beacon.Port()) + QStringList{u"write"_s, path});
    QCOMPARE(run.Code, int(ExitSuccess));
    QCOMPARE(run.Output, u"Configuration written to the beacon at 127.0.0.1:%1.\n"_s.arg(beacon.Port()));
    QCOMPARE(run.Errors, QString());
    QVERIFY(beacon.WaitIdle());
    // The list must hold exactly one frame: a plain write sends the record once and reads nothing
    // before or after it.
    QCOMPARE(beacon.Requests(), QList<QByteArray>{WriteFrame(ExampleConfig())});
}

// No --format is given, so the program has to recognise the hex form from the content. The blanks
// in front, the capital digits and the newline at the end must not disturb that.
void TestCommandLine::writeHexFromStandardInputRestoresAnyBytes() {
    QRandomGenerator random(11);
    const TBeaconConfig config = RandomConfigBytes(random);
    TSimulatorThread beacon(StillBeacon());
    const TRun run =
        Run(At(beacon.Port()) + QStringList{u"write"_s, u"-"_s}, "  " + ConfigToHex(config).toUpper() + "\n");
    QCOMPARE(run.Code, int(ExitSuccess));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.Requests(), QList<QByteArray>{WriteFrame(config)});
    // The frame check above shows what was sent; this one shows what the beacon kept. Both are
    // compared as raw bytes, so fields without a sensible value count too.
    QCOMPARE(RecordBytes(beacon.State().Config), RecordBytes(config));
}

void TestCommandLine::readThenWriteGivesTheSameBytes() {
    // The two round trips through the program's own output: a profile for canonical configurations,
    // a hex backup for any bytes at all.
    TSimulatorThread beacon(StillBeacon());
    // The seed is fixed and one generator serves the whole loop, so the rounds differ from each
    // other but are the same on each run.
    QRandomGenerator random(2024);
    for (int i = 0; i < 40; ++i) {
        // Even rounds go through a profile, odd ones through hex, 20 of each. The profile rounds
        // need canonical configurations, since other bytes would not survive that form.
        const bool json = i % 2 == 0;
        const TBeaconConfig config = json ? RandomCanonicalConfig(random) : RandomConfigBytes(random);
        SetConfig(beacon, config);
        const TRun read =
            Run(At(beacon.Port()) + QStringList{u"read"_s, u"--format"_s, json ? u"json"_s : u"hex"_s});
        QCOMPARE(read.Code, int(ExitSuccess));
        // No note may appear here: a canonical configuration fits a profile exactly, and hex is
        // exact by nature.
        QCOMPARE(read.Errors, QString());
        // Clears the beacon between the read and the write. Without it the last comparison would
        // succeed even if the write did nothing, because the beacon would still hold the
        // configuration.
        SetConfig(beacon, TBeaconConfig{});
        const TRun write = Run(At(beacon.Port()) + QStringList{u"write"_s, u"-"_s}, read.Output.toUtf8());
        QCOMPARE(write.Code, int(ExitSuccess));
        QVERIFY(beacon.WaitIdle());
        // Compared as spaced hex, so that a failure prints readable bytes.
        QCOMPARE(RecordBytes(beacon.State().Config).toHex(' '), RecordBytes(config).toHex(' '));
    }
}

// Calls RunZyBeacon directly, because Run takes its input as a byte array and this test needs a
// device of its own. The argument list therefore starts with the program name. A program that
// trusted a single read would see 7 bytes of the profile and refuse it as broken JSON.
void TestCommandLine::standardInputArrivingInPiecesIsReadWhole() {
    TSimulatorThread beacon(StillBeacon());
    TTrickle input(ExampleProfile);
    QString output;
    QString errors;
    QTextStream outputStream(&output);
    QTextStream errorStream(&errors);
    const int code = RunZyBeacon(QStringList{u"zybeacon"_s, u"write"_s, u"-"_s} + At(beacon.Port()), input,
                                 outputStream, errorStream, Settings());
    QCOMPARE(code, int(ExitSuccess));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(RecordBytes(beacon.State().Config), RecordBytes(ExampleConfig()));
}

// Each row gives extra options, the input and the start of the message expected after the source's
// name. The rows made from ExampleProfile change one thing in it, so the message can be traced to
// that change.
void TestCommandLine::badInputIsRefusedBeforeAnyConnection_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("errorPart");

    // 172 digits for the 86 bytes of a record; the rows about length cut or extend this text.
    const QByteArray hex = ConfigToHex(ExampleConfig());
    QTest::newRow("malformed JSON") << QStringList{} << QByteArray(R"({"mode": "off", )")
                                    << u"profile: not valid JSON"_s;
    // The replacement changes each "days" key in the profile, but the message names the one in the
    // first schedule.
    QTest::newRow("unknown field") << QStringList{}
                                   << QByteArray(ExampleProfile).replace("\"days\"", "\"weekdays\"")
                                   << u"schedules[0].weekdays: unknown field"_s;
    // One above the upper limit of 30000, in the last of the three addresses, which is index 2 in
    // the message.
    QTest::newRow("value out of range")
        << QStringList{} << QByteArray(ExampleProfile).replace("30000", "30001")
        << u"sendScheduleTo[2]: must be a whole number from 0 to 30000"_s;
    QTest::newRow("day past its month")
        << QStringList{}
        << QByteArray(ExampleProfile).replace("15, \"month\": \"june\"", "31, \"month\": \"june\"")
        << u"schedules[0].from.day"_s;
    QTest::newRow("scheduled without a schedule")
        << QStringList{}
        << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": []})")
        << u"schedules: mode \"scheduled\" needs at least one schedule"_s;
    // 170 digits make 85 bytes. The length is kept even, so the fault is a missing byte and not
    // half a byte.
    QTest::newRow("hex one byte short") << QStringList{} << hex.left(170) << u"hex: 85 bytes"_s;
    // Two more digits, 174 in all, make 87 bytes.
    QTest::newRow("hex one byte long") << QStringList{} << hex + "ff" << u"hex: 87 bytes"_s;
    // Input that does not look like JSON is taken as hex, so the complaint is about the first
    // character that is no hex digit.
    QTest::newRow("not hex") << QStringList{} << QByteArray("mode=off") << u"hex: 'm' at offset 0"_s;
    QTest::newRow("empty") << QStringList{} << QByteArray(" \n") << u"empty"_s;
    // A format that is named wins over the one the content suggests; the same digits without the
    // option would be accepted.
    QTest::newRow("hex read as JSON")
        << QStringList{u"--format"_s, u"json"_s} << hex << u"profile: not valid JSON"_s;
    QTest::newRow("JSON read as hex")
        << QStringList{u"--format"_s, u"hex"_s} << ExampleProfile << u"hex: '{'"_s;
    // One byte above the limit of 1 << 20 = 1048576. The letter a is a valid hex digit, so the
    // message must come from the size and not from the characters.
    QTest::newRow("too large") << QStringList{} << QByteArray((1 << 20) + 1, 'a')
                               << u"larger than 1048576 bytes"_s;
}

void TestCommandLine::badInputIsRefusedBeforeAnyConnection() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QString, errorPart);

    // A beacon that would answer is running, so a count of 0 connections shows that the program
    // chose not to connect.
    TSimulatorThread beacon(StillBeacon());
    const TRun run = Run(At(beacon.Port()) + options + QStringList{u"write"_s, u"-"_s}, input);
    QCOMPARE(run.Code, int(ExitBadInput));
    QCOMPARE(run.Output, QString());
    // The message starts with the program and the source, then names the field or the offset.
    // Together with the two checks below it has to be a single line that also tells the user the
    // beacon was left alone.
    QVERIFY2(run.Errors.startsWith(u"zybeacon: standard input: "_s + errorPart), qPrintable(run.Errors));
    QVERIFY2(run.Errors.endsWith(u"; nothing was sent\n"_s), qPrintable(run.Errors));
    QCOMPARE(run.Errors.count(u'\n'), 1);
    // Waiting first makes sure that a connection still under way would be counted.
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), 0);
}

void TestCommandLine::unreadableFileIsBadInput() {
    QTemporaryDir directory;
    // The folder is new and empty, so nothing can exist under this name.
    const QString missing = directory.filePath(u"none.json"_s);
    TSimulatorThread beacon(StillBeacon());
    const TRun run = Run(At(beacon.Port()) + QStringList{u"write"_s, missing});
    QCOMPARE(run.Code, int(ExitBadInput));
    QVERIFY2(run.Errors.startsWith(u"zybeacon: %1: cannot be read"_s.arg(missing)), qPrintable(run.Errors));
    QCOMPARE(beacon.ConnectionCount(), 0);
}

void TestCommandLine::filesFromEverydayEditors_data() {
    // One profile and one backup as Notepad and others save them: with or without a UTF-8 mark, with LF,
    // CRLF or CR line endings, and as UTF-16 of either byte order. An empty error means: written.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("error");

    // A copy that may be changed: the line breaks go into it below.
    QByteArray hex = ConfigToHex(ExampleConfig());
    // Half of the 172 digits, so both lines hold 86 digits or 43 bytes and no byte is split by the
    // break.
    hex.insert(86, '\n').append('\n'); // wrapped over two lines
    const QByteArray profile = ExampleProfile + '\n';
    const QByteArray bytes = RecordBytes(ExampleConfig());
    // Each kind gives six rows that must be written, three line endings with and without the mark,
    // and two UTF-16 rows that must be refused: 16 rows in all.
    for (const auto &[kind, text] : {std::pair{"profile", profile}, std::pair{"backup", hex}}) {
        for (const auto &[endingName, ending] :
             {std::pair{"LF", "\n"}, std::pair{"CRLF", "\r\n"}, std::pair{"CR", "\r"}}) {
            // replace works in place, hence the copy; the next ending must start from the text
            // with plain LF again.
            const QByteArray lines = QByteArray(text).replace("\n", ending);
            QTest::addRow("%s, %s", kind, endingName) << lines << bytes << QString();
            QTest::addRow("%s, %s, UTF-8 mark", kind, endingName)
                << "\xEF\xBB\xBF" + lines << bytes << QString();
        }
        const QString unicode = QString::fromUtf8(QByteArray(text).replace("\n", "\r\n"));
        // The byte order marks of UTF-16, FF FE for little-endian and FE FF for big-endian. The
        // refusal must name the byte order found.
        QByteArray little("\xFF\xFE");
        QByteArray big("\xFE\xFF");
        for (const QChar c : unicode) {
            // Each 16-bit unit is split by hand, so the result does not depend on the byte order
            // of the machine. The letter A, U+0041, becomes 41 00 here and 00 41 in the other
            // array.
            little.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            big.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::addRow("%s, UTF-16 LE", kind)
            << little << QByteArray() << u"saved as UTF-16 (little-endian); save it as UTF-8 instead"_s;
        QTest::addRow("%s, UTF-16 BE", kind)
            << big << QByteArray() << u"saved as UTF-16 (big-endian); save it as UTF-8 instead"_s;
    }
}

void TestCommandLine::filesFromEverydayEditors() {
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, expected);
    QFETCH(QString, error);

    QTemporaryDir directory;
    const QString path = directory.filePath(u"saved.txt"_s);
    QVERIFY(WriteFile(path, contents));

    TSimulatorThread beacon(StillBeacon());
    // The same bytes go in as a file and then through standard input, since both ways must treat
    // marks, line endings and encodings alike.
    for (const QString &input : {path, u"-"_s}) {
        const TRun run = Run(At(beacon.Port()) + QStringList{u"write"_s, input}, contents);
        QVERIFY(beacon.WaitIdle());
        if (error.isEmpty()) {
            QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
            QCOMPARE(RecordBytes(beacon.State().Config), expected);
            // Clears the beacon, so that the pass through standard input cannot succeed on what
            // the file pass has left there.
            SetConfig(beacon, TBeaconConfig{});
        } else {
            QCOMPARE(run.Code, int(ExitBadInput));
            // The message names the source as the user gave it: the path, or "standard input" for
            // the dash.
            const QString source = input == u"-" ? u"standard input"_s : path;
            QCOMPARE(run.Errors, u"zybeacon: %1: %2; nothing was sent\n"_s.arg(source, error));
            // The count covers the beacon's whole life, so after the second pass it speaks for
            // both.
            QCOMPARE(beacon.ConnectionCount(), 0);
        }
    }
}

// One kind of bad answer for each of the four commands: none at all, a reply cut off, a wrong
// first byte and a refusal. The outcome must be the same for them all.
void TestCommandLine::beaconThatDoesNotAnswerRightGivesCode1_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fault");

    QTest::newRow("node, silent") << u"node"_s << u"silent"_s;
    QTest::newRow("info, cut short") << u"info"_s << u"close-after=20"_s;
    QTest::newRow("read, wrong STX") << u"read"_s << u"corrupt=0"_s;
    QTest::newRow("write, not acknowledged") << u"write"_s << u"nak"_s;
}

void TestCommandLine::beaconThatDoesNotAnswerRightGivesCode1() {
    QFETCH(QString, command);
    QFETCH(QString, fault);

    TSimulatorThread beacon(StillBeacon());
    // The fault is not tied to one connection, so the later attempts fail like the first.
    beacon.SetFaults(Faults({fault}));
    QStringList arguments = At(beacon.Port()) + QStringList{command};
    if (command == u"write")
        arguments.append(u"-"_s);
    // The input is passed for each command, but write is the one that is told to read it, through
    // the dash.
    const TRun run = Run(arguments, ConfigToHex(ExampleConfig()));
    QCOMPARE(run.Code, int(ExitNoAnswer));
    QCOMPARE(run.Output, QString());
    QCOMPARE(
        run.Errors,
        u"zybeacon: no valid answer from the beacon at 127.0.0.1:%1 after 3 attempts\n"_s.arg(beacon.Port()));
    QVERIFY(beacon.WaitIdle());
    // Each attempt opens a connection of its own, so three attempts show as three connections.
    QCOMPARE(beacon.ConnectionCount(), 3);
}

void TestCommandLine::refusedConnectGivesCode2AtOnce() {
    // A loopback port that refuses connections, so the failure comes as an answer and not through
    // a time-out.
    const quint16 port = RefusingPort();
    const TRun run = Run(At(port) + QStringList{u"read"_s});
    QCOMPARE(run.Code, int(ExitConnectFailed));
    QCOMPARE(run.Output, QString());
    QVERIFY2(run.Errors.startsWith(u"zybeacon: cannot connect to the beacon at 127.0.0.1:%1: "_s.arg(port)),
             qPrintable(run.Errors));
    // The reason comes from outside the program's own wording, so just the word is looked for, in
    // either case.
    QVERIFY2(run.Errors.contains(u"refused"_s, Qt::CaseInsensitive), qPrintable(run.Errors));
}

void TestCommandLine::unansweredConnectGivesCode2WithTheTimeOut() {
    // Here the connect gets no answer at all, neither accepted nor refused, so the client's own
    // time-out has to end it.
    TFullBacklogListener listener;
    TCommandLineSettings settings = Settings();
    settings.Runner.ConnectTimeoutMs = 300;
    // Far longer than the connect time-out on purpose. A run that paused before a retry would need
    // at least 300 + 3000 ms and so miss the upper bound checked below.
    settings.Runner.RetryPauseMs = 3000;
    QElapsedTimer timer;
    timer.start();
    const TRun run = Run(At(listener.Port()) + QStringList{u"node"_s}, {}, settings);
    // One connect time-out, no pause and no second attempt.
    QVERIFY(timer.elapsed() >= 300 && timer.elapsed() < 3000);
    QCOMPARE(run.Code, int(ExitConnectFailed));
    QCOMPARE(run.Errors,
             u"zybeacon: cannot connect to the beacon at 127.0.0.1:%1: Connect timed out.\n"_s.arg(
                 listener.Port()));
}

// Wrong use of the command line, as opposed to wrong content of a file, which has exit code 3 or
// other codes of its own.
void TestCommandLine::commandLineErrorsGiveCode4_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errorPart");

    // Every row names a loopback beacon (or a bad one that could only be loopback), so no mistake here
    // can ever reach a real address.
    const QStringList here{u"--beacon"_s, u"127.0.0.1:9"_s};
    QTest::newRow("no command") << here << u"a command is needed"_s;
    QTest::newRow("unknown command") << here + QStringList{u"reboot"_s} << u"unknown command \"reboot\""_s;
    QTest::newRow("write without file") << here + QStringList{u"write"_s} << u"write needs one FILE"_s;
    QTest::newRow("write with two files")
        << here + QStringList{u"write"_s, u"a"_s, u"b"_s} << u"write needs one FILE"_s;
    QTest::newRow("node with a file") << here + QStringList{u"node"_s, u"x"_s} << u"one too many"_s;
    // 0 is no port one can connect to, so the lowest number accepted has to be above it.
    QTest::newRow("port 0") << QStringList{u"--beacon"_s, u"127.0.0.1:0"_s, u"node"_s}
                            << u"--beacon \"127.0.0.1:0\""_s;
    // A port has 16 bits, so 65535 is the largest. A number cut to 16 bits without a check would
    // turn 70000 into 4464.
    QTest::newRow("port too large") << QStringList{u"--beacon"_s, u"127.0.0.1:70000"_s, u"node"_s}
                                    << u"--beacon"_s;
    QTest::newRow("port not a number")
        << QStringList{u"--beacon"_s, u"127.0.0.1:x"_s, u"node"_s} << u"--beacon"_s;
    QTest::newRow("host missing") << QStringList{u"--beacon"_s, u":40020"_s, u"node"_s} << u"--beacon"_s;
    // Names are refused even when the system could resolve them; the address has to be given as
    // numbers.
    QTest::newRow("host name") << QStringList{u"--beacon"_s, u"localhost6:1"_s, u"node"_s}
                               << u"--beacon \"localhost6:1\": the host must be an IPv4 address"_s;
    // Refused although both values are the same, so the rule is about the option and not about
    // conflicting addresses.
    QTest::newRow("beacon twice") << here + here + QStringList{u"node"_s} << u"--beacon may be given once"_s;
    QTest::newRow("unknown format") << here + QStringList{u"read"_s, u"--format"_s, u"xml"_s}
                                    << u"--format \"xml\""_s;
    QTest::newRow("format for node") << here + QStringList{u"node"_s, u"--format"_s, u"hex"_s}
                                     << u"--format applies to read, write and diff"_s;
    QTest::newRow("json for write") << here + QStringList{u"write"_s, u"-"_s, u"--json"_s}
                                    << u"--json applies to"_s;
    // --json asks for a profile and --format hex for raw bytes. The program refuses instead of
    // letting one of them win.
    QTest::newRow("json and hex") << here + QStringList{u"read"_s, u"--json"_s, u"--format"_s, u"hex"_s}
                                  << u"contradict"_s;
    QTest::newRow("unknown option") << here + QStringList{u"node"_s, u"--retries=9"_s} << u"retries"_s;
    QTest::newRow("diff without file") << here + QStringList{u"diff"_s} << u"diff needs one FILE"_s;
    QTest::newRow("verify for read") << here + QStringList{u"read"_s, u"--verify"_s}
                                     << u"--verify applies to write"_s;
    QTest::newRow("backup for write")
        << here + QStringList{u"write"_s, u"-"_s, u"--backup"_s} << u"--backup applies to read"_s;
}

void TestCommandLine::commandLineErrorsGiveCode4() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, errorPart);

    // The input is there for the rows that read standard input, so that a missing input cannot be
    // the reason for the failure.
    const TRun run = Run(arguments, "{}");
    QCOMPARE(run.Code, int(ExitUsage));
    QCOMPARE(run.Output, QString());
    QVERIFY2(run.Errors.contains(errorPart), qPrintable(run.Errors));
    // Each usage error ends with the pointer to the help, whatever comes before it.
    QVERIFY(run.Errors.endsWith(u"Try 'zybeacon --help'.\n"_s));
}

void TestCommandLine::helpAndVersion() {
    const TRun help = Run({u"--help"_s});
    QCOMPARE(help.Code, int(ExitSuccess));
    QVERIFY(help.Output.startsWith(u"Usage: zybeacon COMMAND"_s));
    QVERIFY(help.Output.contains(u"Exit codes"_s));
    // The default address as the help text names it; --help connects nowhere.
    QVERIFY(help.Output.contains(
        u"(default\n                        192.168.12.1:40020; the port is 40020 when left out)"_s));
    // The command next to --version is not carried out: the version is the whole output.
    const TRun version = Run({u"read"_s, u"--version"_s});
    QCOMPARE(version.Code, int(ExitSuccess));
    QCOMPARE(version.Output, u"zybeacon "_s + ZyBeaconVersion() + u'\n');
}

// Each row names texts that the help must contain and texts that belong elsewhere, so a help that
// simply printed everything would fail.
void TestCommandLine::helpOfOneCommand_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QStringList>("options"); // the command's own, listed
    QTest::addColumn<QStringList>("others");  // of other commands only, never listed
    // The FILE is missing here, which is a usage error without --help; the request for help has to
    // be handled before the arguments are checked.
    QTest::newRow("write --help") << QStringList{u"write"_s, u"--help"_s}
                                  << u"Usage: zybeacon write FILE [options]"_s
                                  << QStringList{u"--verify"_s, u"--beacon HOST[:PORT]"_s, u"--verbose"_s}
                                  << QStringList{u"--standard"_s, u"Exit codes"_s, u"provision PROFILE"_s};
    QTest::newRow("help write") << QStringList{u"help"_s, u"write"_s}
                                << u"Usage: zybeacon write FILE [options]"_s << QStringList{u"--verify"_s}
                                << QStringList{u"--standard"_s, u"Exit codes"_s};
    // The short form, and after a complete command: the file need not exist, as nothing is read.
    QTest::newRow("with its argument")
        << QStringList{u"write"_s, u"profile.json"_s, u"-h"_s} << u"Usage: zybeacon write FILE [options]"_s
        << QStringList{u"--verify"_s} << QStringList{u"--standard"_s};
    // The beacon options must be absent for report, while the commands that talk to a beacon list
    // them.
    QTest::newRow("help report") << QStringList{u"help"_s, u"report"_s}
                                 << u"Usage: zybeacon report [options]"_s
                                 << QStringList{u"--standard PROFILE"_s, u"--output FILE"_s, u"--low VOLTS"_s}
                                 << QStringList{u"--verify"_s, u"--beacon"_s};
    QTest::newRow("info --help") << QStringList{u"info"_s, u"--help"_s} << u"Usage: zybeacon info [options]"_s
                                 << QStringList{u"--json"_s, u"--record"_s, u"--beacon"_s}
                                 << QStringList{u"--output"_s};
    QTest::newRow("help alone is the whole help")
        << QStringList{u"help"_s} << u"Usage: zybeacon COMMAND"_s
        << QStringList{u"Exit codes"_s, u"provision PROFILE"_s} << QStringList{};
}

void TestCommandLine::helpOfOneCommand() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    QFETCH(QStringList, options);
    QFETCH(QStringList, others);
    // A help text that names no default endpoint must not leave Qt complaining about unused arguments.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    const TRun run = Run(arguments);
    QCOMPARE(run.Errors, QString());
    QCOMPARE(run.Code, int(ExitSuccess));
    QVERIFY2(run.Output.startsWith(usage), qPrintable(run.Output));
    // as_const keeps the loop from detaching the Qt list, which a range-based for over a non-const
    // one could do.
    for (const QString &option : std::as_const(options))
        QVERIFY2(run.Output.contains(option), qPrintable(option + u"\n"_s + run.Output));
    // On a failure the message begins with the text in question, followed by the whole help.
    for (const QString &other : std::as_const(others))
        QVERIFY2(!run.Output.contains(other), qPrintable(other + u"\n"_s + run.Output));
}

// Both ways of asking for help must reject an unknown name; falling back to the general help would
// hide a typing mistake.
void TestCommandLine::helpOfAnUnknownCommandIsAUsageError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("help of no such command")
        << QStringList{u"help"_s, u"frobnicate"_s} << u"unknown command \"frobnicate\""_s;
    QTest::newRow("--help of no such command")
        << QStringList{u"frobnicate"_s, u"--help"_s} << u"unknown command \"frobnicate\""_s;
    QTest::newRow("help of two") << QStringList{u"help"_s, u"read"_s, u"write"_s}
                                 << u"help takes one command"_s;
}

void TestCommandLine::helpOfAnUnknownCommandIsAUsageError() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, errorPart);
    const TRun run = Run(arguments);
    QCOMPARE(run.Code, int(ExitUsage));
    QCOMPARE(run.Output, QString());
    QVERIFY2(run.Errors.contains(errorPart), qPrintable(run.Errors));
}

void TestCommandLine::verboseShowsEachFrameAndAttemptForThisRunOnly() {
    TSimulatorThread beacon(StillBeacon(TNodeIdent{42, {0, 0, 0}}));
    // The first connection's reply arrives with its last byte, the ETX, inverted.
    beacon.SetConnectionScript(Script({u"corrupt=7"_s}));
    // Reply byte 7 is the last of eight, so 03 arrives as fc and the first attempt fails. The
    // script covers the first connection alone, and the second attempt gets the reply unharmed.
    const TRun run = Run(At(beacon.Port()) + QStringList{u"node"_s, u"--verbose"_s});
    QCOMPARE(run.Code, int(ExitSuccess));
    // The log goes to the error stream, so the output is the same as without --verbose.
    QCOMPARE(run.Output, u"Node address: 00042\n"_s);
    // The lines are looked for one by one, without a check of their order or of what stands around
    // them.
    for (const QString &line :
         {u"zybeacon.link: connecting to 127.0.0.1"_s, u"zybeacon.link: sent 02 14 00 03"_s,
          u"zybeacon.link: received 02 14 2a 00 00 00 00 fc"_s, u"zybeacon.link: ReadNode attempt 1 failed"_s,
          u"zybeacon.link: received 02 14 2a 00 00 00 00 03"_s,
          u"zybeacon.link: ReadNode attempt 2 succeeded"_s})
        QVERIFY2(run.Errors.contains(line), qPrintable(run.Errors));
    // The logging category is global to the process. A run that left it switched on would make
    // later runs in this same process noisy, which the second run below checks as well.
    QVERIFY(!lcBeaconLink().isDebugEnabled());

    const TRun quiet = Run(At(beacon.Port()) + QStringList{u"node"_s});
    QCOMPARE(quiet.Errors, QString());
}

// One simulator lives through the whole test, and each step starts from the configuration the step
// before has left. The order of the steps matters.
void TestCommandLine::againstTheSimulator() {
    TSimulatorThread simulator;
    const QStringList at = At(simulator.Port());

    const TRun write = Run(at + QStringList{u"write"_s, u"-"_s}, ExampleProfile);
    QCOMPARE(write.Code, int(ExitSuccess));
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(ExampleConfig()));
    const TRun hex = Run(at + QStringList{u"read"_s, u"--format"_s, u"hex"_s});
    QCOMPARE(hex.Output, QString::fromLatin1(ConfigToHex(ExampleConfig())) + u'\n');

    TBeaconConfig odd;
    // A5 in each byte gives values that no profile can express, so hex is the one form that can
    // bring them back.
    std::memset(&odd, 0xA5, sizeof odd);
    const TRun restore = Run(at + QStringList{u"write"_s, u"-"_s}, ConfigToHex(odd));
    QCOMPARE(restore.Code, int(ExitSuccess));
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(odd));
    const TRun profile = Run(at + QStringList{u"read"_s});
    QCOMPARE(profile.Code, int(ExitSuccess));
    // The read succeeds although the profile is inexact; the hint to the hex form is a note and
    // not an error.
    QVERIFY(profile.Errors.contains(u"--format hex"_s));

    simulator.SetFaults(Faults({u"nak"_s}));
    const TRun refused = Run(at + QStringList{u"write"_s, u"-"_s}, ExampleProfile);
    QCOMPARE(refused.Code, int(ExitNoAnswer));
    // Still the A5 bytes from the restore: a write that is refused must not change the beacon. Had
    // the example been in place already, this would prove nothing.
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(odd));
}

// Each row sets the beacon's raw bytes against a file and lists the lines expected. Bytes and not
// a profile describe the beacon, so that differences a profile cannot show can be set up too.
void TestCommandLine::diffNamesEachDifferingField_data() {
    QTest::addColumn<QByteArray>("beaconBytes");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output"); // %1: the beacon's endpoint

    QTest::newRow("identical") << RecordBytes(ExampleConfig()) << ExampleProfile << int(ExitSuccess)
                               << u"The beacon at %1 holds this configuration.\n"_s;
    // Schedules[2] is the third slot and is reported as "slot 3", while the relay addresses keep
    // the index from 0 that the profile uses.
    TBeaconConfig changed = ExampleConfig();
    changed.Slave1 = 13;
    changed.Schedules[2].FromHour = 22;
    changed.Schedules[2].FromMinute = 0;
    QTest::newRow("a relay and a time")
        << RecordBytes(changed) << ExampleProfile << int(ExitDiffers)
        << u"sendScheduleTo[0]: 13 on the beacon, 12 in the profile\n"
           "schedules[slot 3].from.time: 22:00 on the beacon, 21:30 in the profile\n"_s;
    // The relay addresses are 12, 0 and 30000 as in the profile, and the schedules are empty. The
    // mode is still the one difference expected: the schedules are not listed one by one as
    // missing.
    TBeaconConfig alwaysOn{};
    alwaysOn.Mode = 1;
    alwaysOn.Flash = 0x20;
    alwaysOn.Slave1 = 12;
    alwaysOn.Slave3 = 30000;
    QTest::newRow("mode") << RecordBytes(alwaysOn) << ExampleProfile << int(ExitDiffers)
                          << u"mode: always-on on the beacon, scheduled in the profile\n"_s;
    // The profile has no field for this byte, so the difference is reported by its offset in the
    // record. It must not be passed over, or diff would call two different records identical.
    TBeaconConfig hidden = ExampleConfig();
    hidden.Schedules[0].FromDay = 5; // slot 1 is not in use, so the window shows nothing of it
    QTest::newRow("a byte the window does not show")
        << RecordBytes(hidden) << ExampleProfile << int(ExitDiffers)
        << u"byte 4: 0x05 on the beacon, 0x00 in the profile\n"_s;
    // The same beacon bytes as in the row above, but a hex backup carries the hidden byte as well,
    // so nothing differs.
    QTest::newRow("against a hex backup, identical")
        << RecordBytes(hidden) << ConfigToHex(hidden) << int(ExitSuccess)
        << u"The beacon at %1 holds this configuration.\n"_s;
}

void TestCommandLine::diffNamesEachDifferingField() {
    QFETCH(QByteArray, beaconBytes);
    QFETCH(QByteArray, file);
    QFETCH(int, code);
    QFETCH(QString, output);

    TSimulatorOptions options;
    // Copies raw bytes over the struct; beaconBytes has to hold a full record, which RecordBytes
    // gives.
    std::memcpy(&options.State.Config, beaconBytes.constData(), sizeof options.State.Config);
    TSimulatorThread simulator(options);
    const TRun run = Run(At(simulator.Port()) + QStringList{u"diff"_s, u"-"_s}, file);
    QCOMPARE(run.Errors, QString());
    QCOMPARE(run.Code, code);
    // The rows cannot know the port, which is settled when the simulator starts, so %1 is filled
    // in here. Rows without %1 must not reach this with an endpoint they do not print.
    QCOMPARE(run.Output, output.arg(EndpointText(simulator.Endpoint())));
    QCOMPARE(RecordBytes(simulator.State().Config), beaconBytes); // diff only reads
}

void TestCommandLine::diffAsJson() {
    TSimulatorOptions options;
    options.State.Config = ExampleConfig();
    // Slot 3 is in use in the profile and switched off on the beacon. That is expected as one
    // difference for the slot, without its times and days.
    options.State.Config.Schedules[2].Enabled = 0;
    TSimulatorThread simulator(options);
    const TRun run = Run(At(simulator.Port()) + QStringList{u"diff"_s, u"--json"_s, u"-"_s}, ExampleProfile);
    QCOMPARE(run.Code, int(ExitDiffers));
    const QJsonObject expected{{u"identical"_s, false},
                               {u"differences"_s, QJsonArray{QJsonObject{{u"field"_s, u"schedules[slot 3]"_s},
                                                                         {u"beacon"_s, u"not in use"_s},
                                                                         {u"profile"_s, u"in use"_s}}}}};
    QCOMPARE(QJsonDocument::fromJson(run.Output.toUtf8()).object(), expected);

    // Node and info are taken over unchanged, so the configuration is what makes the second result
    // differ.
    simulator.SetState({options.State.Node, ExampleConfig(), options.State.Info});
    const TRun same = Run(At(simulator.Port()) + QStringList{u"diff"_s, u"--json"_s, u"-"_s}, ExampleProfile);
    QCOMPARE(same.Code, int(ExitSuccess));
    // With no differences the array is still there, but empty, so a script can read the same keys
    // in both cases.
    QCOMPARE(QJsonDocument::fromJson(same.Output.toUtf8()).object(),
             (QJsonObject{{u"identical"_s, true}, {u"differences"_s, QJsonArray{}}}));
}

void TestCommandLine::diffOfBadInputConnectsNowhere() {
    TSimulatorThread beacon(StillBeacon());
    const TRun run =
        Run(At(beacon.Port()) + QStringList{u"diff"_s, u"-"_s}, ConfigToHex(ExampleConfig()).left(170));
    QCOMPARE(run.Code, int(ExitBadInput));
    QCOMPARE(run.Errors, u"zybeacon: standard input: hex: 85 bytes; a backup holds exactly 86 bytes (172 hex "
                         "digits); nothing was sent\n"_s);
    // diff needs both the file and the beacon. The file has to be checked first, so that a bad one
    // costs no connection.
    QCOMPARE(beacon.ConnectionCount(), 0);
}

// The column "written" tells whether the simulator must hold the new configuration afterwards,
// which is separate from the exit code: a failed verification still leaves it written. In the
// corrupted row the low address byte 12, 0x0C, is inverted to 0xF3 and so reads as 243; the stored
// value stays right. Limiting a fault to read-config lets the write itself through.
void TestCommandLine::writeVerifyReadsBack_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errors"); // %1: the beacon's endpoint
    QTest::addColumn<bool>("written");

    QTest::newRow("the beacon holds what was written") << QString() << int(ExitSuccess) << QString() << true;
    // Reply byte 82 is the low byte of the first relay address (frame start, command, then offset 80).
    QTest::newRow("read-back corrupted")
        << u"corrupt=82,command=read-config"_s << int(ExitNoAnswer)
        << u"zybeacon: verification failed: the beacon at %1 acknowledged the write but holds another "
           "configuration; sendScheduleTo[0]: 243 on the beacon, 12 written\n"_s
        << true;
    QTest::newRow("read-back unanswered")
        << u"silent,command=read-config"_s << int(ExitNoAnswer)
        << u"zybeacon: no valid answer from the beacon at %1 after 3 attempts\n"
           "zybeacon: the configuration was written and acknowledged, but could not be read back to verify "
           "it\n"_s
        << true;
    // The fault is not limited to one command, so the write is never acknowledged. There is
    // nothing to verify then, and the message says nothing of a read-back.
    QTest::newRow("write refused") << u"nak"_s << int(ExitNoAnswer)
                                   << u"zybeacon: no valid answer from the beacon at %1 after 3 attempts\n"_s
                                   << false;
}

void TestCommandLine::writeVerifyReadsBack() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, errors);
    QFETCH(bool, written);

    TSimulatorThread simulator;
    if (!fault.isEmpty())
        simulator.SetFaults(Faults({fault}));
    const TRun run =
        Run(At(simulator.Port()) + QStringList{u"write"_s, u"--verify"_s, u"-"_s}, ExampleProfile);
    const QString at = EndpointText(simulator.Endpoint());
    // Compared before the exit code, so that a failure shows the message and not just a number.
    QCOMPARE(run.Errors, errors.arg(at));
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Output, code == ExitSuccess
                             ? u"Configuration written to the beacon at %1 and verified.\n"_s.arg(at)
                             : QString());
    // Compares the truth of the equality with the expected flag, so the refused write is also
    // checked to have changed nothing.
    QCOMPARE(RecordBytes(simulator.State().Config) == RecordBytes(ExampleConfig()), written);
}

void TestCommandLine::readBackupKeepsEachDistinctConfigurationOnce() {
    QTemporaryDir root;
    TCommandLineSettings settings = Settings();
    // A root in a temporary folder, so the test neither sees nor adds to backups kept elsewhere.
    settings.BackupRoot = root.path();
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 4711;
    options.State.Config = ExampleConfig();
    TSimulatorThread simulator(options);
    const QStringList read = At(simulator.Port()) + QStringList{u"read"_s, u"--backup"_s};
    // Backups lie in a folder per node, named with the address padded to five digits. The folder
    // need not exist yet.
    const QDir node(root.filePath(u"04711"_s));

    const TRun first = Run(read, {}, settings);
    QCOMPARE(first.Code, int(ExitSuccess));
    // The backup comes on top of the normal output, which stays the profile.
    QCOMPARE(first.Output, QString::fromUtf8(ConfigToProfileJson(ExampleConfig())));
    const QStringList files = node.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The digits in the name change from run to run, so the form is checked and the real name is
    // taken from the folder.
    QVERIFY2(QRegularExpression(u"^\\d{8}-\\d{6}-01\\.hex$"_s).match(files.front()).hasMatch(),
             qPrintable(files.front()));
    QCOMPARE(first.Errors,
             u"zybeacon: backup kept in %1\n"_s.arg(QDir::toNativeSeparators(node.filePath(files.front()))));
    QFile backup(node.filePath(files.front()));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    // The file is hex although a profile was printed, so the backup is exact in any case, and it
    // can be given to write as it is.
    QCOMPARE(backup.readAll(), ConfigToHex(ExampleConfig()) + '\n');

    // Nothing has changed on the beacon, so the run succeeds, points to the newest backup and adds
    // no file.
    const TRun again = Run(read, {}, settings);
    QCOMPARE(again.Code, int(ExitSuccess));
    QVERIFY2(again.Errors.startsWith(u"zybeacon: already kept in the newest backup, "_s),
             qPrintable(again.Errors));
    QCOMPARE(node.entryList(QDir::Files), files);

    TBeaconState state = simulator.State();
    // One changed address makes the configuration a new one, so it must be kept beside the first.
    state.Config.Slave2 = 7;
    simulator.SetState(state);
    // The format chosen for the output has no influence on whether a backup is made.
    QCOMPARE(Run(read + QStringList{u"--format=hex"_s}, {}, settings).Code, int(ExitSuccess));
    QCOMPARE(node.entryList(QDir::Files).size(), 2);
}

void TestCommandLine::readBackupThatCannotBeWrittenGivesCode6() {
    QTemporaryDir root;
    // Creating a folder under this path fails on any system, without a need for special
    // permissions.
    QFile blocker(root.filePath(u"backups"_s)); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TCommandLineSettings settings = Settings();
    settings.BackupRoot = blocker.fileName();
    TSimulatorThread simulator;
    const TRun run = Run(At(simulator.Port()) + QStringList{u"read"_s, u"--backup"_s}, {}, settings);
    QCOMPARE(run.Code, int(ExitBackupFailed));
    // The configuration was read, so it is printed in spite of the failed backup; the exit code
    // and the message tell of the rest.
    QCOMPARE(run.Output, QString::fromUtf8(ConfigToProfileJson(simulator.State().Config)));
    QVERIFY2(run.Errors.startsWith(u"zybeacon: the configuration was read, but its backup was not kept: "_s),
             qPrintable(run.Errors));
}

// The laptop joins the next beacon's access point while the configuration is read: what was read is shown,
// but neither kept as a backup nor recorded under the node read before it.
void TestCommandLine::aBeaconThatChangesDuringTheReadIsNotKeptUnderEitherNode() {
    QTemporaryDir root;
    TCommandLineSettings settings = Settings();
    settings.BackupRoot = root.filePath(u"backups"_s);
    settings.HistoryPath = root.filePath(u"history.sqlite"_s);
    // The configuration's reply is held back long enough for the node to change meanwhile, and well
    // within the read time-out, so that it comes at the first attempt even on a loaded machine.
    settings.Runner = QuickRunner(3000);
    // The delay of 300 ms applies to the configuration alone. The node requests before and after
    // it are answered at once, and 300 ms is a tenth of the time-out of 3000.
    TSimulatorOptions options = WithFaults({u"delay=300,command=read-config"_s});
    options.State.Node.NodeAddress = 4711;
    options.State.Config = ExampleConfig();
    TSimulatorThread simulator(options);

    // Written by the helper thread and read by this one, hence atomic.
    std::atomic<bool> roamed{false};
    // Plays the change of access point. It polls the simulator's requests every 2 ms, and when the
    // latest is the one for the configuration it swaps the node address while the reply is still
    // held back. The deadline ends the thread even if that request never comes, so join cannot
    // hang.
    std::thread roam([&] {
        const QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired() && !roamed) {
            const QList<QByteArray> requests = simulator.Requests();
            // Byte 0 of a request is the frame start and byte 1 the command. The cast avoids a
            // sign error where char is signed.
            if (!requests.isEmpty() && uchar(requests.back().at(1)) == CMD_READ_CONFIG) {
                // The whole state is taken, changed in one field and put back, so the
                // configuration stays the same and the address is all that tells the two beacons
                // apart.
                TBeaconState state = simulator.State();
                state.Node.NodeAddress = 4712;
                simulator.SetState(state);
                roamed = true;
            }
            QThread::msleep(2);
        }
    });
    const TRun run =
        Run(At(simulator.Port()) + QStringList{u"read"_s, u"--backup"_s, u"--record"_s}, {}, settings);
    // Joined before any check. A failing check returns from the test at once, and destroying a
    // thread that is still joinable would end the whole program.
    roam.join();
    // If the swap did not happen, the checks below would test nothing; this makes that case fail
    // with a clear reason.
    QVERIFY(roamed);

    // The read itself worked, so the exit code is the one for a backup that was not kept.
    QCOMPARE(run.Code, int(ExitBackupFailed));
    QCOMPARE(run.Output, QString::fromUtf8(ConfigToProfileJson(ExampleConfig())));
    QVERIFY2(
        run.Errors.contains(u"backup was not kept: the beacon changed during the read (node 04711 before "
                            u"the configuration, 04712 after)"_s),
        qPrintable(run.Errors));
    QVERIFY2(run.Errors.contains(u"visit not recorded: the beacon changed during the read"_s),
             qPrintable(run.Errors));
    // Not even the backup folder or the history file may have been created: the node is compared
    // before anything is written.
    QVERIFY(!QFileInfo::exists(settings.BackupRoot));
    QVERIFY(!QFileInfo::exists(settings.HistoryPath));
}

// Supplies main with a QCoreApplication and no GUI, so the tests run without a display. The moc
// file below is included because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
