/*
 * Turns an input error into one line in the window's language: where it is, then what is wrong.
 * The message pattern is looked up by the error's key and filled with the arguments, themselves
 * translated where they are a known word or a month; without a row the error's own message stands.
 * The field path is cut at its dots and each piece is worded by its level and index, or quoted as
 * the file has it.
 */
#include "app/profiles/InputErrorText.h"

#include "app/lang/TsiLang.h"
#include "lang/CommaText.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString Text(const TsiLang &lang, const QString &key) {
    return lang.AddedText(SECTION_WINDOW_READINGS, key);
}

// %1 to %9 of pattern filled in one pass, so an argument holding "%2" (a value from the file) stays as
// it is.
QString Filled(const QString &pattern, const QStringList &arguments) {
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() && pattern.at(i + 1) >= u'1' && pattern.at(i + 1) <= u'9') {
            // "%1" is argument 0. With the pattern "%1, %2" and the arguments "%2" and "7" the
            // result is "%2, 7", because inserted text is not looked at again.
            const qsizetype index = pattern.at(i + 1).unicode() - u'1';
            // A placeholder without an argument falls through and is copied as it stands.
            if (index < arguments.size()) {
                text += arguments.at(index);
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

// A value as the reader describes it: the file's own JSON text, or one of its words for what has none.
QString ValueText(const QString &described, const TsiLang &lang) {
    static const QHash<QString, QString> words{{u"an array"_s, u"VALUE_AN_ARRAY"_s},
                                               {u"an object"_s, u"VALUE_AN_OBJECT"_s},
                                               {u"nothing"_s, u"VALUE_NOTHING"_s}};
    const QString key = words.value(described);
    return key.isEmpty() ? described : Text(lang, key);
}

QString MonthText(const QString &number, const TsiLang &lang) {
    const QStringList months = ItemsFromCommaText(
        lang.TranslationData().Text(SECTION_MULTI_LINES, u"cbFromMonth1.Items", lang.ActiveLanguage()));
    bool ok = false;
    const int month = number.toInt(&ok);
    // The number is itself the position in the list, so 0 is the first item; text that is no
    // number or lies outside the list comes back unchanged.
    return ok && month >= 0 && month < months.size() ? months.at(month).toLower() : number;
}

QString MessageText(const TInputError &error, const TsiLang &lang) {
    const QString pattern =
        error.Key.isEmpty()
            ? QString()
            : lang.TranslationData().Text(SECTION_WINDOW_READINGS, error.Key, lang.ActiveLanguage());
    if (pattern.isEmpty())
        return error.Message;
    QStringList arguments;
    for (qsizetype i = 0; i < error.Arguments.size(); ++i) {
        // The third argument of this message is a month number; the others go through the word
        // table.
        const bool month = error.Key == u"INPUT_DAY_OF_MONTH" && i == 2;
        arguments << (month ? MonthText(error.Arguments.at(i), lang)
                            : ValueText(error.Arguments.at(i), lang));
    }
    return Filled(pattern, arguments);
}

QString Quoted(const QString &name) {
    return u'"' + name + u'"';
}

// For schedules[0].from.day with slot 3 the pieces are schedules[0], from and day: the first is
// worded with the slot number 3, the other two by the schedule table, and commas join them.
QString FieldText(const TInputError &error, const TsiLang &lang) {
    static const QHash<QString, QString> topFields{{u"profile"_s, u"FIELD_PROFILE"_s},
                                                   {u"hex"_s, u"FIELD_HEX"_s},
                                                   {u"mode"_s, u"FIELD_MODE"_s},
                                                   {u"flashPattern"_s, u"FIELD_FLASH"_s},
                                                   {u"sendScheduleTo"_s, u"FIELD_ADDRESSES"_s},
                                                   {u"schedules"_s, u"FIELD_SCHEDULES"_s}};
    static const QHash<QString, QString> scheduleFields{
        {u"slot"_s, u"FIELD_SLOT"_s}, {u"from"_s, u"FIELD_FROM"_s},         {u"to"_s, u"FIELD_TO"_s},
        {u"day"_s, u"FIELD_DAY"_s},   {u"month"_s, u"FIELD_MONTH"_s},       {u"time"_s, u"FIELD_TIME"_s},
        {u"days"_s, u"FIELD_DAYS"_s}, {u"flashPattern"_s, u"FIELD_FLASH"_s}};
    static const QRegularExpression indexed(u"\\A(.*)\\[([0-9]+)\\]\\z"_s);

    QStringList parts;
    const QStringList pieces = error.Field.split(u'.');
    for (qsizetype n = 0; n < pieces.size(); ++n) {
        const QRegularExpressionMatch match = indexed.match(pieces.at(n));
        const QString name = match.hasMatch() ? match.captured(1) : pieces.at(n);
        // Counted from 1 for the technician, which also leaves 0 to mean that the piece has no
        // index.
        const int number = match.hasMatch() ? match.captured(2).toInt() + 1 : 0;
        // Only the names worded with a number below may carry an index; another indexed piece,
        // such as flashPattern[1], is quoted with its brackets. A schedule goes by its slot when
        // that is above 0, otherwise by its place in the list.
        QString part;
        if (n == 0 && name == u"schedules" && number > 0)
            part = error.Slot > 0 ? Text(lang, u"FIELD_SCHEDULE"_s).arg(error.Slot)
                                  : Text(lang, u"FIELD_SCHEDULE_AT"_s).arg(number);
        else if (n == 0 && name == u"sendScheduleTo" && number > 0)
            part = Text(lang, u"FIELD_ADDRESS"_s).arg(number);
        else if (n > 0 && name == u"days" && number > 0)
            part = Text(lang, u"FIELD_DAYS_ITEM"_s).arg(number);
        else if (const QString key = (n == 0 ? topFields : scheduleFields).value(name);
                 !key.isEmpty() && number == 0)
            part = Text(lang, key);
        else
            part = Quoted(pieces.at(n)); // a field of the file's own the window has no name for
        parts << part;
    }
    return parts.join(u", "_s);
}

} // namespace

QString WordedMessage(const QString &key, const QStringList &arguments, const QString &english,
                      const TsiLang &lang) {
    // Unlike the arguments of an input error, these go in as given, with no word or month
    // translated.
    const QString pattern =
        key.isEmpty() ? QString()
                      : lang.TranslationData().Text(SECTION_WINDOW_READINGS, key, lang.ActiveLanguage());
    return pattern.isEmpty() ? english : Filled(pattern, arguments);
}

QString InputErrorText(const TInputError &error, const TsiLang &lang) {
    const QString message = MessageText(error, lang);
    if (error.Field.isEmpty())
        return message;
    // Both are filled in by one call, so a "%2" inside the field's name is not taken for a
    // placeholder.
    return Text(lang, u"FIELD_LINE"_s).arg(FieldText(error, lang), message);
}
