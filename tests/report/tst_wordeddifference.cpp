// A configuration difference in the technician's words, in both languages: each subject with its value
// and the other side's, the window's own names for modes, months, weekdays and flash patterns, and numbers
// that are out of the window's lists.

#include "lang/TranslationTable.h"
#include "profile/ConfigDiff.h"
#include "report/WordedDifference.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the reference side of the table test. Fields not set here, such as ToMinute and Slave2,
// stay zero through the empty braces. Every call returns a fresh copy, so a row can alter its own
// without touching the expected side.
TBeaconConfig Scheduled() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    // The array counts from 0 and the wording from 1, so index 2 reads as "Schedule 3" in the rows
    // below.
    TBeaconSchedule &slot = config.Schedules[2];
    slot.Enabled = 1;
    slot.FromDay = 1;
    // Months count from 0 while days of the month count from 1: ToMonth 10 is worded as November,
    // and FromDay 1 as 1.
    slot.FromMonth = 2;
    slot.FromHour = 21;
    slot.FromMinute = 30;
    slot.ToDay = 30;
    slot.ToMonth = 10;
    slot.ToHour = 6;
    // One bit per weekday with Sunday lowest: 0x03 sets bits 0 and 1, worded "Sun, Mon".
    slot.DaysOfWeek = 0x03;
    slot.FlashMode = 0x10;
    return config;
}

using TChange = void (*)(TBeaconConfig &);

} // namespace

// Lets QTest carry the function pointer in a data column. The macro specialises a Qt template, so
// it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TChange)

