#pragma once

// Comma text: the one-line form of a list kept in the translation table. Items are joined by commas; an
// item holding a blank, a comma or a double quote is enclosed in double quotes, inner quotes doubled.

#include <QString>
#include <QStringList>

// Splits comma text into its items. Quoted and unquoted items may be mixed; an unquoted item runs up to the
// next comma as it stands. Text after a closing quote, up to the next comma, is kept with the item. An
// empty text gives no items; "a," gives "a" and an empty item.
QStringList ItemsFromCommaText(const QString &commaText);

// The comma text of a list, quoting only the items that need it.
QString CommaTextFromItems(const QStringList &items);
