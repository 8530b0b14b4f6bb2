/*
 * Writes a list of strings as one comma-joined line and reads such a line back. The writer quotes
 * an item when NeedsQuotes says so and doubles its inner quotes; the reader undoes both in one
 * scan from left to right. The two must stay in step, so that what the writer produces reads back
 * as the same list.
 */
#include "lang/CommaText.h"

namespace {

constexpr QChar QUOTE = u'"';
constexpr QChar COMMA = u',';

bool NeedsQuotes(const QString &item) {
    if (item.isEmpty())
        return true; // an unquoted empty item would vanish at the end of the text
    for (const QChar character : item) {
        if (character == QUOTE || character == COMMA || character.isSpace())
            return true;
    }
    return false;
}

} // namespace

QStringList ItemsFromCommaText(const QString &commaText) {
    QStringList items;
    if (commaText.isEmpty())
        return items;

    QString item;
    qsizetype position = 0;
    const qsizetype length = commaText.size();
    while (true) {
        item.clear();
        if (position < length && commaText.at(position) == QUOTE) {
            ++position;
            while (position < length) {
                const QChar character = commaText.at(position);
                if (character == QUOTE) {
                    // A doubled quote stands for one quote and the item goes on: "a""b",c gives
                    // a"b and then c. Without a closing quote the item runs to the end of the
                    // text.
                    if (position + 1 < length && commaText.at(position + 1) == QUOTE) {
                        item.append(QUOTE);
                        position += 2;
                        continue;
                    }
                    ++position; // closing quote
                    break;
                }
                item.append(character);
                ++position;
            }
        }
        while (position < length && commaText.at(position) != COMMA)
            item.append(commaText.at(position++));
        items.append(item);
        // The end is tested before the comma is skipped, so a trailing comma leads to one more
        // turn, which adds an empty item.
        if (position >= length)
            break;
        ++position; // the comma
    }
    return items;
}

QString CommaTextFromItems(const QStringList &items) {
    QString text;
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (index > 0)
            text.append(COMMA);
        const QString &item = items.at(index);
        if (NeedsQuotes(item)) {
            QString doubled = item;
            doubled.replace(QUOTE, QStringLiteral("\"\""));
            text.append(QUOTE).append(doubled).append(QUOTE);
        } else {
            text.append(item);
        }
    }
    return text;
}
