// The history dialog, built offscreen from a store with known visits: one chart point per visit that
// read the battery, at its time and voltage; the table of visits; the differences of a selected visit
// from the visit before, in the words of zybeacon diff; another node from the list; loading a visit.

#include "app/history/BatteryChart.h"
#include "app/history/HistoryDialog.h"
#include "history/HistoryStore.h"
#include "link/BeaconText.h"
#include "profile/ConfigDiff.h"
#include "report/WordedDifference.h"
#include "tests/support/EarlierHistories.h"
#include "tests/support/LanguageFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A fixed UTC instant: days added to it are exactly 24 hours each, so no daylight saving change on
// the test machine moves the expected times.
const QDateTime Start = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);

// Two calls differ just in the fields their arguments feed, so a test knows which differences to
// expect. The braces zero the remaining fields, which keeps configurations built from equal
// arguments equal.
TBeaconConfig Config(std::uint16_t relay, std::uint8_t fromHour) {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = relay;
    // Index 2 is worded as schedule 3 by the dialog. fromHour and the 30 after it are shown as the
    // start time: 20 gives "20:30" and 22 gives "22:30".
    config.Schedules[2] = {1, 15, 5, fromHour, 30, 15, 8, 5, 45, 0x60, 0x30};
    return config;
}

// What a test states about one visit, which VisitOf turns into a full THistoryVisit. The last two
// members have defaults, so {day, raw, config} is enough for a complete visit with an exact clock.
struct TKnownVisit {
    int Day;
    std::optional<quint16> BatteryRaw; // and so the version and the clock
    std::optional<TBeaconConfig> Config;
    // Seconds the beacon's clock is ahead of the visit's time, negative when it is behind. It has
    // no effect when BatteryRaw is empty, because no clock is set then.
    qint64 ClockOffset = 0;
    QString Outcome = u"complete"_s;
};

// Node 4711: five visits a month apart, the battery going down, the configuration changed twice and not
// read once. Node 12: two visits, the most recent of all.
const QList<TKnownVisit> &Visits4711() {
    // Oldest first, while the table lists newest first: index i here is row 4 - i there. The
    // expected rows, points and differences in the tests below rest on these values, so a change
    // here must be carried over to them.
    static const QList<TKnownVisit> visits{
        {0, 790, Config(100, 21)},          {30, 780, Config(100, 21), 30},
        {60, 765, Config(100, 22), 400},    {90, std::nullopt, std::nullopt, 0, u"config-and-info-unread"_s},
        {120, 741, Config(300, 20), -7200},
    };
    return visits;
}

// The day is counted from Start, so visits with different days have different times and a definite
// order in the table.
THistoryVisit VisitOf(quint16 node, const TKnownVisit &known) {
    THistoryVisit visit;
    visit.RecordedAt = Start.addDays(known.Day);
    visit.Node = node;
    // Without a battery value SetInfo is not called, and the visit has no version, voltage or
    // clock at all. The day 90 visit takes this path and must give three blank cells and no chart
    // point.
    if (known.BatteryRaw) {
        TBeaconInfo info{};
        info.Version[0] = 2;
        info.Version[1] = 4;
        info.Version[2] = 1;
        info.BatteryRaw = *known.BatteryRaw;
        // Seconds since 1970 in 32 bits, enough for these dates in 2026. The offset goes on top of
        // the visit's own time, so the dialog must find it again as the difference: 400 becomes
        // "+6 min 40 s".
        info.Clock = static_cast<std::int32_t>(visit.RecordedAt.toSecsSinceEpoch() + known.ClockOffset);
        visit.SetInfo(info, visit.RecordedAt);
    }
    visit.Config = known.Config;
    visit.Source = VisitSource::Window;
    visit.Outcome = known.Outcome;
    return visit;
}

// Writes seven visits of two nodes. The store is a local object, so it is gone before the caller
// opens the dialog on the same path.
void FillStore(const QString &path) {
    THistoryStore store(path);
    for (const TKnownVisit &known : Visits4711()) {
        THistoryVisit visit = VisitOf(4711, known);
        QVERIFY(store.Record(visit));
    }
    // Both days come after day 120, the last visit of node 4711. That makes node 12 the most
    // recently visited one, which the dialog shows when it is given no node.
    for (const int day : {125, 126}) {
        THistoryVisit visit = VisitOf(12, {day, 700, Config(1, 1)});
        QVERIFY(store.Record(visit));
    }
}

