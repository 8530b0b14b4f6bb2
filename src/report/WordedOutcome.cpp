/*
 * Translates recorded outcomes and failure reasons, and cuts the result into phrases for line
 * breaking. An outcome starting with "failed: " has its reason matched against patterns made from
 * the English rows of the table, then rebuilt from the same row in the wanted language; other
 * outcomes are looked up directly by key. Where no translation is found, the recorded text comes
 * back unchanged. The patterns are built once, on first use, and point into the table's rows.
 */
#include "report/WordedOutcome.h"

#include "lang/TranslationTable.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView SectionReasons = u"ReportForManagers";
constexpr QStringView SectionHistory = u"History";

struct TReasonPattern {
    // Not owned: the row must stay in place as long as the patterns, which are kept until the
    // program ends.
    const TTranslationRow *Row;
    QRegularExpression English; // the English text with each %n a group
    QList<int> Arguments;       // the argument number of each group, in the order they appear
};

QList<TReasonPattern> ReasonPatterns() {
    QList<TReasonPattern> patterns;
    const TTranslationSection *section = TTranslationTable::Builtin().Section(SectionReasons);
    if (!section)
        return patterns;
    static const QRegularExpression argument(u"%([1-9])"_s);
    for (const TTranslationRow &row : section->Rows) {
        if (!row.Key.startsWith(u"REASON_"_s))
            continue;
        const QString english = row.Text(LANGUAGE_ENGLISH);
        QString pattern = u"^"_s;
        QList<int> arguments;
        qsizetype from = 0;
        // The fixed text between marks is escaped so its dots and parentheses match literally.
        // "x%2y%1" becomes "^x(.+)y(.+)$" with arguments 2, 1.
        for (const QRegularExpressionMatch &match : argument.globalMatch(english)) {
            pattern +=
                QRegularExpression::escape(english.mid(from, match.capturedStart() - from)) + u"(.+)"_s;
            arguments.append(match.captured(1).toInt());
            from = match.capturedEnd();
        }
        pattern += QRegularExpression::escape(english.mid(from)) + u"$"_s;
        // Dots match line breaks too, so a recorded message of several lines still fits a group.
        patterns.append(
            {&row, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), arguments});
    }
    return patterns;
}

} // namespace

QString WordedFailureReason(const QString &reason, int language) {
    static const QList<TReasonPattern> patterns = ReasonPatterns();
    for (const TReasonPattern &pattern : patterns) {
        // The first row that matches wins, so the table's order matters when two patterns fit the
        // same reason. Each group needs at least one character.
        const QRegularExpressionMatch match = pattern.English.match(reason);
        if (!match.hasMatch())
            continue;
        QString text = pattern.Row->Text(language);
        if (text.isEmpty())
            return reason;
        // Each %n by its recorded part at once, so a part that holds "%2" is never read as a mark.
        QStringList parts(9);
        // Groups count from 1 and parts from 0. With arguments 2, 1, the first group goes to
        // parts[1] and the second to parts[0].
        for (qsizetype group = 0; group < pattern.Arguments.size(); ++group)
            parts[pattern.Arguments[group] - 1] = match.captured(int(group) + 1);
        QString worded;
        for (qsizetype index = 0; index < text.size(); ++index) {
            if (text[index] == u'%' && index + 1 < text.size() && text[index + 1] >= u'1' &&
                text[index + 1] <= u'9') {
                // A mark with no matching part in the English text becomes empty. A "%" not
                // followed by 1 to 9 is copied as it is.
                worded += parts[text[index + 1].unicode() - u'1'];
                ++index;
            } else {
                worded += text[index];
            }
        }
        return worded;
    }
    return reason;
}

QString WordedOutcome(const QString &outcome, int language) {
    const auto history = [language](const QString &key) {
        return TTranslationTable::Builtin().Text(SectionHistory, key, language);
    };
    // Provisioning's failures carry their reason after the word.
    static const QString failed = u"failed: "_s;
    if (outcome.startsWith(failed)) {
        const QString reason = WordedFailureReason(outcome.sliced(failed.size()), language);
        const QString text = history(u"IDS_HISTORY_OUTCOME_failed"_s);
        // Works on a copy, since replace changes the string in place; it does not search again in
        // the reason it has just inserted.
        return text.isEmpty() ? outcome : QString(text).replace(u"%1"_s, reason);
    }
    const QString text = history(u"IDS_HISTORY_OUTCOME_"_s + outcome);
    return text.isEmpty() ? outcome : text;
}

QStringList OutcomePhrases(const QString &wordedOutcome) {
    QStringList phrases;
    QString current;
    int parentheses = 0;
    for (const QString &word : wordedOutcome.split(u' ', Qt::SkipEmptyParts)) {
        // French puts a space before its colon: the colon stays with its phrase.
        const bool punctuation = word.size() == 1 && QStringView(u":;!?»").contains(word.front());
        // The cut comes before the word is added, and never inside parentheses: "A : b (c d), e"
        // gives "A :", "b", "(c d)," and "e".
        if (!current.isEmpty() && parentheses == 0 && !punctuation &&
            (current.endsWith(u':') || current.endsWith(u';') || current.endsWith(u',') ||
             word.startsWith(u'('))) {
            phrases.append(current);
            current.clear();
        }
        current += (current.isEmpty() ? QString() : u" "_s) + word;
        // Held at 0 so that a stray ")" cannot make the count negative and stop all later cuts. An
        // unclosed "(" keeps the rest in one phrase.
        parentheses = std::max(0, parentheses + int(word.count(u'(')) - int(word.count(u')')));
    }
    if (!current.isEmpty())
        phrases.append(current);
    return phrases;
}
