// The JSON profile and the hex backup without sockets: the reader and writer rules of the window, every
// class of bad input naming its field, the documented example, and the round trips as properties over
// random canonical configurations and random bytes.

#include "link/BeaconFrame.h"
#include "profile/BeaconProfile.h"
#include "profile/HexBackup.h"
#include "profile/ProfileJson.h"
#include "tests/support/CanonicalConfigs.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Filling starts from an all-zero record, so a row states just the bytes that matter and the
// comparison still covers the other ones. Rows hold bytes, not the struct, because Qt Test can
// store and print a QByteArray directly.
QByteArray Build(const std::function<void(TBeaconConfig &)> &fill) {
    TBeaconConfig config{};
    fill(config);
    return RecordBytes(config);
}

// The slot a reset leaves, once checked: 1 January 00:00 to 31 December 23:59, every day, pattern 1.
TBeaconSchedule ResetSlot() {
    // The order is in use, then day, month, hour and minute of the start, the same four of the
    // end, weekdays, pattern. Months count from 0, so 11 is December; 0x7F sets seven weekday bits
    // from Sunday in bit 0; the pattern sits in the high half, so 0x10 is pattern 1.
    return TBeaconSchedule{1, 1, 0, 0, 0, 31, 11, 23, 59, 0x7F, 0x10};
}

// This is the JSON form of ResetSlot() with the slot number left open; rows put the two side by
// side, so a change to one needs the same change to the other.
const char *ResetSlotJson = R"({"slot": %1, "from": {"day": 1, "month": "january", "time": "00:00"},
    "to": {"day": 31, "month": "december", "time": "23:59"},
    "days": ["sun", "mon", "tue", "wed", "thu", "fri", "sat"], "flashPattern": 1})";

// The number is the profile's slot, counted from 1: SlotJson(3) belongs to Schedules[2].
QByteArray SlotJson(int slot) {
    return QString::fromLatin1(ResetSlotJson).arg(slot).toUtf8();
}