// The cell must hold an item, since QTableWidget::item returns null where none was set. Blank
// cells therefore have to be items with an empty text.
QString Cell(const QTableWidget &table, int row, int column) {
    return table.item(row, column)->text();
}

// The rows come in the order shown, so comparing the result checks the order of the differences as
// well as their words.
QStringList Lines(const QListWidget &list) {
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines.append(list.item(row)->text());
    return lines;
}

} // namespace

// The slots share no state: each one that needs a history writes it to its own temporary folder.
// The TLanguage is declared before the dialog that uses its Lang, so the dialog is destroyed
// first. Qt Test runs a slot once for each row of the _data slot of the same name.
class TestHistoryDialog : public QObject {
    Q_OBJECT

private slots:
    // The ticks stand range / (ticks - 1) apart, and a format with the date alone is right once
    // that gap reaches a whole day. The rows sit on both sides of that limit.
    void theChartsTimeLabelsNeverRepeatADate_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("format");
        // One visit, or several within a day: the chart spans a day and a tenth.
        QTest::newRow("a day and a tenth, five ticks") << 1.1 << 5 << u"MM-dd HH:mm"_s;
        // Three days over four gaps is 18 hours a gap. From 06:15 on the 16th the next labels fall
        // at 00:15 and 18:15 on the 17th, so the date alone would appear twice.
        QTest::newRow("three days, five ticks") << 3.0 << 5 << u"MM-dd HH:mm"_s;
        QTest::newRow("four days, five ticks: a day apart") << 4.0 << 5 << u"yyyy-MM-dd"_s;
        QTest::newRow("a year, five ticks") << 365.0 << 5 << u"yyyy-MM-dd"_s;
        // A single tick has no neighbour to repeat, so the date alone is expected even for a range
        // of one day.
        QTest::newRow("a day, one tick") << 1.0 << 1 << u"yyyy-MM-dd"_s;
    }
    void theChartsTimeLabelsNeverRepeatADate() {
        QFETCH(double, days);
        QFETCH(int, ticks);
        QFETCH(QString, format);
        // days is a double, so the product is made in floating point and converted once at the
        // end. A year is 31,536,000,000 ms, more than 32 bits can hold.
        const auto range = qint64(days * 24 * 3600 * 1000);
        QCOMPARE(TimeAxisFormat(range, ticks), format);
        // The labels the axis would show, from its start to its end.
        const QDateTime start(QDate(2026, 12, 16), QTime(6, 15));
        QStringList labels;
        // The first label is at the start and the last at start + range, hence ticks - 1 gaps. A
        // single tick would divide by zero, so it takes the start itself.
        for (int tick = 0; tick < ticks; ++tick)
            labels << start.addMSecs(ticks > 1 ? range * tick / (ticks - 1) : 0).toString(format);
        // Equal labels collapse into one here, so a count below ticks means that two ticks would
        // have read the same.
        labels.removeDuplicates();
        QCOMPARE(labels.size(), ticks);
    }

    void theChartHasOnePointPerVisitWithItsVoltage() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        FillStore(path);
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(path, 4711, french.Lang);
        dialog.show();

        const QList<QPointF> points = dialog.BatteryPoints();
        QList<QPointF> expected;
        // Points are expected oldest first, with x in milliseconds since 1970. The visit of day 90
        // read no battery and must be left out, not drawn at zero: five visits give four points.
        for (const TKnownVisit &known : Visits4711()) {
            if (known.BatteryRaw)
                expected.append({double(Start.addDays(known.Day).toMSecsSinceEpoch()),
                                 double(RawToVoltage(*known.BatteryRaw))});
        }
        QCOMPARE(points, expected);
    }

    void theTableListsTheVisitsNewestFirst() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        FillStore(path);
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(path, 4711, french.Lang);

        // Widgets are found by object name, so these names are part of what the tests rely on.
        // After a renaming findChild returns null and the next use of the pointer crashes.
        const auto *table = dialog.findChild<QTableWidget *>(u"tblVisits"_s);
        QCOMPARE(table->rowCount(), 5);
        // The decimal sign follows the system's locale and not the dialog's language, so the
        // expected voltages are put together with it: "12,7 V" on one machine, "12.7 V" on
        // another.
        const QString separator = QLocale::system().decimalPoint();
        // Visits are recorded in UTC and shown in local time. Converting the expected times the
        // same way lets the test pass in whatever time zone it runs.
        const QStringList times{Start.addDays(120).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s),
                                Start.addDays(90).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s)};
        QCOMPARE(Cell(*table, 0, 0), times[0]);
        QCOMPARE(Cell(*table, 1, 0), times[1]);
        // Columns 1 to 5 from the newest visit to the oldest. The newest counts as changed against
        // day 60 (relay 300 after 100), because day 90 read no configuration to compare with. The
        // negative clock difference is written with the real minus sign U+2212, not a hyphen.
        const QList<QStringList> rows{
            {u"2.4.1"_s, u"12"_s + separator + u"7 V"_s, u"\u22122 h"_s, u"modifiée"_s, u"Complète"_s},
            {QString(), QString(), QString(), u"non lue"_s, u"Adresse seulement"_s},
            {u"2.4.1"_s, u"13"_s + separator + u"1 V"_s, u"+6 min 40 s"_s, u"modifiée"_s, u"Complète"_s},
            {u"2.4.1"_s, u"13"_s + separator + u"3 V"_s, u"+30 s"_s, u"inchangée"_s, u"Complète"_s},
            {u"2.4.1"_s, u"13"_s + separator + u"5 V"_s, u"0 s"_s, u"première lecture"_s, u"Complète"_s},
        };
        // Column 0 holds the time, which is compared above, so the inner loop starts at 1.
        for (int row = 0; row < rows.size(); ++row) {
            QStringList shown;
            for (int column = 1; column < 6; ++column)
                shown.append(Cell(*table, row, column));
            QCOMPARE(shown, rows[row]);
        }
        // Past the limit: coloured and explained; within it: plain.
        QCOMPARE(table->item(0, 3)->toolTip(), u"L'horloge de la balise retarde de 2 h"_s);
        QCOMPARE(table->item(2, 3)->toolTip(), u"L'horloge de la balise avance de 6 min 40 s"_s);
        // An offset of 30 s gets no tooltip while 400 s does, so these rows place the limit
        // somewhere between the two without fixing its exact value.
        QCOMPARE(table->item(3, 3)->toolTip(), QString());
    }

    // No row is selected here: the differences must already be those of the newest visit when the
    // dialog opens, day 120 against day 60.
    void theDifferencesAreInTheWindowsLanguage() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        FillStore(path);
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(path, 4711, french.Lang);
        const auto *differences = dialog.findChild<QListWidget *>(u"lstDifferences"_s);
        QCOMPARE(Lines(*differences),
                 (QStringList{u"Envoyer la cédule à l'appareil 1 : 300 (visite précédente : 100)"_s,
                              u"Cédule 3, début : 20:30 (visite précédente : 22:30)"_s}));
        QCOMPARE(dialog.findChild<QPushButton *>(u"btnHistoryReport"_s)->text(), u"Rapport…"_s);
        // For the documentation: ZY_SCREENSHOT_DIR=docs keeps the dialog as the technician sees it.
        if (const QString shots = qEnvironmentVariable("ZY_SCREENSHOT_DIR"); !shots.isEmpty()) {
            dialog.show();
            // The window has to be on screen before grab(), so that the picture shows the dialog
            // laid out at its real size.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The folder must exist already, because save() does not create it and returns false,
            // which fails the test. A relative folder such as docs is taken from the directory the
            // test runs in.
            QVERIFY(dialog.grab().save(shots + u"/history-dialog-worded-differences.png"_s));
        }
    }

    // Walks down the five rows, which between them give each kind of answer: changed, not read,
    // unchanged and first reading.
    void aSelectedVisitShowsWhatChangedSinceTheVisitBefore() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        FillStore(path);
        TLanguage english(LANGUAGE_ENGLISH);
        THistoryDialog dialog(path, 4711, english.Lang);
        auto *table = dialog.findChild<QTableWidget *>(u"tblVisits"_s);
        const auto *differences = dialog.findChild<QListWidget *>(u"lstDifferences"_s);
        const auto *restore = dialog.findChild<QPushButton *>(u"btnRestoreVisit"_s);

        // Makes the expected lines with ConfigDifferences and WordedDifference, the selected visit
        // first and the earlier one second. Swapping the two would exchange the new and the old
        // value in each line.
        const auto expected = [](const TBeaconConfig &now, const TBeaconConfig &before) {
            QStringList lines;
            for (const TFieldDifference &difference : ConfigDifferences(now, before))
                lines.append(WordedDifference(difference, LANGUAGE_ENGLISH, TComparedWith::VisitBefore));
            return lines;
        };
        // The newest is selected first; it is compared with the last visit that read a configuration.
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(Lines(*differences), expected(Config(300, 20), Config(100, 22)));
        // The same lines once more as plain text. The comparison above builds its expectation with
        // shared functions and would accept whatever wording they produce; this one pins the
        // words.
        QCOMPARE(Lines(*differences), (QStringList{u"Send schedule to device 1: 300 (visit before: 100)"_s,
                                                   u"Schedule 3, from: 20:30 (visit before: 22:30)"_s}));
        QVERIFY(restore->isEnabled());

        // The list is read right after the selection changes, with no event loop in between, so
        // the dialog has to refill it within this call. Row 1 is day 90, which has no
        // configuration to load, hence the disabled button.
        table->setCurrentCell(1, 0);
        QCOMPARE(Lines(*differences), QStringList{u"The configuration was not read at this visit."_s});
        QVERIFY(!restore->isEnabled());
        // Day 60 against day 30: the relay stays at 100 and the start hour goes from 21 to 22, so
        // a single line is expected.
        table->setCurrentCell(2, 0);
        QCOMPARE(Lines(*differences), expected(Config(100, 22), Config(100, 21)));
        // Day 30 has the same configuration as day 0. The list then says so in a sentence and does
        // not stay empty.
        table->setCurrentCell(3, 0);
        QCOMPARE(Lines(*differences), QStringList{u"No change since the visit before."_s});
        // The oldest visit has nothing before it to compare with, which must read differently from
        // a visit without changes.
        table->setCurrentCell(4, 0);
        QCOMPARE(Lines(*differences), QStringList{u"First configuration read from this beacon."_s});
    }

    void anotherNodeFromTheListAndLoadingAVisit() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        FillStore(path);
        TLanguage english(LANGUAGE_ENGLISH);
        THistoryDialog dialog(path, std::nullopt, english.Lang);
        // No beacon read yet: the most recently visited one.
        QCOMPARE(dialog.ShownNode(), std::optional<quint16>(12));
        auto *nodes = dialog.findChild<QComboBox *>(u"cbHistoryNode"_s);
        QCOMPARE(nodes->count(), 2);
        // The number is padded to five digits and followed by the count of visits recorded for
        // that node.
        QCOMPARE(nodes->itemText(0), u"00012 (2 visits)"_s);
        QCOMPARE(nodes->itemText(1), u"04711 (5 visits)"_s);

        // Choosing another entry must refill the table and the chart together, within this call:
        // the checks that follow run without an event loop.
        nodes->setCurrentIndex(1);
        QCOMPARE(dialog.ShownNode(), std::optional<quint16>(4711));
        QCOMPARE(dialog.findChild<QTableWidget *>(u"tblVisits"_s)->rowCount(), 5);
        QCOMPARE(dialog.BatteryPoints().size(), 4);

        // The spy has to exist before the click, since it records just the signals sent after its
        // construction.
        QSignalSpy restored(&dialog, &THistoryDialog::RestoreRequested);
        // Row 2 of the table is also index 2 of Visits4711(), because the middle of five stays in
        // place when the order is reversed. A sixth visit would break that match.
        dialog.findChild<QTableWidget *>(u"tblVisits"_s)->setCurrentCell(2, 0);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnRestoreVisit"_s), Qt::LeftButton);
        QCOMPARE(restored.size(), 1);
        // The signal's argument arrives in a QVariant. If it held another type, value() would
        // return a default visit and the time compared next would not match.
        const auto visit = restored[0][0].value<THistoryVisit>();
        QCOMPARE(visit.RecordedAt, Start.addDays(60));
        // The first half keeps the second from reading an empty optional. The bytes are compared
        // as they are, so the configuration must come back from the store unaltered.
        QVERIFY(visit.Config && std::memcmp(&*visit.Config, &Visits4711()[2].Config.value(), 86) == 0);
        // Loading a visit also closes the dialog: the one click sends the signal and accepts.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // VisitOf gives these visits the source Window, even those with provisioning outcomes, so the
    // words have to come from the outcome text alone.
    void outcomesOfEverySourceAreNamed() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        const QStringList outcomes{u"complete"_s,
                                   u"info-unread"_s,
                                   u"configured"_s,
                                   u"already-configured"_s,
                                   u"failed: no acknowledgement"_s,
                                   u"something-new"_s};
        {
            // The inner block ends the store's life before the dialog opens the same file.
            THistoryStore store(path);
            // The index also serves as the day, so the visits are recorded in the order of the
            // list, a day apart.
            for (int day = 0; day < outcomes.size(); ++day) {
                THistoryVisit visit = VisitOf(4711, {day, 700, Config(1, 1), 0, outcomes[day]});
                QVERIFY(store.Record(visit));
            }
        }
        TLanguage french(LANGUAGE_FRENCH);
        THistoryDialog dialog(path, 4711, french.Lang);
        const auto *table = dialog.findChild<QTableWidget *>(u"tblVisits"_s);
        QStringList shown;
        // The table is newest first; reading it from the bottom up brings back the order of
        // outcomes.
        for (int row = table->rowCount() - 1; row >= 0; --row)
            shown.append(Cell(*table, row, 5));
        // The reason after "failed: " is translated too, and an outcome the dialog does not know
        // appears exactly as recorded.
        QCOMPARE(shown, (QStringList{
                            u"Complète"_s, u"Informations non lues"_s, u"Configurée par le provisionnement"_s,
                            u"Déjà configurée (provisionnement)"_s,
                            u"Échec du provisionnement : aucun accusé de réception"_s, u"something-new"_s}));
    }

    // Each reason is the part recorded after "failed: ", and the two other columns are the whole
    // cell expected in each language.
    void aFailedProvisioningsReasonIsSaidInTheWindowsLanguage_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        QTest::newRow("no acknowledgement")
            << u"no acknowledgement"_s << u"Échec du provisionnement : aucun accusé de réception"_s
            << u"Provisioning failed: no acknowledgement"_s;
        // This reason begins with the whole text of the one before it, so matching on the
        // beginning alone would lose the second half.
        QTest::newRow("no acknowledgement, node not read again")
            << u"no acknowledgement, and the node address was not read again"_s
            << u"Échec du provisionnement : aucun accusé de réception, et l'adresse de la balise n'a pas pu "
               u"être relue"_s
            << u"Provisioning failed: no acknowledgement, and the node address was not read again"_s;
        QTest::newRow("stopped")
            << u"stopped before writing; nothing written"_s
            << u"Échec du provisionnement : arrêté avant l'écriture ; rien n'a été écrit"_s
            << u"Provisioning failed: stopped before writing; nothing written"_s;
        QTest::newRow("configuration not read")
            << u"configuration not read (no valid answer); nothing written"_s
            << u"Échec du provisionnement : configuration non lue (aucune réponse valable) ; rien n'a été "
               u"écrit"_s
            << u"Provisioning failed: configuration not read (no valid answer); nothing written"_s;
        // The system's own message stays as it came, in its parentheses.
        QTest::newRow("connection lost")
            << u"connection lost (Connection refused)"_s
            << u"Échec du provisionnement : connexion perdue (Connection refused)"_s
            << u"Provisioning failed: connection lost (Connection refused)"_s;
        // The field name and the count are carried over into the translated sentence, not
        // translated themselves.
        QTest::newRow("read-back differs at three fields")
            << u"read-back differs at Mode (and 2 more)"_s
            << u"Échec du provisionnement : la relecture diffère du profil : Mode (et 2 autres)"_s
            << u"Provisioning failed: read-back differs at Mode (and 2 more)"_s;
        // French needs the singular here, "1 autre" against "2 autres", while the English words
        // are the same for both counts.
        QTest::newRow("read-back differs at two fields")
            << u"read-back differs at Mode (and 1 more)"_s
            << u"Échec du provisionnement : la relecture diffère du profil : Mode (et 1 autre)"_s
            << u"Provisioning failed: read-back differs at Mode (and 1 more)"_s;
        // An unknown reason still gets the translated beginning, and the reason itself is kept as
        // recorded.
        QTest::newRow("a reason no row knows")
            << u"something new"_s << u"Échec du provisionnement : something new"_s
            << u"Provisioning failed: something new"_s;
    }

    void aFailedProvisioningsReasonIsSaidInTheWindowsLanguage() {
        QFETCH(QString, reason);
        QFETCH(QString, french);
        QFETCH(QString, english);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        {
            THistoryStore store(path);
            THistoryVisit visit = VisitOf(1003, {0, 700, Config(1, 1), 0, u"failed: "_s + reason});
            // VisitOf has set the source to Window, so it must be replaced before the visit is
            // recorded.
            visit.Source = VisitSource::Provision;
            QVERIFY(store.Record(visit));
        }
        // The numbers are the language ids handed to TLanguage, 2 with the French words and 1 with
        // the English. Both passes read the same recorded visit, so translation happens when it is
        // shown, not when it is stored.
        for (const auto &[language, expected] : {std::pair{2, french}, {1, english}}) {
            TLanguage window(language);
            THistoryDialog dialog(path, 1003, window.Lang);
            const auto *table = dialog.findChild<QTableWidget *>(u"tblVisits"_s);
            QCOMPARE(table->rowCount(), 1);
            // The cell may be cut; its tooltip holds the whole text, in the same words.
            QCOMPARE(Cell(*table, 0, 5), expected);
            QCOMPARE(table->item(0, 5)->toolTip(), expected);
        }
    }

    void aHistoryOfAnEarlierLayoutIsShownAndLeftAsItIs_data() {
        QTest::addColumn<TEarlierLayout>("layout");
        QTest::newRow("first layout") << TEarlierLayout::First;
        QTest::newRow("identity layout") << TEarlierLayout::Identity;
        QTest::newRow("network layout") << TEarlierLayout::Network;
    }

    // Opening, listing and switching nodes must work on a file of an older layout without
    // converting it. The test keeps the file's bytes from before and compares them afterwards.
    void aHistoryOfAnEarlierLayoutIsShownAndLeftAsItIs() {
        QFETCH(TEarlierLayout, layout);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        WriteEarlierHistory(path, layout);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        // Closed here so that the same QFile can be opened again below; open() fails on a file
        // that is already open, and reopening starts from the first byte.
        file.close();

        TLanguage english(LANGUAGE_ENGLISH);
        {
            // The dialog lives in its own block, so whatever it might write while being destroyed
            // would also show in the comparison after it.
            THistoryDialog dialog(path, std::nullopt, english.Lang);
            QVERIFY2(dialog.ErrorText().isEmpty(), qPrintable(dialog.ErrorText()));
            QCOMPARE(dialog.ShownNode(), std::optional<quint16>(12));
            auto *nodes = dialog.findChild<QComboBox *>(u"cbHistoryNode"_s);
            QCOMPARE(nodes->count(), 2);
            QCOMPARE(nodes->itemText(1), u"00007 (3 visits)"_s);
            nodes->setCurrentIndex(1);
            QCOMPARE(dialog.ShownVisits().size(), 3);
            QCOMPARE(dialog.findChild<QTableWidget *>(u"tblVisits"_s)->rowCount(), 3);
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // SQLite keeps a write-ahead log beside the database under this name. Changes waiting
        // there would not show in the bytes of the main file, so the log must be absent too.
        QVERIFY(!QFile::exists(path + u"-wal"_s));
    }

    void aBeaconWithoutVisitsAMissingOrAnUnreadableHistory() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite"_s);
        TLanguage english(LANGUAGE_ENGLISH);
        {
            THistoryDialog dialog(path, std::nullopt, english.Lang);
            QCOMPARE(dialog.findChild<QLabel *>(u"LabelHistoryMessage"_s)->text(),
                     u"No visit is recorded yet."_s);
            QCOMPARE(dialog.findChild<QTableWidget *>(u"tblVisits"_s)->rowCount(), 0);
        }
        {
            // The beacon just read is offered even when none of its visits is in the history.
            THistoryDialog dialog(path, 99, english.Lang);
            QCOMPARE(dialog.ShownNode(), std::optional<quint16>(99));
            QCOMPARE(dialog.findChild<QComboBox *>(u"cbHistoryNode"_s)->itemText(0), u"00099 (0 visits)"_s);
        }
        // Both dialogs above were opened on a path where no file existed, and neither may have
        // created one. This has to be checked before the test writes its own file there.
        QVERIFY(!QFile::exists(path));

        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // These bytes lack the header that an SQLite file starts with, so the file cannot be
        // opened as a database.
        garbage.write(QByteArray(3000, 'g'));
        garbage.close();
        THistoryDialog dialog(path, 4711, english.Lang);
        QCOMPARE(dialog.findChild<QLabel *>(u"LabelHistoryMessage"_s)->text(),
                 u"The history cannot be read: the file is damaged"_s);
        // The damaged file is reported both in the message label and through ErrorText().
        QVERIFY(!dialog.ErrorText().isEmpty());
        QVERIFY(QFile::exists(path)); // only looked at: the recording side keeps it aside
    }
};

// Creates the QApplication that the widgets need and runs the slots. The .moc file is included
// below because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestHistoryDialog)
#include "tst_history_dialog.moc"
