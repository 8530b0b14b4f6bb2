// The history dialog's fleet report: the format the file's name asks for, written and handed to the
// system's viewer; an unreadable standard told in the window's language and nothing opened; and Qt's own
// texts (the file dialog) in French, as the French window shows them.

#include "app/controls/MessageBoxes.h"
#include "app/report/ReportButton.h"
#include "app/startup/QtTranslations.h"
#include "history/HistoryStore.h"
#include "lang/TranslationTable.h"
#include "profile/HexBackup.h"
#include "profile/WholeFile.h"
#include "tests/support/LanguageFixture.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records three complete visits to node 4711: now at 12.0 V, ten days ago at 12.1 V and twenty
// days ago at 12.2 V, so the newest goes in first. The store is a local, so it is destroyed before
// the caller builds a dialog on the same path. A failing QVERIFY returns from this helper only:
// the test is marked failed, but its body goes on.
void FillStore(const QString &path) {
    THistoryStore store(path);
    for (int day = 0; day < 3; ++day) {
        THistoryVisit visit;
        visit.Node = 4711;
        visit.RecordedAt = QDateTime::currentDateTimeUtc().addDays(-10 * day);
        visit.BatteryVolts = 12.0 + 0.1 * day;
        visit.Source = VisitSource::Window;
        visit.Outcome = VisitOutcome::Complete;
        // The default configuration is also what theButtonsChooseTheStandardAndTheFile writes as
        // its standard, and that test counts on the two being equal.
        visit.Config = TBeaconConfig{};
        QVERIFY(store.Record(visit));
    }
}

} // namespace

