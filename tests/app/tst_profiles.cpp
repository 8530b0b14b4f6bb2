// Profiles and backups in the window: Open and Save against the loopback simulator and the command-line
// client, bad files that leave the editor as it was, and the automatic backups of a refresh. The file
// dialogs are answered by a stand-in; every beacon is on loopback and every folder a temporary one.

#include "app/controls/StatusLine.h"
#include "app/profiles/ProfilesAndBackups.h"
#include "app/startup/DemoMode.h"
#include "link/BeaconFrame.h"
#include "profile/BackupFolder.h"
#include "profile/ConfigFile.h"
#include "profile/HexBackup.h"
#include "profile/ProfileJson.h"
#include "sim/SimulatorThread.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/CanonicalConfigs.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// An always-on configuration with the pattern in the high half of the flash byte: pattern 2 gives
// 2 * 16 = 0x20. The pattern must stay within 0 to 15 to fit. The 77 gives the record a non-zero
// byte outside mode and flash, so a lost receiver shows in a comparison.
TBeaconConfig AlwaysOn(int pattern) {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = static_cast<std::uint8_t>(pattern * 16);
    config.Slave2 = 77;
    return config;
}

// Code stays -1 for a client that did not start, crashed or ran out of time, so a test for 0 fails
// in those cases too.
struct TClientRun {
    int Code = -1;
    QString Errors;
};

// The command-line client itself, as a technician would run it.
TClientRun RunClient(const QStringList &arguments) {
    // The program's path is a string literal from the build. If the wait below fails, the process
    // object's destructor kills a client that is still running.
    QProcess process;
    process.start(QStringLiteral(ZYBEACON_PROGRAM), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// The node's backup files in name order, so that two listings can be compared as they are; a
// folder that does not exist gives an empty list.
QStringList BackupsOf(const QString &root, quint16 node) {
    return QDir(TBackupFolder(root).NodeFolder(node)).entryList({u"*.hex"_s}, QDir::Files, QDir::Name);
}

} // namespace

// The tests declare the chooser and the message capture ahead of the window, so both are still
// there while the window is being destroyed. Keep that order in new tests. Configurations are
// compared as record bytes, which is what a beacon would hold.
class TestProfiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsSitInTheEmptyStrip_data();
    void buttonsSitInTheEmptyStrip();
    void openThenApplyWritesTheFilesBytes_data();
    void openThenApplyWritesTheFilesBytes();
    void windowAndClientReadEachOthersFiles();
    void badFilesLeaveTheEditorAsItWas_data();
    void badFilesLeaveTheEditorAsItWas();
    void backupTheEditorCannotReproduceIsShownWithANote();
    void invalidConfigurationIsNotSaved();
    void saveAsksForAFileNamedAfterTheNode();
    void saveIsNamedAfterTheNodeWhoseConfigurationWasNotRead();
    void failedSaveIsReported();
    void shortcutsOpenAndSave();
    void refreshKeepsOneBackupPerDistinctConfiguration();
    void backupFailureIsShownOnceAndTheRefreshGoesOn();
    void backupsButtonOpensTheNodesFolderAndOpenPlusApplyRestores();
    void backupsGoToTheUsersDataFolderByDefault();
    void demoKeepsItsBackupsInATemporaryFolder();
};

// The numbers are the window's language option, 2 for French and 1 for English. The other tests
// set no language and expect French texts.
void TestProfiles::buttonsSitInTheEmptyStrip_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("French") << 2
                            << QStringList{u"Ouvrir un profil…"_s, u"Enregistrer le profil…"_s,
                                           u"Sauvegardes…"_s};
    QTest::newRow("English") << 1 << QStringList{u"Open profile…"_s, u"Save profile…"_s, u"Backups…"_s};
}

