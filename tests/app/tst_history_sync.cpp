// The history dialog's Synchronize button against a PostgreSQL server the test starts itself: the sync
// runs in the background and tells its result in one line, the visits it received appear with their
// origin; it is refused on a beacon's network and without a server, touching nothing.

#include "app/history/HistoryDialog.h"
#include "app/history/HistorySyncBar.h"
#include "history/HistoryStore.h"
#include "history/TeamServer.h"
#include "history/TeamSync.h"
#include "tests/support/LanguageFixture.h"
#include "tests/support/PostgresServer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed time in UTC, from which the visits are placed by the minute or by the day. Their order,
// and so the order of the table rows, is then known beforehand.
const QDateTime Start = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);

// Records count visits one minute apart, the first at firstMinute. Two from minute 0 are at 09:30
// and 09:31, one from minute 10 at 09:40. They carry neither information nor configuration, as
// their outcome says.
void Record(const QString &path, const QString &origin, quint16 node, int count, int firstMinute) {
    THistoryStore store(path);
    // Set before the first visit is recorded, so that each one carries this laptop's name.
    store.SetOrigin(origin);
    for (int index = 0; index < count; ++index) {
        THistoryVisit visit;
        visit.RecordedAt = Start.addSecs(60 * (firstMinute + index));
        visit.Node = node;
        visit.Source = VisitSource::Window;
        visit.Outcome = VisitOutcome::ConfigAndInfoUnread;
        QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
    }
}

// Reads the label anew on each call, so a test can follow the line from the running message to the
// result.
QString Line(const THistoryDialog &dialog) {
    return dialog.findChild<QLabel *>(u"LabelSyncResult"_s)->text();
}

} // namespace

// One server and one settings file serve the whole class, and what a test sends to the server
// stays there for the tests after it. The histories are separate: the one at HistoryPath() belongs
// to the first test, while the others use folders of their own.
class TestHistorySync : public QObject {
    Q_OBJECT

    TPostgresServer FServer;
    QTemporaryDir FFolder;