// Each test builds its own temporary files and dialog, and replaces the dialog's viewer, file
// chooser or message presenter where it would otherwise reach the desktop. Qt Test runs the
// private slots in the order they are declared, and a slot ending in _data supplies the rows of
// the test it is named after.
class TestReportDialog : public QObject {
    Q_OBJECT

private slots:
    void writesTheFormatItsNameAsksForAndOpensIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("html") << u"fleet.html"_s << QByteArray("<!DOCTYPE html>");
        QTest::newRow("csv") << u"fleet.csv"_s << QByteArray("node,network,last_visit,");
        // The upper-case ending checks that the format is chosen whatever the case of the
        // extension.
        QTest::newRow("pdf") << u"Fleet.PDF"_s << QByteArray("%PDF-");
    }

    // Calls WriteTo directly, without the file chooser, and tells the format by the file's first
    // bytes rather than by its name.
    void writesTheFormatItsNameAsksForAndOpensIt() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        QTemporaryDir folder;
        FillStore(folder.filePath(u"history.sqlite"_s));
        TLanguage french(LANGUAGE_FRENCH);
        TReportDialog dialog(folder.filePath(u"history.sqlite"_s), french.Lang);
        QList<QUrl> opened;
        // Records the address instead of starting a program, and returns true as a viewer that
        // opened the file would.
        dialog.SetViewer([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        const QString path = folder.filePath(name);
        QVERIFY(dialog.WriteTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
        if (name.endsWith(u".html"_s))
            QVERIFY(bytes.contains("Rapport du parc de balises"));
        // Comparing the whole list also catches a report opened twice.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    // The buttons as the operator uses them: the standard chosen, then the file; the report is written in
    // the window's language, opened, and the dialog closes.
    void theButtonsChooseTheStandardAndTheFile() {
        QTemporaryDir folder;
        FillStore(folder.filePath(u"history.sqlite"_s));
        const QString standard = folder.filePath(u"site.hex"_s);
        // An empty result from ReplaceFileWhole means the file was written; any other would fail
        // the test here.
        QVERIFY(ReplaceFileWhole(standard, ConfigToHex(TBeaconConfig{}) + '\n').isEmpty());
        TLanguage french(LANGUAGE_FRENCH);
        TReportDialog dialog(folder.filePath(u"history.sqlite"_s), french.Lang);
        QList<TFileRequest> requests;
        const QString output = folder.filePath(u"rapport.csv"_s);
        // One chooser serves both buttons, and the purpose of the request decides the answer: the
        // report's path for SaveReport, the standard's for anything else.
        dialog.SetFileChooser([&](QWidget *, const TFileRequest &request) {
            requests.append(request);
            return request.Purpose == TFilePurpose::SaveReport ? output : standard;
        });
        QList<QUrl> opened;
        dialog.SetViewer([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnReportChooseStandard"_s), Qt::LeftButton);
        QCOMPARE(dialog.StandardFile(), standard);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnReportWrite"_s), Qt::LeftButton);
        // Checked before the indexing below: a failing QCOMPARE leaves the test, so requests[1] is
        // not reached when there were fewer than two.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].Purpose, TFilePurpose::OpenProfile);
        QCOMPARE(requests[1].Purpose, TFilePurpose::SaveReport);
        QVERIFY(requests[1].SuggestedName.startsWith(u"rapport-du-parc-"_s));
        // HTML is the first filter offered, yet the chooser answers with rapport.csv: the name
        // that comes back decides the format, as the CSV content checked below shows.
        QVERIFY(requests[1].Filter.startsWith(u"Rapport HTML (*.html)"_s));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(output)});
        // A dialog starts with the result Rejected, so Accepted shows that writing the report
        // closed it.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The configuration read at the visits is the standard: the CSV says so.
        QVERIFY2(file.readAll().contains(",yes,"), "the beacon should hold the standard");
    }

    // Both files start where a technician keeps files: the documents folder, the home folder without one;
    // never wherever the program happened to be started.
    void theFileDialogsStartInTheDocumentsFolder_data() {
        QTest::addColumn<bool>("documents");
        QTest::newRow("documents folder") << true;
        QTest::newRow("none: the home folder") << false;
    }

    void theFileDialogsStartInTheDocumentsFolder() {
#if defined(Q_OS_WIN)
        QSKIP("Windows' documents folder is the user's profile's, not one under HOME");
#endif
        QFETCH(bool, documents);
        QTemporaryDir home;
        // Kept so that the environment can be put back: it belongs to the whole process, and later
        // tests run in it.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // On Linux, Qt reads the user's folder names from user-dirs.dirs in the configuration
        // folder. Left alone, the settings of whoever runs the test could name a documents folder
        // outside the temporary home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
        if (documents)
            QVERIFY(QDir(home.path()).mkdir(u"Documents"_s));
        TLanguage french(LANGUAGE_FRENCH);
        TReportDialog dialog(home.filePath(u"history.sqlite"_s), french.Lang);
        QList<TFileRequest> requests;
        // Only the requests matter here, so no path is given back for either button.
        dialog.SetFileChooser([&](QWidget *, const TFileRequest &request) {
            requests.append(request);
            return QString();
        });
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnReportChooseStandard"_s), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnReportWrite"_s), Qt::LeftButton);
        // The environment is restored before the comparisons, because one that fails returns at
        // once and would leave the temporary home to the tests that follow.
        qputenv("HOME", oldHome);
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed rather than written back.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        const QString expected = documents ? home.filePath(u"Documents"_s) : home.path();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].Folder, expected);
        QCOMPARE(requests[1].Folder, expected);
    }

    // Without a standard the label says what that means, not the button's own word beside it.
    void theLabelWithoutAStandardIsNotTheButtonsWord() {
        // No store is filled: only the label's text is read, and no report is written.
        TLanguage french(LANGUAGE_FRENCH);
        TReportDialog dialog(u"history.sqlite"_s, french.Lang);
        const QString label = dialog.findChild<QLabel *>(u"LabelReportStandard"_s)->text();
        QCOMPARE(label, u"Sans standard : les différences ne sont pas listées"_s);
        QVERIFY(label != dialog.findChild<QPushButton *>(u"btnReportNoStandard"_s)->text());
    }

    void anUnreadableStandardIsToldAndNothingOpened() {
        QTemporaryDir folder;
        FillStore(folder.filePath(u"history.sqlite"_s));
        QVERIFY(ReplaceFileWhole(folder.filePath(u"standard.json"_s), "{ not a profile").isEmpty());
        TLanguage french(LANGUAGE_FRENCH);
        TReportDialog dialog(folder.filePath(u"history.sqlite"_s), french.Lang);
        QStringList messages;
        // The presenter is shared by the program and the lambda refers to a local list, so the
        // previous one must be back before this test ends.
        const TMessagePresenter previous =
            SetMessagePresenter([&messages](const QString &text) { messages.append(text); });
        bool opened = false;
        dialog.SetViewer([&opened](const QUrl &) { return opened = true; });
        // Choosing the file does not reject it: the label takes its name, and the failure to read
        // it is told only by WriteTo.
        dialog.SetStandardFile(folder.filePath(u"standard.json"_s));
        QCOMPARE(dialog.findChild<QLabel *>(u"LabelReportStandard"_s)->text(), u"standard.json"_s);
        QVERIFY(!dialog.WriteTo(folder.filePath(u"fleet.html"_s)));
        SetMessagePresenter(previous);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().startsWith(u"Le profil standard ne peut pas être lu : "_s),
                 qPrintable(messages.front()));
        QVERIFY(!opened);
        // The standard's failure must leave no report behind, not even a partial one.
        QVERIFY(!QFile::exists(folder.filePath(u"fleet.html"_s)));
    }

    // Last: Qt's translator stays installed for the rest of the program.
    void qtsOwnDialogTextsAreFrenchInTheFrenchWindow() {
        // Taken before the translator is installed: tr looks the text up when called, so this copy
        // stays English for the comparisons below.
        const QString english = QFileDialog::tr("Look in:");
        QVERIFY2(InstallQtTranslations(LANGUAGE_FRENCH),
                 "Qt's translations (qt6-translations-l10n) are missing");
        QTemporaryDir folder;
        // The files only give the dialog something to list; their content is not read as a profile
        // or a report.
        for (const QString &name : {u"site.json"_s, u"rapport-du-parc.pdf"_s, u"rapport-du-parc.html"_s})
            QVERIFY(ReplaceFileWhole(folder.filePath(name), "{}").isEmpty());
        QFileDialog dialog(nullptr, u"Rapport du parc"_s, folder.path());
        // The labels and buttons looked up below exist as child widgets only in Qt's own dialog,
        // not in the platform's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const auto *lookIn = dialog.findChild<QLabel *>(u"lookInLabel"_s);
        const auto *fileName = dialog.findChild<QLabel *>(u"fileNameLabel"_s);
        QVERIFY(lookIn && fileName);
        QCOMPARE(english, u"Look in:"_s);
        QVERIFY2(lookIn->text() != english, qPrintable(lookIn->text()));
        QVERIFY2(!fileName->text().contains(u"File name"_s), qPrintable(fileName->text()));
        const auto *buttons = dialog.findChild<QDialogButtonBox *>(u"buttonBox"_s);
        QVERIFY(buttons);
        QVERIFY2(buttons->button(QDialogButtonBox::Cancel)->text() != u"Cancel"_s,
                 qPrintable(buttons->button(QDialogButtonBox::Cancel)->text()));
        // The window is shown only when the variable names a folder. That folder must already
        // exist, since saving the picture does not create it and the check would fail.
        if (const QString shots = qEnvironmentVariable("ZY_SCREENSHOT_DIR"); !shots.isEmpty()) {
            dialog.resize(620, 420);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.grab().save(shots + u"/file-dialog-french.png"_s));
        }
    }
};

// Supplies main with the application object that the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestReportDialog)
#include "tst_report_dialog.moc"