void TestProfiles::buttonsSitInTheEmptyStrip() {
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    const auto window = MakeWindow({.Language = language});
    window->show();
    // Geometry is checked once the window is really on screen, after its layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The buttons must fit the window as it is: its size is pinned here so that they cannot make
    // it grow.
    QCOMPARE(window->size(), QSize(405, 614));

    const auto *strip = Find<QWidget>(*window, u"Panel10"_s);
    QCOMPARE(strip->geometry(), QRect(0, 506, 405, 31));
    // Starts as a null rectangle, which intersects nothing, so the first button passes the overlap
    // check below.
    QRect previous;
    const QStringList names{u"btnOpenProfile"_s, u"btnSaveProfile"_s, u"btnBackups"_s};
    for (int i = 0; i < names.size(); ++i) {
        const auto *button = Find<QPushButton>(*window, names[i]);
        QCOMPARE(button->parentWidget(), strip);
        QCOMPARE(button->text(), texts[i]);
        // A button's geometry is in its parent's coordinates, hence the comparison with the
        // strip's rect, which starts at 0, 0, and not with its geometry, which starts at 0, 506.
        // The parent check above makes this valid.
        QVERIFY2(strip->rect().contains(button->geometry()), qPrintable(names[i]));
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(names[i])); // text not cut
        QVERIFY(!button->geometry().intersects(previous));
        previous = button->geometry();
    }
    QCOMPARE(Find<QPushButton>(*window, u"btnOpenProfile"_s)->shortcut(), QKeySequence(u"Ctrl+O"_s));
    QCOMPARE(Find<QPushButton>(*window, u"btnSaveProfile"_s)->shortcut(), QKeySequence(u"Ctrl+S"_s));
    QCOMPARE(window->Services().StatusLine().Text(), QString());
}

// Each row pairs a file's contents with the record bytes the beacon must hold after Open and
// Apply: profiles in JSON, one with a byte order mark and CRLF line ends, and backups in hex.
void TestProfiles::openThenApplyWritesTheFilesBytes_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("scheduled profile") << ExampleProfile << RecordBytes(ExampleConfig());
    QTest::newRow("always-on profile")
        << QByteArray(R"({"mode": "always-on", "flashPattern": 2, "sendScheduleTo": [0, 77, 0]})")
        << RecordBytes(AlwaysOn(2));
    // Turning the beacon off does not drop the receivers: 1, 2 and 3 must still reach the record.
    QTest::newRow("off profile") << QByteArray(R"({"mode": "off", "sendScheduleTo": [1, 2, 3]})")
                                 << RecordBytes(TBeaconConfig{0, 0, {}, 1, 2, 3});
    QTest::newRow("profile from Notepad: mark and CRLF")
        << "\xEF\xBB\xBF" + QByteArray(ExampleProfile).replace("\n", "\r\n") << RecordBytes(ExampleConfig());
    // A fixed seed, so each run tests the same three configurations and a failure can be repeated.
    QRandomGenerator random(9);
    for (int i = 0; i < 3; ++i) {
        const TBeaconConfig config = RandomCanonicalConfig(random);
        QTest::addRow("hex backup %d", i) << ConfigToHex(config) + '\n' << RecordBytes(config);
    }
}

void TestProfiles::openThenApplyWritesTheFilesBytes() {
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, expected);
    QTemporaryDir folder;
    // The name ends in neither .json nor .hex, yet both kinds of contents must open under it: the
    // window has to tell them apart by what is inside.
    const QString path = folder.filePath(u"chosen.file"_s);
    QVERIFY(WriteFile(path, contents));

    TSimulatorThread simulator;
    // Kept to prove further down that opening alone leaves the beacon untouched.
    const TBeaconConfig before = simulator.State().Config;
    TChooser chooser{path, {}};
    TMessageCapture boxes;
    const auto window = MakeWindow(
        {.Endpoint = simulator.Endpoint(), .Runner = QuickRunner(), .ChooseFile = chooser.Function()});

    QTest::mouseClick(Find<QPushButton>(*window, u"btnOpenProfile"_s), Qt::LeftButton);
    // QCOMPARE leaves the test when it fails, so this count also guards the front() after it.
    QCOMPARE(chooser.Requests.size(), 1);
    QCOMPARE(chooser.Requests.front().Purpose, TFilePurpose::OpenProfile);
    QCOMPARE(boxes.Errors, QStringList());
    // Reads the controls back into a configuration: this checks what the editor would send, not
    // what the file parser returned.
    TBeaconConfig shown;
    QVERIFY(window->ControlsToConfig(shown));
    QCOMPARE(RecordBytes(shown), expected);
    // Opening sends nothing: the beacon still holds what it held.
    QCOMPARE(simulator.ConnectionCount(), 0);
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(before));
    QCOMPARE(window->Services().StatusLine().Text(),
             u"chosen.file ouvert ; Appliquer l'envoie à la balise."_s);

    QTest::mouseClick(Find<QPushButton>(*window, u"btnApplyConfig"_s), Qt::LeftButton);
    QCOMPARE(boxes.Messages, QStringList{u"Opération réussie"_s});
    QCOMPARE(RecordBytes(simulator.State().Config), expected);
}

