/*
 * Parses tab-separated text into named sections of rows and answers look-ups by section, key and
 * language number. Parse goes line by line and adds a row to the section opened last, so a section
 * line has to come before its rows. Builtin does this once for the compiled-in resource and keeps
 * the result. Text chains the Section and Row searches, both linear, and a miss at either step
 * ends in an empty string.
 */
#include "lang/TranslationTable.h"

#include <QFile>
#include <QVarLengthArray>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar TEXT_SEPARATOR = u'\t';
constexpr QChar COMMENT_MARK = u'#';

const QString BUILTIN_TABLE_PATH = u":/lang/TranslationTable.txt"_s;

QString LineError(qsizetype lineNumber, const QString &why) {
    return u"line %1: %2"_s.arg(lineNumber).arg(why);
}

} // namespace

QStringList LanguageNames() {
    return {u"English"_s, u"Français"_s};
}

QString TTranslationRow::Text(int language) const {
    // value() answers an index outside the list with an empty string, so language 0 (index -1) or
    // 3 (index 2) needs no check here.
    return Texts.value(language - 1);
}

const TTranslationRow *TTranslationSection::Row(QStringView key) const {
    for (const TTranslationRow &row : Rows) {
        if (row.Key == key)
            return &row;
    }
    return nullptr;
}

TTranslationTable TTranslationTable::Parse(QStringView text, QStringList *errors) {
    TTranslationTable table;
    const auto report = [errors](const QString &message) {
        if (errors)
            errors->append(message);
    };

    qsizetype lineNumber = 0;
    for (QStringView line : text.tokenize(u'\n')) {
        // Counted before a line can be skipped, so the numbers in the messages match the file's
        // own, blank and comment lines included.
        ++lineNumber;
        if (line.endsWith(u'\r')) // the file may have been checked out with Windows line ends
            line.chop(1);
        if (line.isEmpty() || line.startsWith(COMMENT_MARK))
            continue;

        // A line with a tab is a row even if it starts with [ and ends with ]. One character
        // cannot pass both bracket tests, so the size less 2 is never negative; [] gives the empty
        // name refused below.
        if (line.startsWith(u'[') && line.endsWith(u']') && !line.contains(TEXT_SEPARATOR)) {
            const QString name = line.sliced(1, line.size() - 2).toString();
            if (name.isEmpty()) {
                report(LineError(lineNumber, u"section without a name"_s));
                continue;
            }
            if (table.Section(name)) {
                report(LineError(lineNumber, u"section %1 appears twice"_s.arg(name)));
                continue;
            }
            table.FSections.append(TTranslationSection{name, {}});
            continue;
        }

        if (table.FSections.isEmpty()) {
            report(LineError(lineNumber, u"row before the first section"_s));
            continue;
        }
        // The fields are cut from the line in place, in one pass: the table is read at every start.
        QVarLengthArray<QStringView, 1 + LANGUAGE_COUNT> fields;
        qsizetype fieldCount = 0;
        for (QStringView field : line.tokenize(TEXT_SEPARATOR)) {
            // Every field is counted but just the first three are stored, which keeps the array
            // within its inline room: a line of five fields stores three and reports five.
            if (fieldCount++ <= LANGUAGE_COUNT)
                fields.append(field);
        }
        // Empty fields count too: a key, two tabs and one text make three fields, with the first
        // language's text empty.
        if (fieldCount != 1 + LANGUAGE_COUNT) {
            report(LineError(lineNumber, u"expected a key and %1 texts separated by tabs, found %2 fields"_s
                                             .arg(LANGUAGE_COUNT)
                                             .arg(fieldCount)));
            continue;
        }
        if (fields.first().isEmpty()) {
            report(LineError(lineNumber, u"row without a key"_s));
            continue;
        }
        TTranslationRow row{fields.first().toString(), {}};
        row.Texts.reserve(LANGUAGE_COUNT);
        for (qsizetype language = 1; language < fields.size(); ++language)
            row.Texts.append(fields[language].toString());
        table.FSections.last().Rows.append(std::move(row));
    }
    return table;
}

const TTranslationTable &TTranslationTable::Builtin() {
    // A function-local static is initialised once, even when several threads call. If the file
    // cannot be opened the table stays empty, and look-ups in it give empty strings.
    static const TTranslationTable table = [] {
        QFile file(BUILTIN_TABLE_PATH);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Translation table %s cannot be read: %s", qUtf8Printable(BUILTIN_TABLE_PATH),
                     qUtf8Printable(file.errorString()));
            return TTranslationTable{};
        }
        QStringList errors;
        TTranslationTable parsed = Parse(QString::fromUtf8(file.readAll()), &errors);
        for (const QString &error : errors)
            qWarning("Translation table %s, %s", qUtf8Printable(BUILTIN_TABLE_PATH), qUtf8Printable(error));
        return parsed;
    }();
    return table;
}

const TTranslationSection *TTranslationTable::Section(QStringView name) const {
    for (const TTranslationSection &section : FSections) {
        if (section.Name == name)
            return &section;
    }
    return nullptr;
}

QString TTranslationTable::Text(QStringView section, QStringView key, int language) const {
    const TTranslationSection *found = Section(section);
    const TTranslationRow *row = found ? found->Row(key) : nullptr;
    return row ? row->Text(language) : QString();
}
