/*
 * Quotes a CSV field only when its text could otherwise break the row or column layout.
 */
#include "CsvField.h"

using namespace Qt::StringLiterals;

QString CsvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}