// Passes configurations in both directions between the window and the client's formats, with the
// simulated beacon as the judge: whichever side wrote the file, the beacon's record must equal the
// configuration it started from.
void TestProfiles::windowAndClientReadEachOthersFiles() {
    QTemporaryDir folder;
    TSimulatorThread simulator;
    const QStringList at{u"--beacon"_s, u"127.0.0.1:%1"_s.arg(simulator.Port())};
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = simulator.Endpoint(), .Runner = QuickRunner()});
    QRandomGenerator random(86);
    // Even rounds use JSON and odd ones hex, six of each. The same two names are used again, so
    // from the third round on a save also has to replace an existing file.
    for (int i = 0; i < 12; ++i) {
        const TBeaconConfig config = RandomCanonicalConfig(random);
        const QString path = folder.filePath(i % 2 ? u"saved.hex"_s : u"saved.json"_s);

        // Saved by the window, written by the client.
        window->ConfigToControls(config);
        QVERIFY(window->Features().Profiles.Save(path));
        QVERIFY(FileBytes(path).startsWith(i % 2 ? "" : "{"));
        // A process of its own reads the window's file and sends it to the simulator; its error
        // text is shown if it fails.
        const TClientRun write = RunClient(at + QStringList{u"write"_s, path});
        QVERIFY2(write.Code == 0, qPrintable(write.Errors));
        QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(config));

        // Read by the client, opened by the window, applied.
        const QString read = folder.filePath(u"read.json"_s);
        // ConfigToProfileJson writes this file directly, so no client process runs in this half of
        // the round.
        QVERIFY(WriteFile(read, ConfigToProfileJson(config)));
        // The editor and, on the next line, the beacon are cleared of the configuration from the
        // first half. Otherwise the last comparison would pass even if Open or Apply did nothing.
        window->ConfigToControls(TBeaconConfig{});
        simulator.SetState(DefaultBeaconState());
        QVERIFY(window->Features().Profiles.Open(read));
        window->btnApplyConfigClick(window.get());
        QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(config));
    }
    // Errors gather over all twelve rounds, so one check at the end covers them.
    QCOMPARE(boxes.Errors, QStringList());
}

