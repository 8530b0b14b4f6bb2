// Differences between two configurations are named field by field in the profile's words, and nothing
// that differs goes unreported.

#include "profile/ConfigDiff.h"
#include "profile/ProfileJson.h"
#include "tests/support/CanonicalConfigs.h"

#include <QTest>

#include <cstring>

namespace {

// Profile text goes through the real reader, so the tests compare configurations it accepts. A
// rejected profile ends the run in qFatal with the reader's message, before the absent result is
// dereferenced.
TBeaconConfig FromProfile(const char *json) {
    const TConfigInput input = ConfigFromProfileJson(QByteArray(json));
    if (!input.Config)
        qFatal("test profile is wrong: %s", qPrintable(input.Error.Text()));
    return *input.Config;
}

// Rendering to text lets one list comparison check names, values, wording and order together; (a)
// stands for the first configuration, (b) for the second.
QStringList Texts(const QList<TFieldDifference> &differences) {
    QStringList texts;
    for (const TFieldDifference &difference : differences)
        texts.append(DifferenceText(difference, u"(a)"_qs, u"(b)"_qs));
    return texts;
}

// Rows make their variants by text replacement. "21:30", "september" and the slot number occur
// once each, so a replacement changes one place; keep that when editing this text.
const char *const Scheduled = R"({"mode": "scheduled", "sendScheduleTo": [12, 0, 30000], "schedules": [
    {"slot": 3, "from": {"day": 15, "month": "june", "time": "21:30"},
     "to": {"day": 15, "month": "september", "time": "05:45"}, "days": ["fri", "sat"], "flashPattern": 3}]})";

} // namespace

class TestConfigDiff : public QObject {
    Q_OBJECT

private slots:
    void differencesAreNamedInTheProfilesWords_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("identical") << QByteArray(Scheduled) << QByteArray(Scheduled) << QStringList{};
        // Only the second side has a flashPattern, yet the expected list holds just the mode: a
        // pattern that one side's mode does not use is not listed as a difference.
        QTest::newRow("mode")
            << QByteArray(R"({"mode": "off", "sendScheduleTo": [0, 0, 0]})")
            << QByteArray(R"({"mode": "always-on", "flashPattern": 2, "sendScheduleTo": [0, 0, 0]})")
            << QStringList{u"mode: off (a), always-on (b)"_qs};
        QTest::newRow("pattern and address")
            << QByteArray(R"({"mode": "always-on", "flashPattern": 1, "sendScheduleTo": [0, 7, 0]})")
            << QByteArray(R"({"mode": "always-on", "flashPattern": 3, "sendScheduleTo": [0, 0, 0]})")
            << QStringList{u"flashPattern: 1 (a), 3 (b)"_qs, u"sendScheduleTo[1]: 7 (a), 0 (b)"_qs};
        QByteArray otherTime(Scheduled);
        otherTime.replace("21:30", "22:00");
        QTest::newRow("schedule time")
            << QByteArray(Scheduled) << otherTime
            << QStringList{u"schedules[slot 3].from.time: 21:30 (a), 22:00 (b)"_qs};
        QByteArray otherDaysAndMonth(Scheduled);
        otherDaysAndMonth.replace(R"(["fri", "sat"])", R"(["sun"])").replace("september", "october");
        QTest::newRow("days and month")
            << QByteArray(Scheduled) << otherDaysAndMonth
            << QStringList{u"schedules[slot 3].to.month: september (a), october (b)"_qs,
                           u"schedules[slot 3].days: fri, sat (a), sun (b)"_qs};
        // Equal content in another slot is not followed as a move: slot 3 is reported as freed and
        // slot 5 as taken, without the from, to or days of either.
        QByteArray otherSlot(Scheduled);
        otherSlot.replace(R"("slot": 3)", R"("slot": 5)");
        QTest::newRow("slot moved") << QByteArray(Scheduled) << otherSlot
                                    << QStringList{u"schedules[slot 3]: in use (a), not in use (b)"_qs,
                                                   u"schedules[slot 5]: not in use (a), in use (b)"_qs};
    }

    void differencesAreNamedInTheProfilesWords() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, expected);
        QCOMPARE(Texts(ConfigDifferences(FromProfile(first.constData()), FromProfile(second.constData()))),
                 expected);
    }

    void bytesTheWindowDoesNotShowAreListedByOffset() {
        TBeaconConfig first = FromProfile(Scheduled);
        TBeaconConfig second = first;
        second.Schedules[0].FromDay = 9; // slot 1 is not in use: the window shows nothing of it
        // With no visible field to name, the report falls back to the offset in the record,
        // counted from 0, and the values in hex.
        QCOMPARE(Texts(ConfigDifferences(first, second)), QStringList{u"byte 4: 0x00 (a), 0x09 (b)"_qs});
    }

    void canonicalConfigurationsDifferExactlyWhenTheirBytesDo() {
        QRandomGenerator random(20261216);
        for (int round = 0; round < 2000; ++round) {
            const TBeaconConfig first = RandomCanonicalConfig(random);
            // Every fourth round, 500 of the 2000, compares a copy. Two independent random
            // configurations would hardly ever be equal, so the empty result would otherwise go
            // untested.
            const TBeaconConfig second = round % 4 == 0 ? first : RandomCanonicalConfig(random);
            const bool sameBytes = std::memcmp(&first, &second, sizeof first) == 0;
            const QList<TFieldDifference> differences = ConfigDifferences(first, second);
            QCOMPARE(differences.isEmpty(), sameBytes);
            // Canonical configurations must differ in nameable fields; an entry by byte offset
            // here would mean that a visible field was overlooked.
            for (const TFieldDifference &difference : differences)
                QVERIFY2(!difference.Field.startsWith(u"byte"_qs), qPrintable(difference.Field));
        }
    }

    void anyDifferentBytesAreReported() {
        QRandomGenerator random(4711);
        for (int round = 0; round < 2000; ++round) {
            const TBeaconConfig first = RandomConfigBytes(random);
            TBeaconConfig second = first;
            // XOR with 0 would change nothing, so the mask runs from 1 to 255: bounded(255) gives
            // 0 to 254 and 1 is added. The index stays below the record size because bounded
            // excludes its limit.
            reinterpret_cast<std::uint8_t *>(&second)[random.bounded(int(sizeof second))] ^=
                std::uint8_t(1 + random.bounded(255));
            QVERIFY(!ConfigDifferences(first, second).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestConfigDiff)
#include "tst_configdiff.moc"
