#include "app/lang/AccessibleNames.h"

#include "app/lang/AccessibleControls.h"
#include "app/lang/TsiLang.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The name of a control in the section: its own row, else the row of its name with %1 in place of the
// number it ends with, that number then standing for the %1 of the texts.
QString NameOf(const QString &objectName, const QHash<QString, const TTranslationRow *> &rows, int language) {
    const TTranslationRow *row = rows.value(objectName);
    QString number;
    if (!row) {
        qsizetype digits = objectName.size();
        while (digits > 0 && objectName.at(digits - 1).isDigit())
            --digits;
        if (digits == 0 || digits == objectName.size())
            return {};
        number = objectName.sliced(digits);
        row = rows.value(objectName.first(digits) + u"%1"_s);
        if (!row)
            return {};
    }
    QString text = row->Text(language);
    if (text.isEmpty())
        text = row->Text(LANGUAGE_ENGLISH);
    return number.isEmpty() ? text : text.arg(number);
}

} // namespace

void ApplyAccessibleNames(QWidget &root, const TsiLang &lang, QStringView section) {
    const TTranslationSection *names = lang.TranslationData().Section(section);
    if (!names)
        return;
    QHash<QString, const TTranslationRow *> rows;
    rows.reserve(names->Rows.size());
    for (const TTranslationRow &row : names->Rows)
        rows.insert(row.Key, &row);

    QList<QWidget *> controls = root.findChildren<QWidget *>();
    controls.prepend(&root);
    for (QWidget *control : std::as_const(controls)) {
        if (control->objectName().isEmpty())
            continue;
        const QString name = NameOf(control->objectName(), rows, lang.ActiveLanguage());
        if (name.isEmpty() || control->accessibleName() == name)
            continue;
        UseNamedControlInterface(*control);
        control->setAccessibleName(name);
    }
}

void FollowAccessibleNames(QWidget &root, const TsiLang &lang, QStringView section) {
    ApplyAccessibleNames(root, lang, section);
    // The root is the connection's context: gone with it, the names are no longer followed.
    QObject::connect(&lang, &TsiLang::LanguageChanged, &root,
                     [root = QPointer<QWidget>(&root), &lang, section = section.toString()] {
                         if (root)
                             ApplyAccessibleNames(*root, lang, section);
                     });
}