// reason is the beginning of the explanation after the fixed heading, not its whole text; several
// rows stop before a list or a system message that follows.
void TestProfiles::badFilesLeaveTheEditorAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");

    // A hex backup can carry an hour of 25 that the editor has no way to show. Index 0 is the
    // schedule the window calls Cédule 1.
    TBeaconConfig lateHour = ExampleConfig();
    lateHour.Schedules[0] = TBeaconSchedule{1, 1, 0, 25, 0, 31, 11, 23, 59, 0x7F, 0x10};
    // In the window's language, each field named as the window shows it.
    QTest::newRow("not JSON") << u"p.json"_s << QByteArray("{mode: off}")
                              << u"Profil : n'est pas du JSON valide"_s;
    QTest::newRow("a field out of range")
        << u"p.json"_s << QByteArray(ExampleProfile).replace("30000", "30001")
        << u"Envoyer la cédule à l'appareil 3 : doit être un nombre entier de 0 à 30000, pas 30001"_s;
    // The base for the next rows: it is already wrong, with 30 February, and sits third in the
    // tabs though first in the file. That difference shows which number a message uses.
    const QByteArray onTab3 = R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [
        {"slot": 3, "from": {"day": 30, "month": "feb", "time": "08:00"},
         "to": {"day": 1, "month": "mar", "time": "09:00"}, "days": ["mon"], "flashPattern": 0}]})";
    QTest::newRow("a day past its month, on the schedule of tab 3")
        << u"p.json"_s << onTab3
        << u"Cédule 3, De, jour : doit être un nombre entier de 1 à 28 (le dernier jour de février), pas 30"_s;
    // The day is first brought down to 28, or the refusal would be about February and not about
    // "lun", the second entry of the weekday list.
    QTest::newRow("a weekday the window does not know")
        << u"p.json"_s
        << QByteArray(onTab3)
               .replace(R"("day": 30)", R"("day": 28)")
               .replace(R"(["mon"])", R"(["mon", "lun"])")
        << u"Cédule 3, jour n° 2 de la liste : doit être un jour : sun, mon"_s;
    // With the slot unreadable there is no tab to name, so the message counts by place in the
    // file: schedule 1 of the profile, not Cédule 3. The 30 February is still there, but the slot
    // is reported ahead of it.
    QTest::newRow("a schedule whose tab is not known yet")
        << u"p.json"_s << QByteArray(onTab3).replace(R"("slot": 3)", R"("slot": [3])")
        << u"Cédule n° 1 du profil, onglet : doit être un nombre entier de 1 à 7, pas une liste"_s;
    // The slot is a valid 3, yet an unknown field is also named by place in the file, and it too
    // is reported before the bad day.
    QTest::newRow("a field of the file's own")
        << u"p.json"_s
        << QByteArray(onTab3).replace(R"("flashPattern": 0)", R"("flashPattern": 0, "colour": 1)")
        << u"Cédule n° 1 du profil, \"colour\" : champ inconnu ; les champs ici sont slot, from"_s;
    // Two digits to a byte: 170 digits are 85 bytes, one short of a full record.
    QTest::newRow("85 bytes of hex")
        << u"b.hex"_s << ConfigToHex(ExampleConfig()).left(170)
        << u"Sauvegarde : 85 octets ; une sauvegarde contient exactement 86 octets"_s;
    // The length is given because the text contains zero bytes; without it the array would end at
    // the first of them.
    QTest::newRow("UTF-16") << u"p.json"_s << QByteArray("\xFF\xFE{\0}\0", 6)
                            << u"enregistré en UTF-16 ; enregistrez-le plutôt en UTF-8"_s;
    QTest::newRow("empty") << u"p.json"_s << QByteArray() << u"vide ; un profil JSON"_s;
    QTest::newRow("an hour the editor cannot show")
        << u"b.hex"_s << ConfigToHex(lateHour) << u"Cédule 1, De, heure : doit être une heure"_s;
    // The test writes no file for this name nor for the folder in the next row, so their contents
    // column has no effect.
    QTest::newRow("an unreadable path") << u"missing.json"_s << QByteArray() << u"ne peut pas être lu ("_s;
    QTest::newRow("a folder") << u"folder"_s << QByteArray() << u"ne peut pas être lu ("_s;
}