// A valid scheduled profile with one field replaced: the tests of bad input start from it.
QByteArray ScheduledWith(const QByteArray &scheduleFields) {
    // The argument is inserted as it stands after the flashPattern value, so extra fields must
    // begin with a comma. With {} the profile is valid, and callers then break one place with
    // replace(), which changes every match: the text searched for has to occur once.
    return R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [{"slot": 1,
        "from": {"day": 1, "month": "january", "time": "00:00"},
        "to": {"day": 31, "month": "december", "time": "23:59"}, "days": ["sun"], "flashPattern": 0)" +
           scheduleFields + "}]}";
}

// Comparing parsed documents ignores spacing and the order of keys. The warning shows the text
// that failed to parse, which a failed comparison alone would not explain.
QJsonDocument Json(const QByteArray &text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON (%s): %s", qPrintable(error.errorString()), text.constData());
    return document;
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readerShowsWhatTheWindowShows_data();
    void readerShowsWhatTheWindowShows();
    void writerBuildsWhatApplyBuilds_data();
    void writerBuildsWhatApplyBuilds();
    void namesAreReadInAnyCaseFullOrShort();
    void badProfileNamesTheField_data();
    void badProfileNamesTheField();
    void documentedExampleIsWhatReadPrints();
    void canonicalConfigurationsSurviveJsonExactly();
    void exactnessIsToldRightForAnyBytes();
    void writingWhatWasReadSettlesOnTheCanonicalForm();
    void hexBackupRestoresAnyBytes();
    void badHexNamesTheProblem_data();
    void badHexNamesTheProblem();
};

// Each row gives record bytes, the profile they are shown as, and whether writing that profile
// would give the same bytes back. Where the last is false, the row shows a value that is clamped,
// ignored or rejected on the way.
void TestProfile::readerShowsWhatTheWindowShows_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<bool>("exact");

    QTest::newRow("off, addresses in every mode") << Build([](TBeaconConfig &c) {
        c.Slave1 = 12;
        c.Slave3 = 30000;
    }) << QByteArray(R"({"mode": "off", "sendScheduleTo": [12, 0, 30000]})")
                                                  << true;
    // The address is clamped to 30000 for display, so the original 40000 cannot be restored and
    // the profile is not exact.
    QTest::newRow("address above 30000 shows as 30000")
        << Build([](TBeaconConfig &c) { c.Slave2 = 40000; })
        << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 30000, 0]})") << false;
    QTest::newRow("always on, third pattern") << Build([](TBeaconConfig &c) {
        c.Mode = 1;
        c.Flash = 0x20;
    }) << QByteArray(R"({"mode": "always-on", "flashPattern": 2, "sendScheduleTo": [0, 0, 0]})")
                                              << true;
    // Two things are lost here: writing gives Mode 1 in place of 3, and Flash 0x30 in place of
    // 0x35, since 0x35 shifted right by four bits is 3.
    QTest::newRow("mode 3 is always on; low nibble ignored") << Build([](TBeaconConfig &c) {
        c.Mode = 3;
        c.Flash = 0x35;
    }) << QByteArray(R"({"mode": "always-on", "flashPattern": 3, "sendScheduleTo": [0, 0, 0]})")
                                                             << false;
    // The high half of 0xF0 is 15. It is shown unclamped although the profile reader accepts
    // patterns only up to 3, so this profile cannot be written back and is not exact.
    QTest::newRow("pattern above 3 kept for the checks") << Build([](TBeaconConfig &c) {
        c.Mode = 1;
        c.Flash = 0xF0;
    }) << QByteArray(R"({"mode": "always-on", "flashPattern": 15, "sendScheduleTo": [0, 0, 0]})")
                                                         << false;
    QTest::newRow("mode 4 is off") << Build([](TBeaconConfig &c) { c.Mode = 4; })
                                   << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0, 0]})") << false;
    // The value 256 is none of the modes 1, 2 or 3. Its nonzero high byte is lost when off is
    // written as 0, so the row is not exact.
    QTest::newRow("mode 0x0100 is off")
        << Build([](TBeaconConfig &c) { c.Mode = 0x0100; })
        << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0, 0]})") << false;
    // Mode off shows neither the flash byte nor a slot marked in use; both would come back as
    // zeros.
    QTest::newRow("off ignores flash and schedules") << Build([](TBeaconConfig &c) {
        c.Flash = 0x30;
        c.Schedules[0] = ResetSlot();
    }) << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0, 0]})")
                                                     << false;
    // A canonical scheduled record carries Flash 3, which has no field in the profile; the writer
    // puts it in by itself, and that makes this row exact.
    QTest::newRow("scheduled, slot 3 only") << Build([](TBeaconConfig &c) {
        c.Mode = 2;
        c.Flash = 3;
        c.Schedules[2] = ResetSlot();
    }) << R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [)" + SlotJson(3) + "]}"
                                            << true;
    // A slot counts as in use only when Enabled is exactly 1. Slot 1 holds 2 and is left out of
    // the profile, so its bytes cannot be recovered from it.
    QTest::newRow("Enabled 2 is not in use") << Build([](TBeaconConfig &c) {
        c.Mode = 2;
        c.Flash = 3;
        c.Schedules[0] = ResetSlot();
        c.Schedules[0].Enabled = 2;
        c.Schedules[4] = ResetSlot();
    }) << R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [)" + SlotJson(5) + "]}"
                                             << false;
    // An empty list is shown as it is, but the profile reader demands at least one schedule, so
    // this text cannot be turned back into the record.
    QTest::newRow("scheduled with nothing in use")
        << Build([](TBeaconConfig &c) { c.Mode = 2; })
        << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": []})") << false;
    // Month 3 is April, whose last day is 30, so day 31 is lowered to 30; day 0 of the end is
    // raised to 1. An empty weekday mask gives an empty list.
    QTest::newRow("day 31 of April shows 30, day 0 shows 1") << Build([](TBeaconConfig &c) {
        c.Mode = 2;
        c.Flash = 3;
        c.Schedules[0] = TBeaconSchedule{1, 31, 3, 6, 5, 0, 1, 18, 45, 0x00, 0x30};
    }) << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [{"slot": 1,
            "from": {"day": 30, "month": "april", "time": "06:05"}, "to": {"day": 1, "month": "february",
            "time": "18:45"}, "days": [], "flashPattern": 3}]})")
                                                             << false;
    // Month 1 is February, so day 29 becomes 28 whatever the year, as the record holds none. The
    // mask 0xFF lists seven days, and its top bit is lost.
    QTest::newRow("February has 28 days; bit 7 of the days ignored") << Build([](TBeaconConfig &c) {
        c.Mode = 2;
        c.Flash = 3;
        c.Schedules[6] = TBeaconSchedule{1, 29, 1, 0, 0, 28, 1, 0, 0, 0xFF, 0x00};
    }) << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [{"slot": 7,
            "from": {"day": 28, "month": "february", "time": "00:00"}, "to": {"day": 28, "month": "february",
            "time": "00:00"}, "days": ["sun", "mon", "tue", "wed", "thu", "fri", "sat"], "flashPattern": 0}]})")
                                                                     << false;
    // Months 12 and 255 have no name and appear as numbers; hours and minutes appear as stored,
    // padded to two digits. Day 40 is still lowered, to 31, as there is no real month to set a
    // shorter limit.
    QTest::newRow("month, hour and minute out of range are kept") << Build([](TBeaconConfig &c) {
        c.Mode = 2;
        c.Flash = 3;
        c.Schedules[1] = TBeaconSchedule{1, 40, 12, 24, 60, 1, 255, 99, 7, 0x01, 0x40};
    }) << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [{"slot": 2,
            "from": {"day": 31, "month": 12, "time": "24:60"}, "to": {"day": 1, "month": 255, "time": "99:07"},
            "days": ["sun"], "flashPattern": 4}]})") << false;
}

