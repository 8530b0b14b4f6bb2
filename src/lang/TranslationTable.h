#pragma once

// The translation table: named sections of rows, each row a key and one text per language. The window's
// table is compiled in as a resource (TranslationTable.txt, whose header describes the line format).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Languages are numbered from 1 in this order.
inline constexpr int LANGUAGE_ENGLISH = 1;
inline constexpr int LANGUAGE_FRENCH = 2;
inline constexpr int LANGUAGE_COUNT = 2;
QStringList LanguageNames(); // "English", "Français"

// The eleven sections, in table order.
inline constexpr QStringView SECTION_CAPTIONS = u"stCaptions_Unicode";
inline constexpr QStringView SECTION_HINTS = u"stHints_Unicode";
inline constexpr QStringView SECTION_DISPLAY_LABELS = u"stDisplayLabels_Unicode";
inline constexpr QStringView SECTION_FONTS = u"stFonts_Unicode";
inline constexpr QStringView SECTION_MULTI_LINES = u"stMultiLines_Unicode";
inline constexpr QStringView SECTION_DIALOG_CAPTIONS = u"stDlgsCaptions_Unicode";
inline constexpr QStringView SECTION_STRINGS = u"stStrings_Unicode";
inline constexpr QStringView SECTION_OTHER_STRINGS = u"stOtherStrings_Unicode";
inline constexpr QStringView SECTION_LOCALES = u"stLocales_Unicode";
inline constexpr QStringView SECTION_COLLECTIONS = u"stCollections_Unicode";
inline constexpr QStringView SECTION_CHAR_SETS = u"stCharSets_Unicode";
// After the eleven: the texts this program shows beyond those of the original window.
inline constexpr QStringView SECTION_ADDED_TEXTS = u"stAddedTexts_Unicode";
// The window's checks on where a configuration comes from and where it goes: a read a refresh cannot
// attribute to the beacon, a visit the editor has no place for, a history file that cannot be used.
inline constexpr QStringView SECTION_WINDOW_CHECKS = u"WindowChecks";
// What the window read and kept, and what it could not: the refresh's and Apply's outcomes, the state of
// the device details, a failed connect.
inline constexpr QStringView SECTION_WINDOW_READINGS = u"WindowReadings";

struct TTranslationRow {
    QString Key;
    QStringList Texts; // one per language, language 1 first; an empty text means "no text"

    // The text of a language number; empty for a number out of range.
    QString Text(int language) const;
};

struct TTranslationSection {
    QString Name;
    QList<TTranslationRow> Rows;

    const TTranslationRow *Row(QStringView key) const; // nullptr when the key is not in the section
};

class TTranslationTable {
public:
    // Reads the line format; every line that cannot be read is reported in errors ("line N: why") and left
    // out, the rest is kept.
    static TTranslationTable Parse(QStringView text, QStringList *errors = nullptr);

    // The window's table from the resources, read once. A damaged table is reported with qWarning.
    static const TTranslationTable &Builtin();

    const QList<TTranslationSection> &Sections() const { return FSections; }
    const TTranslationSection *Section(QStringView name) const; // nullptr when absent
    // The text of a row in a language; empty when the section, the row or the text is not there.
    QString Text(QStringView section, QStringView key, int language) const;

private:
    QList<TTranslationSection> FSections;
};