void TestProfiles::badFilesLeaveTheEditorAsItWas() {
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // Made for every row, though the row named "folder" is the one that tries to open it.
    QVERIFY(QDir(folder.path()).mkdir(u"folder"_s));
    const QString path = folder.filePath(name);
    if (name != u"missing.json" && name != u"folder")
        QVERIFY(WriteFile(path, contents));

    TMessageCapture boxes;
    const auto window = MakeWindow();
    // A state unlike a fresh window's: if a failed Open reset the editor to its defaults, the
    // comparison at the end would notice.
    window->ConfigToControls(AlwaysOn(3));
    FindSlot<QCheckBox>(*window, "cbEnabled", 4)->setChecked(true); // a slot edited, not yet applied
    // A snapshot of the controls rather than of the configuration, so it also covers the ticked
    // slot, which always-on mode may not carry into a record.
    const QMap<QString, QString> before = EditorState(*window);

    QVERIFY(!window->Features().Profiles.Open(path));
    QCOMPARE(boxes.Errors.size(), 1);
    const QString expectedStart =
        u"%1 n'a pas été ouvert ; l'éditeur est inchangé.\n\n"_s.arg(QDir::toNativeSeparators(path));
    // The fixed heading names the path in the platform's own notation and the reason must follow
    // it directly; on failure the full message is printed.
    QVERIFY2(boxes.Errors.front().startsWith(expectedStart + reason), qPrintable(boxes.Errors.front()));
    QCOMPARE(boxes.Messages, QStringList());
    QCOMPARE(EditorState(*window), before);
}

void TestProfiles::backupTheEditorCannotReproduceIsShownWithANote() {
    // Low bits of the pattern byte: the editor shows pattern 2 and would write 0x20 back.
    TBeaconConfig config = AlwaysOn(2);
    // The high half, 2, is the pattern and the low half, 1, is what gets lost: 0x21 / 16 = 2, and
    // 2 * 16 is 0x20.
    config.Flash = 0x21;
    QTemporaryDir folder;
    const QString path = folder.filePath(u"odd.hex"_s);
    QVERIFY(WriteFile(path, ConfigToHex(config)));
    TMessageCapture boxes;
    const auto window = MakeWindow();
    // Open succeeds all the same. A backup that cannot be reproduced in full is shown with a note
    // in the status line, without an error box.
    QVERIFY(window->Features().Profiles.Open(path));
    QCOMPARE(Find<QComboBox>(*window, u"cbFlashMode0"_s)->currentIndex(), 2);
    QCOMPARE(window->Services().StatusLine().Text(),
             u"odd.hex ouvert, mais l'éditeur n'en garde pas tous les octets."_s);
    QCOMPARE(boxes.Errors, QStringList());
}

void TestProfiles::invalidConfigurationIsNotSaved() {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"none.json"_s);
    TChooser chooser{path, {}};
    TMessageCapture boxes;
    const auto window = MakeWindow({.ChooseFile = chooser.Function()});
    Find<QComboBox>(*window, u"cbMode"_s)->setCurrentIndex(2); // scheduled, no slot in use

    // Both ways in are tried, the button and Save with a path given; each must refuse on its own,
    // hence the two equal messages below.
    QTest::mouseClick(Find<QPushButton>(*window, u"btnSaveProfile"_s), Qt::LeftButton);
    QVERIFY(!window->Features().Profiles.Save(path));
    QCOMPARE(boxes.Messages, (QStringList{u"Configuration invalide"_s, u"Configuration invalide"_s}));
    QCOMPARE(chooser.Requests.size(), 0); // refused before asking for a file
    // Nothing may be left behind, not even an empty file under another name.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestProfiles::saveAsksForAFileNamedAfterTheNode() {
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 42;
    options.State.Config = ExampleConfig();
    TSimulatorThread simulator(options);
    QTemporaryDir folder;
    // The answer ends in .hex while the suggestion ends in .json, which shows that the name
    // finally chosen decides the format.
    const QString path = folder.filePath(u"chosen.hex"_s);
    TChooser chooser{path, {}};
    TMessageCapture boxes;
    const auto window = MakeWindow(
        {.Endpoint = simulator.Endpoint(), .Runner = QuickRunner(), .ChooseFile = chooser.Function()});
    // The refresh tells the window which node it is talking to; the suggested name depends on it.
    window->RefreshConnectionDetails();

    QTest::mouseClick(Find<QPushButton>(*window, u"btnSaveProfile"_s), Qt::LeftButton);
    QCOMPARE(chooser.Requests.size(), 1);
    const TFileRequest &request = chooser.Requests.front();
    QCOMPARE(request.Purpose, TFilePurpose::SaveProfile);
    // The address is padded to five digits, room enough for the largest 16-bit address, so 42
    // becomes 00042.
    QCOMPARE(request.SuggestedName, u"00042.json"_s);
    QVERIFY(request.Filter.contains(u"*.hex"_s));
    QCOMPARE(FileBytes(path), ConfigToHex(ExampleConfig()) + '\n'); // hex by the name's extension
    QCOMPARE(window->Services().StatusLine().Text(), u"Enregistré dans "_s + QDir::toNativeSeparators(path));
    QCOMPARE(boxes.Errors, QStringList());
    QCOMPARE(boxes.Messages, QStringList());
}