// Display and exactness are checked on the same record, so a row cannot pass by showing the right
// profile while misjudging whether it restores the bytes.
void TestProfile::readerShowsWhatTheWindowShows() {
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, profile);
    QFETCH(bool, exact);

    const QByteArray json = ConfigToProfileJson(RecordFromBytes<TBeaconConfig>(config));
    QCOMPARE(Json(json), Json(profile));
    QCOMPARE(ProfileKeepsEveryByte(RecordFromBytes<TBeaconConfig>(config)), exact);
}

// The opposite direction to the reader rows: profile text in, expected record out. Unmentioned
// bytes must be zero because Build starts from a zeroed record.
void TestProfile::writerBuildsWhatApplyBuilds_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QByteArray>("config");

    QTest::newRow("off keeps only the addresses")
        << QByteArray(R"({"mode": "off", "sendScheduleTo": [12, 0, 30000]})") << Build([](TBeaconConfig &c) {
               c.Slave1 = 12;
               c.Slave3 = 30000;
           });
    QTest::newRow("always on: pattern times 16")
        << QByteArray(R"({"mode": "always-on", "flashPattern": 2, "sendScheduleTo": [1, 2, 3]})")
        << Build([](TBeaconConfig &c) {
               c.Mode = 1;
               c.Flash = 0x20;
               c.Slave1 = 1;
               c.Slave2 = 2;
               c.Slave3 = 3;
           });
    // The list names slot 5 before slot 2, and they land at indexes 4 and 1: the slot field
    // decides the place, not the position in the list.
    QTest::newRow("scheduled: flash 3, slots in their places")
        << R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [)" + SlotJson(5) + ", " +
               SlotJson(2) + "]}"
        << Build([](TBeaconConfig &c) {
               c.Mode = 2;
               c.Flash = 3;
               c.Schedules[1] = ResetSlot();
               c.Schedules[4] = ResetSlot();
           });
    // A short month name and a one-digit hour are accepted: "nov" is stored as 10 and "7:05" as
    // hour 7, minute 5. The list with just Sunday becomes mask 0x01.
    QTest::newRow("every field of a slot")
        << ScheduledWith({}).replace(R"("from": {"day": 1, "month": "january", "time": "00:00"})",
                                     R"("from": {"day": 29, "month": "nov", "time": "7:05"})")
        << Build([](TBeaconConfig &c) {
               c.Mode = 2;
               c.Flash = 3;
               c.Schedules[0] = TBeaconSchedule{1, 29, 10, 7, 5, 31, 11, 23, 59, 0x01, 0x00};
           });
}