class TestWordedDifference : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs this with the test by the _data suffix. Each row holds a captureless lambda,
    // which converts to TChange, and must cause exactly one difference. The compared side travels
    // as an int, so the enum needs no meta-type of its own.
    void differenceInBothLanguages_data() {
        QTest::addColumn<TChange>("change");
        QTest::addColumn<int>("compared");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // Only the hour changes, yet the wording gives the whole time, joined with the untouched
        // minute 30.
        QTest::newRow("start time") << TChange([](TBeaconConfig &c) { c.Schedules[2].FromHour = 20; })
                                    << int(TComparedWith::Profile)
                                    << u"Schedule 3, from: 20:30 (profile: 21:30)"_s
                                    << u"Cédule 3, début : 20:30 (profil : 21:30)"_s;
        QTest::newRow("end month") << TChange([](TBeaconConfig &c) { c.Schedules[2].ToMonth = 11; })
                                   << int(TComparedWith::Standard)
                                   << u"Schedule 3, to, month: December (standard: November)"_s
                                   << u"Cédule 3, fin, mois : Décembre (standard : Novembre)"_s;
        QTest::newRow("start day") << TChange([](TBeaconConfig &c) { c.Schedules[2].FromDay = 15; })
                                   << int(TComparedWith::VisitBefore)
                                   << u"Schedule 3, from, day: 15 (visit before: 1)"_s
                                   << u"Cédule 3, début, jour : 15 (visite précédente : 1)"_s;
        // 0x41 is bit 6 plus bit 0, listed from Sunday on: Sun, Sat.
        QTest::newRow("days") << TChange([](TBeaconConfig &c) { c.Schedules[2].DaysOfWeek = 0x41; })
                              << int(TComparedWith::Profile)
                              << u"Schedule 3, days: Sun, Sat (profile: Sun, Mon)"_s
                              << u"Cédule 3, jours : Dim, Sam (profil : Dim, Lun)"_s;
        QTest::newRow("no day") << TChange([](TBeaconConfig &c) { c.Schedules[2].DaysOfWeek = 0; })
                                << int(TComparedWith::Profile)
                                << u"Schedule 3, days: none (profile: Sun, Mon)"_s
                                << u"Cédule 3, jours : aucun (profil : Dim, Lun)"_s;
        // The upper hex digit picks the pattern: 0x10 is entry 1 (400/400), 0x30 is entry 3
        // (200/200).
        QTest::newRow("schedule pattern")
            << TChange([](TBeaconConfig &c) { c.Schedules[2].FlashMode = 0x30; })
            << int(TComparedWith::Profile)
            << u"Schedule 3, flashing: Alternate 200/200 (profile: Alternate 400/400)"_s
            << u"Cédule 3, clignotement : Alternance 200/200 (profil : Alternance "
               u"400/400)"_s;
        // 0x90 gives entry 9, which has no name, so the bare number is shown.
        QTest::newRow("pattern beyond the list")
            << TChange([](TBeaconConfig &c) { c.Schedules[2].FlashMode = 0x90; })
            << int(TComparedWith::Profile) << u"Schedule 3, flashing: 9 (profile: Alternate 400/400)"_s
            << u"Cédule 3, clignotement : 9 (profil : Alternance 400/400)"_s;
        // The copy changes many bytes of slot 5, but a slot enabled on one side only counts as a
        // single difference.
        QTest::newRow("slot in use") << TChange([](TBeaconConfig &c) { c.Schedules[5] = c.Schedules[2]; })
                                     << int(TComparedWith::Written)
                                     << u"Schedule 6: in use (written: not in use)"_s
                                     << u"Cédule 6 : en fonction (écrit : hors fonction)"_s;
        QTest::newRow("device") << TChange([](TBeaconConfig &c) { c.Slave2 = 120; })
                                << int(TComparedWith::Profile)
                                << u"Send schedule to device 2: 120 (profile: 0)"_s
                                << u"Envoyer la cédule à l'appareil 2 : 120 (profil : 0)"_s;
        // Clearing everything also changes Flash and slot 2, yet only the mode is expected to be
        // reported.
        QTest::newRow("mode") << TChange([](TBeaconConfig &c) { c = {}; }) << int(TComparedWith::Profile)
                              << u"Mode: OFF (profile: Scheduled)"_s
                              << u"Mode : Hors fonction (profil : Cédulé)"_s;
        // Slot 6 is disabled on both sides, so its ToMinute is reported by byte position and in
        // hex. The 77 is fixed in both strings and must follow any change of layout that moves
        // this byte.
        QTest::newRow("hidden byte") << TChange([](TBeaconConfig &c) { c.Schedules[6].ToMinute = 7; })
                                     << int(TComparedWith::Profile)
                                     << u"Byte 77 (not shown in the window): 0x07 (profile: 0x00)"_s
                                     << u"Octet 77 (non affiché dans la fenêtre) : 0x07 (profil : 0x00)"_s;
    }

    void differenceInBothLanguages() {
        QFETCH(TChange, change);
        QFETCH(int, compared);
        QFETCH(QString, english);
        QFETCH(QString, french);
        TBeaconConfig actual = Scheduled();
        change(actual);
        const QList<TFieldDifference> differences = ConfigDifferences(actual, Scheduled());
        // QCOMPARE leaves the function on failure, so front() below is not reached with an empty
        // list.
        QCOMPARE(differences.size(), 1);
        const auto other = TComparedWith(compared);
        QCOMPARE(WordedDifference(differences.front(), LANGUAGE_ENGLISH, other), english);
        QCOMPARE(WordedDifference(differences.front(), LANGUAGE_FRENCH, other), french);
    }

    // Both sides share Mode 1, which leaves Flash as the one difference, worded without a schedule
    // number. Its upper digit selects the pattern too: 0x20 is 300/300, 0x00 is 500/500.
    void alwaysOnPatternInBothLanguages() {
        TBeaconConfig actual{};
        actual.Mode = 1;
        actual.Flash = 0x20;
        TBeaconConfig expected = actual;
        expected.Flash = 0x00;
        const QList<TFieldDifference> differences = ConfigDifferences(actual, expected);
        QCOMPARE(differences.size(), 1);
        QCOMPARE(WordedDifference(differences.front(), LANGUAGE_FRENCH, TComparedWith::Profile),
                 u"Clignotement : Alternance 300/300 (profil : Alternance 500/500)"_s);
    }
};

QTEST_GUILESS_MAIN(TestWordedDifference)
#include "tst_wordeddifference.moc"