void TestProfiles::saveIsNamedAfterTheNodeWhoseConfigurationWasNotRead() {
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 42;
    TSimulatorThread simulator(options);
    // Byte 88 of the configuration's reply is its end mark: every attempt at it fails, the node read not.
    simulator.SetConnectionScript(Script({u""_s, u"corrupt=88"_s, u"corrupt=88"_s, u"corrupt=88"_s}));
    QTemporaryDir folder;
    TChooser chooser{folder.filePath(u"chosen.json"_s), {}};
    TMessageCapture boxes;
    const auto window = MakeWindow(
        {.Endpoint = simulator.Endpoint(), .Runner = QuickRunner(), .ChooseFile = chooser.Function()});
    window->RefreshConnectionDetails();
    // The node's address is remembered as soon as it has been read, even though the configuration
    // after it failed.
    QCOMPARE(window->Services().LastNode(), std::optional<quint16>(42));

    // The editor's contents are valid here although nothing was read into it; otherwise Save would
    // refuse before asking for a file.
    QTest::mouseClick(Find<QPushButton>(*window, u"btnSaveProfile"_s), Qt::LeftButton);
    QCOMPARE(chooser.Requests.size(), 1);
    QCOMPARE(chooser.Requests.front().SuggestedName, u"00042.json"_s);
    QCOMPARE(boxes.Errors, QStringList());
}

void TestProfiles::failedSaveIsReported() {
    QTemporaryDir folder;
    // The parent folder does not exist, and Save must report that rather than create it.
    const QString path = folder.filePath(u"missing/profile.json"_s);
    TMessageCapture boxes;
    const auto window = MakeWindow();
    QVERIFY(!window->Features().Profiles.Save(path));
    QCOMPARE(boxes.Errors.size(), 1);
    // The heading is in the window's language; the reason after it comes in the file writer's
    // English words, with the path.
    QVERIFY2(boxes.Errors.front().startsWith(u"Le profil n'a pas été enregistré.\n\ncannot write %1: "_s.arg(
                 QDir::toNativeSeparators(path))),
             qPrintable(boxes.Errors.front()));
    QVERIFY(!QFile::exists(path));
}

void TestProfiles::shortcutsOpenAndSave() {
    // Left without an answer: the test looks at which dialog each shortcut asks for, and such a
    // request must end without an error box.
    TChooser chooser;
    TMessageCapture boxes;
    const auto window = MakeWindow({.ChooseFile = chooser.Function()});
    window->show();
    window->activateWindow();
    // Qt delivers shortcuts to the active window, so keys pressed before this point could be lost.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(chooser.Requests.size(), 1);
    QCOMPARE(chooser.Requests.back().Purpose, TFilePurpose::OpenProfile);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(chooser.Requests.size(), 2);
    QCOMPARE(chooser.Requests.back().Purpose, TFilePurpose::SaveProfile);
    QCOMPARE(boxes.Errors, QStringList());
}