void TestProfile::writerBuildsWhatApplyBuilds() {
    QFETCH(QByteArray, profile);
    QFETCH(QByteArray, config);

    const TConfigInput input = ConfigFromProfileJson(profile);
    QVERIFY2(input.Config, qPrintable(input.Error.Text()));
    // Spaced hex makes a mismatch readable byte by byte in the failure message.
    QCOMPARE(RecordBytes(*input.Config).toHex(' '), config.toHex(' '));
}

void TestProfile::namesAreReadInAnyCaseFullOrShort() {
    const TConfigInput input = ConfigFromProfileJson(R"({"mode": "Scheduled", "sendScheduleTo": [0, 0, 0],
        "schedules": [{"slot": 4, "from": {"day": 2, "month": "FEB", "time": "00:00"},
        "to": {"day": 3, "month": "March", "time": "00:00"}, "days": ["Monday", "SAT", "wed"], "flashPattern": 0}]})");
    QVERIFY2(input.Config, qPrintable(input.Error.Text()));
    // Slot 4 in the profile is index 3 in the record.
    const TBeaconSchedule &slot = input.Config->Schedules[3];
    QCOMPARE(slot.FromMonth, quint8(1));
    QCOMPARE(slot.ToMonth, quint8(2));
    // Bits count from Sunday at 0: Monday is 0x02, Wednesday 0x08, Saturday 0x40. The order in the
    // list does not matter, as the days are combined into one mask.
    QCOMPARE(slot.DaysOfWeek, quint8(0x02 | 0x40 | 0x08));
}

