/*
 * Builds one line of text from a field difference by filling a template from the translation table
 * with four parts. Separate helpers word the subject, the two values and the name of the other
 * configuration, and each looks up its words by key in the language passed down to it. Nothing is
 * kept between calls but constant key lists, built on first use.
 */
#include "report/WordedDifference.h"

#include "lang/CommaText.h"
#include "lang/TranslationTable.h"
#include "profile/ProfileNames.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView SectionConfigWords = u"ConfigWords";

QString Word(const QString &key, int language) {
    return TTranslationTable::Builtin().Text(SectionConfigWords, key, language);
}

// An item of one of the window's lists; the number itself when it is out of the list.
QString ListItem(const QString &control, int index, int language) {
    const QStringList items =
        ItemsFromCommaText(TTranslationTable::Builtin().Text(SECTION_MULTI_LINES, control, language));
    // The index counts from 0, so 0 gives the first item. The bounds check also covers a negative
    // value and an empty list, where indexing would be out of range.
    return index >= 0 && index < items.size() ? items[index] : QString::number(index);
}

QString DaysWords(int daysOfWeek, int language) {
    static const QStringList boxes{u"cbSunday1"_s,   u"cbMonday1"_s, u"cbTuesday1"_s, u"cbWednesday1"_s,
                                   u"cbThursday1"_s, u"cbFriday1"_s, u"cbSaturday1"_s};
    QStringList names;
    // Bit 0 is Sunday and bit 6 Saturday, the order of boxes: 34 (2 + 32) gives Monday and Friday.
    // Higher bits are ignored, so a value with only those reads as no day.
    for (int weekday = 0; weekday < WeekdayCount; ++weekday) {
        if (daysOfWeek & (1 << weekday))
            names.append(TTranslationTable::Builtin().Text(SECTION_OTHER_STRINGS,
                                                           QString(boxes[weekday] + u".Text"_s), language));
    }
    return names.isEmpty() ? Word(u"WORDS_NO_DAY"_s, language) : names.join(u", "_s);
}

QString ValueWords(const TFieldDifference &difference, bool actual, int language) {
    const int value = actual ? difference.ActualValue : difference.ExpectedValue;
    const QString &text = actual ? difference.Actual : difference.Expected;
    switch (difference.Subject) {
    case TDifferenceSubject::Mode:
        return ListItem(u"cbMode.Items"_s, value, language);
    case TDifferenceSubject::FlashPattern:
    case TDifferenceSubject::ScheduleFlashPattern:
        return ListItem(u"cbFlashMode0.Items"_s, value, language);
    case TDifferenceSubject::FromMonth:
    case TDifferenceSubject::ToMonth:
        return ListItem(u"cbFromMonth1.Items"_s, value, language);
    case TDifferenceSubject::Days:
        return DaysWords(value, language);
    case TDifferenceSubject::ScheduleInUse:
        return Word(value ? u"WORDS_IN_USE"_s : u"WORDS_NOT_IN_USE"_s, language);
    default:
        return text; // numbers, times and bytes read the same in both languages
    }
}

QString SubjectWords(const TFieldDifference &difference, int language) {
    // Indexed by the enum's number without a bounds check: a subject added to or moved in
    // TDifferenceSubject needs the same change here.
    static const QStringList keys{
        u"WORDS_MODE"_s,     u"WORDS_FLASHING"_s,   u"WORDS_SEND_TO"_s,   u"WORDS_SCHEDULE_IN_USE"_s,
        u"WORDS_FROM_DAY"_s, u"WORDS_FROM_MONTH"_s, u"WORDS_FROM_TIME"_s, u"WORDS_TO_DAY"_s,
        u"WORDS_TO_MONTH"_s, u"WORDS_TO_TIME"_s,    u"WORDS_DAYS"_s,      u"WORDS_SCHEDULE_FLASHING"_s,
        u"WORDS_BYTE"_s};
    const QString words = Word(keys[int(difference.Subject)], language);
    // Only subjects whose words hold %1 take a number; calling arg without a mark would log a
    // warning.
    if (!words.contains(u"%1"_s))
        return words;
    // The devices are numbered from 1 in the window, the bytes from 0 as in the record.
    const int number =
        difference.Subject == TDifferenceSubject::SendScheduleTo ? difference.Index + 1 : difference.Index;
    return words.arg(number);
}

QString OtherWords(TComparedWith other, int language) {
    // In the order of TComparedWith, whose value is the index.
    static const QStringList keys{u"WORDS_PROFILE"_s, u"WORDS_VISIT_BEFORE"_s, u"WORDS_STANDARD"_s,
                                  u"WORDS_WRITTEN"_s};
    return Word(keys[int(other)], language);
}

} // namespace

QString WordedDifference(const TFieldDifference &difference, int language, TComparedWith other) {
    // The template's marks are %1 subject, %2 actual value, %3 other configuration, %4 expected
    // value. One arg call with all four replaces them together, so a value that itself holds "%3"
    // is left as it is.
    return Word(u"WORDS_LINE"_s, language)
        .arg(SubjectWords(difference, language), ValueWords(difference, true, language),
             OtherWords(other, language), ValueWords(difference, false, language));
}

int LanguageByCode(const QString &code) {
    // The match is exact and case-sensitive: "FR" or "fr-CA" gives 0.
    if (code == u"en")
        return LANGUAGE_ENGLISH;
    if (code == u"fr")
        return LANGUAGE_FRENCH;
    return 0;
}