// Refreshes three times: the first makes a backup, the second finds the same configuration and
// adds none, the third finds a changed one and adds a second file.
void TestProfiles::refreshKeepsOneBackupPerDistinctConfiguration() {
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 4711;
    options.State.Config = ExampleConfig();
    TSimulatorThread simulator(options);
    QTemporaryDir root;
    TMessageCapture boxes;
    const auto window =
        MakeWindow({.Endpoint = simulator.Endpoint(), .Runner = QuickRunner(), .BackupFolder = root.path()});
    const QString node = TBackupFolder(root.path()).NodeFolder(4711);

    window->RefreshConnectionDetails();
    QStringList files = BackupsOf(root.path(), 4711);
    QCOMPARE(files.size(), 1);
    QCOMPARE(FileBytes(QDir(node).filePath(files.front())), ConfigToHex(ExampleConfig()) + '\n');

    window->RefreshConnectionDetails();
    // The names are compared, not just their number: the existing file must be neither replaced
    // under a new name nor joined by another.
    QCOMPARE(BackupsOf(root.path(), 4711), files);

    // Starts from the simulator's present state and alters one receiver, so the configuration is
    // the sole difference from the earlier refresh.
    TBeaconState changed = simulator.State();
    changed.Config.Slave2 = 5;
    simulator.SetState(changed);
    window->RefreshConnectionDetails();
    files = BackupsOf(root.path(), 4711);
    QCOMPARE(files.size(), 2);
    // The newest backup must be the changed configuration; the restore button's use relies on this
    // choice being right.
    QCOMPARE(FileBytes(TBackupFolder(root.path()).NewestBackup(4711)), ConfigToHex(changed.Config) + '\n');
    QCOMPARE(boxes.Errors, QStringList());
    QCOMPARE(window->Services().StatusLine().Text(), QString());
}

void TestProfiles::backupFailureIsShownOnceAndTheRefreshGoesOn() {
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 4711;
    options.State.Config = ExampleConfig();
    TSimulatorThread simulator(options);
    QTemporaryDir root;
    const QString blocked = root.filePath(u"backups"_s); // a file where the folder should be
    QVERIFY(WriteFile(blocked, "not a folder"));
    TMessageCapture boxes;
    const auto window =
        MakeWindow({.Endpoint = simulator.Endpoint(), .Runner = QuickRunner(), .BackupFolder = blocked});

    // The backup fails during this refresh, and everything else must still arrive: the address,
    // the configuration in the editor and the device version, each checked below.
    window->RefreshConnectionDetails();
    QCOMPARE(Find<QLabel>(*window, u"LabelNodeAddress"_s)->text(), u"04711"_s);
    TBeaconConfig shown;
    QVERIFY(window->ControlsToConfig(shown));
    QCOMPARE(RecordBytes(shown), RecordBytes(ExampleConfig()));
    QCOMPARE(Find<QLabel>(*window, u"LabelDeviceVersion"_s)->text(), u"1.0.0"_s);
    // The failure goes to the status line and not to a box, so an automatic backup never stops the
    // technician's work with a dialog.
    QVERIFY2(window->Services().StatusLine().Text().startsWith(
                 u"Échec de la sauvegarde automatique : impossible de créer le dossier de sauvegarde "_s),
             qPrintable(window->Services().StatusLine().Text()));
    QCOMPARE(boxes.Errors, QStringList());
    QCOMPARE(boxes.Messages, QStringList());

    // Told once: the next refresh tells what else it did (here: the profile opened and not applied is
    // replaced), not the same failure again.
    QTemporaryDir folder;
    const QString profile = folder.filePath(u"p.json"_s);
    QVERIFY(WriteFile(profile, ExampleProfile));
    // Gives the second refresh something of its own to say. If the backup failure were repeated,
    // its text would stand in the status line in place of this one.
    QVERIFY(window->Features().Profiles.Open(profile));
    window->RefreshConnectionDetails();
    QCOMPARE(window->Services().StatusLine().Text(),
             u"p.json (non appliqué) remplacé par la configuration lue."_s);
    QCOMPARE(boxes.Errors, QStringList());
}