// Rows hold bad text, the exact field path and a part of the message. List positions in paths
// count from 0, unlike slot numbers, so schedules[0] may well describe slot 1.
void TestProfile::badProfileNamesTheField_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("messagePart");

    // Faults of the text as a whole are filed under the name "profile", since there is no single
    // field to blame.
    QTest::newRow("malformed JSON") << QByteArray(R"({"mode": "off",)") << u"profile"_s
                                    << u"not valid JSON"_s;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << u"profile"_s << u"JSON object"_s;
    QTest::newRow("unknown field") << QByteArray(
                                          R"({"mode": "off", "sendScheduleTo": [0, 0, 0], "colour": 1})")
                                   << u"colour"_s << u"unknown field"_s;
    // An empty name is shown as a pair of quotes, so that the message does not appear to lack its
    // field.
    QTest::newRow("empty field name") << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0, 0], "": 1})")
                                      << u"\"\""_s << u"unknown field"_s;
    QTest::newRow("mode missing") << QByteArray(R"({"sendScheduleTo": [0, 0, 0]})") << u"mode"_s
                                  << u"missing"_s;
    QTest::newRow("unknown mode") << QByteArray(R"({"mode": "blink", "sendScheduleTo": [0, 0, 0]})")
                                  << u"mode"_s << u"\"blink\""_s;
    QTest::newRow("mode as number") << QByteArray(R"({"mode": 1, "sendScheduleTo": [0, 0, 0]})") << u"mode"_s
                                    << u"not 1"_s;
    QTest::newRow("addresses missing")
        << QByteArray(R"({"mode": "off"})") << u"sendScheduleTo"_s << u"missing"_s;
    QTest::newRow("two addresses") << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0]})")
                                   << u"sendScheduleTo"_s << u"three"_s;
    // The reader of a profile refuses 30001, while showing a record lowers such a value to 30000:
    // the operator's own input is not changed silently.
    QTest::newRow("address above 30000") << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 30001, 0]})")
                                         << u"sendScheduleTo[1]"_s << u"from 0 to 30000, not 30001"_s;
    QTest::newRow("negative address") << QByteArray(R"({"mode": "off", "sendScheduleTo": [-1, 0, 0]})")
                                      << u"sendScheduleTo[0]"_s << u"not -1"_s;
    QTest::newRow("fractional address") << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0, 2.5]})")
                                        << u"sendScheduleTo[2]"_s << u"not 2.5"_s;
    QTest::newRow("address as text") << QByteArray(R"({"mode": "off", "sendScheduleTo": ["7", 0, 0]})")
                                     << u"sendScheduleTo[0]"_s << u"not \"7\""_s;
    QTest::newRow("always on without pattern")
        << QByteArray(R"({"mode": "always-on", "sendScheduleTo": [0, 0, 0]})") << u"flashPattern"_s
        << u"missing"_s;
    QTest::newRow("pattern 4")
        << QByteArray(R"({"mode": "always-on", "flashPattern": 4, "sendScheduleTo": [0, 0, 0]})")
        << u"flashPattern"_s << u"from 0 to 3, not 4"_s;
    QTest::newRow("pattern where it is not used")
        << QByteArray(R"({"mode": "off", "flashPattern": 1, "sendScheduleTo": [0, 0, 0]})")
        << u"flashPattern"_s << u"only used in mode \"always-on\""_s;
    // Even an empty list is refused in the wrong mode; what counts is the presence of the field.
    QTest::newRow("schedules where they are not used")
        << QByteArray(
               R"({"mode": "always-on", "flashPattern": 1, "sendScheduleTo": [0, 0, 0], "schedules": []})")
        << u"schedules"_s << u"only used in mode \"scheduled\""_s;
    QTest::newRow("scheduled without schedules")
        << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0]})") << u"schedules"_s
        << u"missing"_s;
    QTest::newRow("scheduled with no schedule")
        << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": []})")
        << u"schedules"_s << u"needs at least one schedule"_s;
    // Slot 8 would be out of range on its own, but the expected field is the whole list: the count
    // is checked before the entries are read.
    QByteArray eight = R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [)";
    for (int slot = 1; slot <= 8; ++slot)
        eight += SlotJson(slot) + (slot < 8 ? ", " : "]}");
    QTest::newRow("eight schedules") << eight << u"schedules"_s << u"at most 7"_s;
    QTest::newRow("schedule not an object")
        << QByteArray(R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [3]})")
        << u"schedules[0]"_s << u"must be an object"_s;
    QTest::newRow("unknown schedule field")
        << ScheduledWith(R"(, "colour": "red")") << u"schedules[0].colour"_s << u"unknown field"_s;
    QTest::newRow("slot 8") << ScheduledWith({}).replace(R"("slot": 1)", R"("slot": 8)")
                            << u"schedules[0].slot"_s << u"from 1 to 7, not 8"_s;
    // The second entry is blamed, and the message points to the first by its list position, so
    // both places can be found.
    QTest::newRow("slot twice") << R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": [)" +
                                       SlotJson(2) + ", " + SlotJson(2) + "]}"
                                << u"schedules[1].slot"_s << u"already used by schedules[0]"_s;
    // Renaming "from" leaves one unknown name and one missing field. The expected error is the
    // unknown name, so unknown fields have to be checked before missing ones.
    QTest::newRow("from missing") << ScheduledWith({}).replace(R"("from")", R"("since")")
                                  << u"schedules[0].since"_s << u"unknown field"_s;
    QTest::newRow("unknown month") << ScheduledWith({}).replace(R"("january")", R"("janvier")")
                                   << u"schedules[0].from.month"_s << u"\"janvier\""_s;
    // Numbers are refused here although the display uses them for months out of range. A record
    // with such a month can therefore be shown as a profile but not written from it.
    QTest::newRow("month as number") << ScheduledWith({}).replace(R"("january")", "0")
                                     << u"schedules[0].from.month"_s << u"not 0"_s;
    QTest::newRow("29 February") << ScheduledWith({}).replace(R"("day": 1, "month": "january")",
                                                              R"("day": 29, "month": "february")")
                                 << u"schedules[0].from.day"_s
                                 << u"from 1 to 28 (the last day of february), not 29"_s;
    // The end day stays 31 while its month becomes April, so the limit has to follow the month of
    // the same date.
    QTest::newRow("31 April") << ScheduledWith({}).replace(R"("month": "december")", R"("month": "april")")
                              << u"schedules[0].to.day"_s << u"not 31"_s;
    // The trailing comma and the lone 1 matter: "day": 31 in the end date does not match, so just
    // the start date is changed.
    QTest::newRow("day 0") << ScheduledWith({}).replace(R"("day": 1,)", R"("day": 0,)")
                           << u"schedules[0].from.day"_s << u"not 0"_s;
    // The last minute of a day is 23:59; 24:00 is not taken as another way to write midnight.
    QTest::newRow("hour 24") << ScheduledWith({}).replace(R"("23:59")", R"("24:00")")
                             << u"schedules[0].to.time"_s << u"not \"24:00\""_s;
    QTest::newRow("minute 60") << ScheduledWith({}).replace(R"("00:00")", R"("12:60")")
                               << u"schedules[0].from.time"_s << u"\"HH:MM\""_s;
    QTest::newRow("time without minutes")
        << ScheduledWith({}).replace(R"("00:00")", R"("7")") << u"schedules[0].from.time"_s << u"not \"7\""_s;
    // In the raw string \n stays a backslash and an n, which JSON turns into a line break inside
    // the value. A regular expression ending in $ would accept that, so the check has to match the
    // whole text.
    QTest::newRow("time with a trailing line break")
        << ScheduledWith({}).replace(R"("00:00")", R"("12:30\n")") << u"schedules[0].from.time"_s
        << u"\"HH:MM\""_s;
    QTest::newRow("time as number") << ScheduledWith({}).replace(R"("00:00")", "700")
                                    << u"schedules[0].from.time"_s << u"not 700"_s;
    QTest::newRow("unknown weekday") << ScheduledWith({}).replace(R"(["sun"])", R"(["sun", "funday"])")
                                     << u"schedules[0].days[1]"_s << u"\"funday\""_s;
    // Duplicates are found by the day meant and not by spelling: "sun" and "sunday" are the same
    // bit. The message uses the short name.
    QTest::newRow("weekday twice") << ScheduledWith({}).replace(R"(["sun"])", R"(["sun", "sunday"])")
                                   << u"schedules[0].days[1]"_s << u"sun is listed twice"_s;
    QTest::newRow("days not a list") << ScheduledWith({}).replace(R"(["sun"])", R"("sun")")
                                     << u"schedules[0].days"_s << u"list of weekday names"_s;
    QTest::newRow("schedule pattern 4")
        << ScheduledWith({}).replace(R"("flashPattern": 0)", R"("flashPattern": 4)")
        << u"schedules[0].flashPattern"_s << u"from 0 to 3"_s;
    // Removing the comma together with the field keeps the JSON valid, so the failure comes from
    // the missing time and not from the parser.
    QTest::newRow("time of day missing")
        << ScheduledWith({}).replace(R"(, "time": "23:59")", "") << u"schedules[0].to.time"_s << u"missing"_s;
}