    QString HistoryPath() const { return FFolder.filePath(u"history.sqlite"_s); }
    QString SettingsPath() const { return FFolder.filePath(u"team.ini"_s); }

private slots:
    // Qt Test runs this once before the other slots and skips them if it fails. The steps build on
    // each other: server, database, schema, login, then the settings file the dialogs read.
    void initTestCase() {
        QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorText()));
        QVERIFY2(FServer.Admin({u"CREATE DATABASE fleet"_s}), qPrintable(FServer.ErrorText()));
        QString why;
        TTeamServer administrator(*ParseTeamServerAddress(FServer.AdminUrl(u"fleet"_s), why));
        // The schema is created only once the connection stands, and ErrorText() then tells which
        // of the two went wrong.
        QVERIFY2(administrator.Connect() && administrator.CreateSchema(),
                 qPrintable(administrator.ErrorText()));
        // IN ROLE requires zybeacon_technician to exist already, so this has to come after
        // CreateSchema.
        QVERIFY(FServer.Admin(
            {u"CREATE ROLE tech1 LOGIN PASSWORD 'tech1-password' IN ROLE zybeacon_technician"_s}));
        FServer.RememberPassword(u"tech1"_s, u"fleet"_s, u"tech1-password"_s);
        // QSettings writes to the file at the latest when it is destroyed at the end of this
        // function, so the later tests find the values there.
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        settings.setValue(u"team/server"_s, FServer.LoginUrl(u"tech1"_s, u"fleet"_s));
        settings.setValue(u"team/origin"_s, u"laptop-a"_s);
    }

    void synchronizesInTheBackgroundAndShowsTheOtherLaptopsVisits() {
        // Another laptop's visits of the same beacon are on the server.
        QTemporaryDir other;
        const QString otherHistory = other.filePath(u"history.sqlite"_s);
        Record(otherHistory, u"laptop-b"_s, 4711, 2, 0);
        TSyncRequest request;
        request.HistoryPath = otherHistory;
        QString why;
        request.Server = *ParseTeamServerAddress(FServer.LoginUrl(u"tech1"_s, u"fleet"_s), why);
        // Called directly, without a dialog, this plays the other laptop: when it returns, the two
        // visits of laptop-b are on the server.
        QVERIFY(SyncHistory(request).Ok());

        // Minute 10 is later than both visits of laptop-b, which puts this one in the first row
        // after the sync.
        Record(HistoryPath(), u"laptop-a"_s, 4711, 1, 10);
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(HistoryPath(), 4711, french.Lang);
        dialog.SyncBar()->SetSettingsFile(SettingsPath());
        // The check is replaced so that the result does not depend on the network the test machine
        // happens to be in.
        dialog.SyncBar()->SetBeaconNetworkCheck([] { return false; });
        QCOMPARE(dialog.ShownVisits().size(), 1);
        auto *button = dialog.findChild<QPushButton *>(u"btnSyncHistory"_s);
        QCOMPARE(button->text(), u"Synchroniser"_s);

        QSignalSpy finished(dialog.SyncBar(), &THistorySyncBar::Finished);
        QTest::mouseClick(button, Qt::LeftButton);
        // The click returns at once; the window keeps answering while the sync runs.
        QVERIFY(dialog.SyncBar()->Running());
        // With the button disabled, a second click cannot start another sync while this one runs.
        QVERIFY(!button->isEnabled());
        QCOMPARE(Line(dialog), u"Synchronisation avec le serveur de l'équipe…"_s);
        // wait() runs the event loop until the signal arrives, for at most 20 seconds, and the bar
        // updates its line and button meanwhile.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), true);
        // The test's server has no TLS: its address says so, and the line says what that means.
        QCOMPARE(Line(dialog),
                 u"1 envoyées, 2 reçues, 0 déjà présentes (serveur non vérifié, sslmode=disable : "
                 u"demandez le certificat racine de l'équipe)"_s);
        QVERIFY(button->isEnabled());

        // The dialog read the history again: every laptop's visits, each with its origin.
        QCOMPARE(dialog.ShownVisits().size(), 3);
        auto *table = dialog.findChild<QTableWidget *>(u"tblVisits"_s);
        QCOMPARE(table->horizontalHeaderItem(table->columnCount() - 1)->text(), u"Origine"_s);
        QStringList origins;
        for (int row = 0; row < table->rowCount(); ++row)
            origins.append(table->item(row, table->columnCount() - 1)->text());
        // Newest first: 09:40 from laptop-a, then 09:31 and 09:30 from laptop-b.
        QCOMPARE(origins, (QStringList{u"laptop-a"_s, u"laptop-b"_s, u"laptop-b"_s}));
        auto *nodes = dialog.findChild<QComboBox *>(u"cbHistoryNode"_s);
        // Both laptops visited the same beacon, so the list keeps one entry and its count grows
        // from 1 to 3. The number 04711 contains no 3, so the digit looked for next can come from
        // the count alone.
        QCOMPARE(nodes->count(), 1);
        QVERIFY2(nodes->currentText().contains(u"3"_s), qPrintable(nodes->currentText()));
    }

    // Each row has one reason for refusal and no other: the first has a server set but is on a
    // beacon's network, the second is the reverse.
    void refusedOnABeaconNetworkOrWithoutAServer_data() {
        QTest::addColumn<bool>("onBeaconNetwork");
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QString>("line");
        QTest::newRow("beacon network")
            << true << true
            << u"Cannot synchronize on a beacon's network: join a network with internet "
               u"access first."_s;
        QTest::newRow("no server") << false << false
                                   << u"No team server yet: run zybeacon sync --server URL once."_s;
    }
    void refusedOnABeaconNetworkOrWithoutAServer() {
        QFETCH(bool, onBeaconNetwork);
        QFETCH(bool, withServer);
        QFETCH(QString, line);
        QTemporaryDir folder;
        const QString history = folder.filePath(u"history.sqlite"_s);
        TLanguage english(LANGUAGE_ENGLISH);
        THistoryDialog dialog(history, std::nullopt, english.Lang);
        // none.ini is not written by this test, so reading it yields no server address.
        dialog.SyncBar()->SetSettingsFile(withServer ? SettingsPath() : folder.filePath(u"none.ini"_s));
        dialog.SyncBar()->SetBeaconNetworkCheck([onBeaconNetwork] { return onBeaconNetwork; });
        QSignalSpy finished(dialog.SyncBar(), &THistorySyncBar::Finished);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnSyncHistory"_s), Qt::LeftButton);
        // The refusal is decided within the click itself: nothing runs in the background and the
        // line is already there.
        QVERIFY(!dialog.SyncBar()->Running());
        QCOMPARE(Line(dialog), line);
        // wait() returns false when no signal arrives within these 200 ms, which is the expected
        // case here.
        QVERIFY(!finished.wait(200));
        // The history did not exist before the dialog opened, and a refused sync must not create
        // it.
        QVERIFY(!QFile::exists(history));
    }

    void theResultIsWholeBesideTheButton() {
        // The French words are the longest; the dialog at the size it opens with.
        QTemporaryDir folder;
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(folder.filePath(u"history.sqlite"_s), std::nullopt, french.Lang);
        // Without a server address the line appears at once, so the layout can be measured without
        // any connection.
        dialog.SyncBar()->SetSettingsFile(folder.filePath(u"none.ini"_s));
        dialog.SyncBar()->SetBeaconNetworkCheck([] { return false; });
        dialog.show();
        // Widgets get their final sizes when the window is shown, so measuring before this point
        // would give other numbers.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnSyncHistory"_s), Qt::LeftButton);
        QTRY_VERIFY(!Line(dialog).isEmpty());
        QCoreApplication::processEvents(); // the layout after the new text
        const auto *line = dialog.findChild<QLabel *>(u"LabelSyncResult"_s);
        // Makes sure that the text being measured is the intended one, as a shorter message would
        // fit too easily.
        QVERIFY2(line->text().startsWith(u"Pas encore de serveur d'équipe"_s), qPrintable(line->text()));
        const QRect room = line->contentsRect();
        // Measures the text at the label's real width with practically unlimited height. A label
        // that wraps then shows lack of room as too much height, one that does not wrap as too
        // much width.
        const QRect needed = line->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), 100000), line->wordWrap() ? int(Qt::TextWordWrap) : 0, line->text());
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(u"needs %1x%2, has %3x%4"_s.arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
    }

    // In the first row nothing is expected to listen on port 1, so the connection is refused. The
    // second reaches the test's own server, whose port is filled in later in place of %1.
    void aServerThatFailsIsToldAndTheDialogStays_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("line");
        QTest::newRow("down") << u"postgresql://tech1@127.0.0.1:1/fleet?sslmode=disable"_s
                              << u"Synchronization failed: connection to server at \"127.0.0.1\", port 1 "
                                 u"failed: Connection refused"_s;
        // Without sslmode the window insists on a verified server too; this one has no TLS.
        QTest::newRow("not verifiable") << u"postgresql://tech1@127.0.0.1:%1/fleet"_s
                                        << u"Synchronization failed: the server offers no TLS, so it cannot "
                                           u"prove it is the team's server; the password was not sent"_s;
    }
    void aServerThatFailsIsToldAndTheDialogStays() {
        QFETCH(QString, server);
        QFETCH(QString, line);
        QTemporaryDir folder;
        const QString settingsPath = folder.filePath(u"team.ini"_s);
        {
            // The block destroys the QSettings, and so writes the file, before the dialog reads
            // it.
            QSettings settings(settingsPath, QSettings::IniFormat);
            // Just one row has the %1 marker; calling arg() on the other would make Qt warn about
            // a missing place for the argument.
            settings.setValue(u"team/server"_s,
                              server.contains(u"%1"_s) ? server.arg(FServer.Port()) : server);
        }
        const QString history = folder.filePath(u"history.sqlite"_s);
        Record(history, u"laptop-a"_s, 12, 1, 0);
        TLanguage english(LANGUAGE_ENGLISH);
        THistoryDialog dialog(history, 12, english.Lang);
        dialog.SyncBar()->SetSettingsFile(settingsPath);
        QSignalSpy finished(dialog.SyncBar(), &THistorySyncBar::Finished);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnSyncHistory"_s), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        // The signal comes after a failure too, with false as its argument.
        QCOMPARE(finished.front().front().toBool(), false);
        // Only the beginning is compared, since the connection's own message may go on after it.
        QVERIFY2(Line(dialog).startsWith(line), qPrintable(Line(dialog)));
        // The visit recorded on this laptop is still shown after the failed sync.
        QCOMPARE(dialog.ShownVisits().size(), 1);
    }

    void aVisitTheServerRefusedIsToldInTheLine() {
        QTemporaryDir folder;
        const QString history = folder.filePath(u"history.sqlite"_s);
        {
            THistoryStore store(history);
            store.SetOrigin(u"laptop-c"_s);
            THistoryVisit visit;
            visit.RecordedAt = Start.addDays(1);
            visit.Node = 12;
            // PostgreSQL cannot store a zero character in text, while the local history accepts
            // it, so the refusal comes from the server alone. The QChar puts the zero inside the
            // name, between "BALISE" and "12".
            visit.Network = u"BALISE"_s + QChar(u'\0') + u"12"_s;
            visit.Source = VisitSource::Window;
            visit.Outcome = VisitOutcome::ConfigAndInfoUnread;
            QVERIFY2(store.Record(visit), qPrintable(store.ErrorText()));
        }
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(history, 12, french.Lang);
        dialog.SyncBar()->SetSettingsFile(SettingsPath());
        dialog.SyncBar()->SetBeaconNetworkCheck([] { return false; });
        QSignalSpy finished(dialog.SyncBar(), &THistorySyncBar::Finished);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnSyncHistory"_s), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        // One refused visit does not make the whole sync a failure: it is set aside and the result
        // is still true.
        QCOMPARE(finished.front().front().toBool(), true);
        // Only the sent count is compared. The received count follows it and depends on the visits
        // that earlier tests left on the shared server.
        QVERIFY2(Line(dialog).startsWith(u"0 envoyées, "_s), qPrintable(Line(dialog)));
        QVERIFY2(
            Line(dialog).contains(u"; 1 mises de côté : refusées par le serveur (zybeacon sync les nomme)"_s),
            qPrintable(Line(dialog)));
    }

    // Runs after the last test, so the server stays up for the tests that share it.
    void cleanupTestCase() { FServer.Stop(); }
};

// The dialog is made of widgets and needs the QApplication created here. The .moc file follows
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestHistorySync)
#include "tst_history_sync.moc"