// Walks through a recovery: a refresh backs up the good configuration, a wrong Apply overwrites it
// on the beacon, and the backup is then opened and applied again.
void TestProfiles::backupsButtonOpensTheNodesFolderAndOpenPlusApplyRestores() {
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 815;
    options.State.Config = ExampleConfig();
    TSimulatorThread simulator(options);
    QTemporaryDir root;
    TChooser chooser;
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = simulator.Endpoint(),
                                    .Runner = QuickRunner(),
                                    .BackupFolder = root.path(),
                                    .ChooseFile = chooser.Function()});

    // Before any refresh the button opens the folder of all nodes, created if need be.
    QTest::mouseClick(Find<QPushButton>(*window, u"btnBackups"_s), Qt::LeftButton);
    QCOMPARE(chooser.Requests.size(), 1);
    QCOMPARE(chooser.Requests.back().Folder, root.path());
    QCOMPARE(chooser.Requests.back().Purpose, TFilePurpose::OpenBackup);

    // Makes the backup to be restored later and tells the window its node, which changes the
    // folder the button opens from the root to that of node 815.
    window->RefreshConnectionDetails();
    // A wrong Apply: the beacon now holds something else.
    window->ConfigToControls(AlwaysOn(1));
    window->btnApplyConfigClick(window.get());
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(AlwaysOn(1)));

    chooser.Answer = TBackupFolder(root.path()).NewestBackup(815);
    QTest::mouseClick(Find<QPushButton>(*window, u"btnBackups"_s), Qt::LeftButton);
    QCOMPARE(chooser.Requests.size(), 2);
    QCOMPARE(chooser.Requests.back().Folder, TBackupFolder(root.path()).NodeFolder(815));
    // Opening the backup fills the editor; the beacon gets its configuration back with this Apply.
    window->btnApplyConfigClick(window.get());
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(ExampleConfig()));
    QCOMPARE(boxes.Errors, QStringList());
}

// Builds the window from its own options with no backup folder set, so the default applies, and
// steers that default through XDG_DATA_HOME into a temporary folder.
void TestProfiles::backupsGoToTheUsersDataFolderByDefault() {
#if defined(Q_OS_WIN)
    // QSKIP leaves the test here, so nothing after it runs on Windows.
    QSKIP("Windows' data folder is the user's profile's (%LOCALAPPDATA%), not XDG_DATA_HOME: the installed "
          "program's check looks there");
#endif
    QTemporaryDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Set before the window is built, as its backup folder is worked out from the environment. A
    // later change could leave the test writing into the real user's data.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // A guard, because a failing QCOMPARE returns early and the next test would inherit the
    // temporary folder. An unset variable comes back as an empty one, which the XDG rules treat
    // the same.
    const auto restore = qScopeGuard([&previous] { qputenv("XDG_DATA_HOME", previous); });

    TSimulatorOptions options;
    options.State.Node.NodeAddress = 7;
    TSimulatorThread simulator(options);
    TfrmMainOptions windowOptions;
    // A fixed address list, so the result does not depend on the network of the machine running
    // the test.
    windowOptions.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
    windowOptions.Endpoint = simulator.Endpoint();
    windowOptions.Runner = QuickRunner();
    TfrmMain window(windowOptions);
    const QString root = data.filePath(u"zybeaconcfg/backups"_s);
    QCOMPARE(window.Features().Profiles.BackupFolder(), root);

    window.RefreshConnectionDetails();
    QCOMPARE(BackupsOf(root, 7).size(), 1);
}

void TestProfiles::demoKeepsItsBackupsInATemporaryFolder() {
    // Lives outside the block, since the path is needed once the demo that owned the folder is
    // gone.
    QString folder;
    {
        TDemoBeacon demo;
        folder = demo.BackupFolder();
        QVERIFY(folder.startsWith(QDir::tempPath()));
        QVERIFY(!folder.startsWith(ZyDataFolder()));
        TMessageCapture boxes;
        // Declared after the demo and therefore destroyed before it: the window has let go of the
        // folder by the time the demo removes it.
        const auto window = MakeWindow({.Endpoint = demo.Endpoint(), .BackupFolder = folder});
        window->RefreshConnectionDetails();
        // The demo's beacon answers as node 4711, and its backups go through the same path as
        // those of a real refresh.
        QCOMPARE(BackupsOf(folder, 4711).size(), 1);
    }
    QVERIFY(!QDir(folder).exists()); // gone with the demo
}

// These tests create widgets, so they need the full application object and a platform plugin that
// can show and activate windows.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