void TestProfile::badProfileNamesTheField() {
    QFETCH(QByteArray, profile);
    QFETCH(QString, field);
    QFETCH(QString, messagePart);

    const TConfigInput input = ConfigFromProfileJson(profile);
    QVERIFY(!input.Config);
    // The field path has to match exactly, while the message may carry more text around the
    // expected part.
    QCOMPARE(input.Error.Field, field);
    QVERIFY2(input.Error.Message.contains(messagePart), qPrintable(input.Error.Message));
}

void TestProfile::documentedExampleIsWhatReadPrints() {
    // The source folder is joined to the path when the test is built, so the document is found
    // whatever the working directory is.
    QFile document(QStringLiteral(ZY_SOURCE_DIR "/docs/command-line.md"));
    QVERIFY(document.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(document.readAll());
    // The lazy match stops at the first closing fence, so the first JSON block is taken. The
    // captured text includes the line break before that fence.
    static const QRegularExpression block(u"```json\n(.*?)```"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = block.match(text);
    QVERIFY(match.hasMatch());
    const QByteArray example = match.captured(1).toUtf8();

    const TConfigInput input = ConfigFromProfileJson(example);
    QVERIFY2(input.Config, qPrintable(input.Error.Text()));
    // Text is compared here and not parsed JSON, so indentation, key order and the final line
    // break of the documentation have to be what the writer prints.
    QCOMPARE(QString::fromUtf8(ConfigToProfileJson(*input.Config)), QString::fromUtf8(example));
    QVERIFY(IsCanonicalConfig(*input.Config));
}

void TestProfile::canonicalConfigurationsSurviveJsonExactly() {
    // A fixed seed repeats the same sequence on every run, so a failing record can be reproduced.
    QRandomGenerator random(20240501);
    for (int i = 0; i < 3000; ++i) {
        const TBeaconConfig config = RandomCanonicalConfig(random);
        // This checks the generator against IsCanonicalConfig; if the two disagreed, the round
        // trip below would prove nothing about canonical records.
        QVERIFY(IsCanonicalConfig(config));
        const QByteArray json = ConfigToProfileJson(config);
        const TConfigInput back = ConfigFromProfileJson(json);
        QVERIFY2(back.Config, qPrintable(back.Error.Text() + u"\n"_s + QString::fromUtf8(json)));
        QCOMPARE(RecordBytes(*back.Config).toHex(' '), RecordBytes(config).toHex(' '));
    }
}

void TestProfile::exactnessIsToldRightForAnyBytes() {
    // Canonical configurations with one byte changed fall on both sides of the line; the note on stderr
    // must be given exactly when the JSON would not give the bytes back.
    QRandomGenerator random(77);
    int exact = 0;
    int inexact = 0;
    for (int i = 0; i < 4000; ++i) {
        // Of every four rounds one starts from random bytes and three from a canonical record. The
        // odd rounds then replace one byte, which leaves 1000 canonical records untouched.
        TBeaconConfig config = i % 4 == 0 ? RandomConfigBytes(random) : RandomCanonicalConfig(random);
        if (i % 2 == 1) {
            auto *bytes = reinterpret_cast<quint8 *>(&config);
            // The new value may equal the old one or hit a byte where another value is also
            // canonical, so the outcome is not assumed but taken from IsCanonicalConfig.
            bytes[random.bounded(86u)] = quint8(random.bounded(256u));
        }
        const bool canonical = IsCanonicalConfig(config);
        // The two functions have to agree for every record: a profile keeps the bytes exactly when
        // the record is canonical. The record is printed in hex when they do not.
        QVERIFY2(ProfileKeepsEveryByte(config) == canonical, RecordBytes(config).toHex(' ').constData());
        ++(canonical ? exact : inexact);
    }
    // Both outcomes must occur often, or the comparison above could pass with one answer hardly
    // tested.
    QVERIFY(exact > 500 && inexact > 500);
}

void TestProfile::writingWhatWasReadSettlesOnTheCanonicalForm() {
    // Whatever a beacon holds: when its profile can be written, what is written is canonical and reads
    // back as the same profile (showing a record and applying it, twice, changes nothing more).
    QRandomGenerator random(5);
    int written = 0;
    for (int i = 0; i < 4000; ++i) {
        TBeaconConfig config = RandomConfigBytes(random);
        // Make the common modes and in-use slots likely.
        config.Mode = quint16(random.bounded(4u));
        // A random byte is 1 only once in 256 times, so without this hardly any slot would be in
        // use. Slots not chosen keep their random Enabled value.
        for (TBeaconSchedule &slot : config.Schedules) {
            if (random.bounded(2u))
                slot.Enabled = 1;
        }
        const QByteArray json = ConfigToProfileJson(config);
        const TConfigInput back = ConfigFromProfileJson(json);
        // Random records can show values the reader refuses, such as pattern 15 or hour 99. Those
        // rounds are skipped, since the property concerns only profiles that can be written.
        if (!back.Config)
            continue;
        ++written;
        QVERIFY(IsCanonicalConfig(*back.Config));
        // The first display may clamp or drop values, but the second must give the same text: the
        // loss happens once and does not go on.
        QCOMPARE(ConfigToProfileJson(*back.Config), json);
    }
    // Without this floor, a reader that refused nearly everything would skip most rounds and still
    // pass.
    QVERIFY(written > 500);
}

void TestProfile::hexBackupRestoresAnyBytes() {
    QRandomGenerator random(86);
    for (int i = 0; i < 2000; ++i) {
        const TBeaconConfig config = RandomConfigBytes(random);
        const QByteArray hex = ConfigToHex(config);
        // Two digits for each of the 86 bytes, with no separators or line break.
        QCOMPARE(hex.size(), 172);
        const TConfigInput back = ConfigFromHex(hex);
        QVERIFY(back.Config);
        QCOMPARE(RecordBytes(*back.Config), RecordBytes(config));
    }
    // Wrapped, upper case, with a final newline: still the same bytes.
    TBeaconConfig config = RandomConfigBytes(random);
    QByteArray wrapped = ConfigToHex(config).toUpper();
    // The later position is filled first, so both 100 and 40 count in the original text. Both are
    // even, which puts the white space between bytes and not between the two digits of one.
    wrapped.insert(100, "\r\n  ").insert(40, '\t').append('\n');
    QCOMPARE(RecordBytes(*ConfigFromHex(wrapped).Config), RecordBytes(config));
}

void TestProfile::badHexNamesTheProblem_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("messagePart");

    // The digit a repeated 172 times is a valid backup of 86 bytes, so each row fails only through
    // its own change.
    const QByteArray good = QByteArray(172, 'a');
    QTest::newRow("85 bytes") << good.left(170) << u"85 bytes; a backup holds exactly 86 bytes"_s;
    QTest::newRow("87 bytes") << good + "00"
                              << "87 bytes";
    // With 171 digits the last byte is incomplete, so the message gives the number of digits
    // instead of a number of bytes.
    QTest::newRow("odd number of digits") << good.left(171) << u"odd number of hex digits (171)"_s;
    QTest::newRow("not a digit") << QByteArray(good).replace(10, 1, "g") << u"'g' at offset 10"_s;
    // The leading 0 is a valid digit, so the x at offset 1 is the first fault. The text is also
    // too long, which shows that bad characters are reported before the length.
    QTest::newRow("0x prefix") << "0x" + good << "'x' at offset 1";
    // A character that cannot be printed is named by its value in hex, where quoting it would show
    // nothing.
    QTest::newRow("control byte") << QByteArray(good).replace(3, 1, "\x01") << u"byte 0x01 at offset 3"_s;
}

void TestProfile::badHexNamesTheProblem() {
    QFETCH(QByteArray, text);
    QFETCH(QString, messagePart);

    const TConfigInput input = ConfigFromHex(text);
    QVERIFY(!input.Config);
    // Hex has no named fields, so errors are filed under "hex" and the offset or count in the
    // message leads to the place.
    QCOMPARE(input.Error.Field, u"hex"_s);
    QVERIFY2(input.Error.Message.contains(messagePart), qPrintable(input.Error.Message));
}

// The tests need no window or display, so this main sets up a core application without the GUI.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
