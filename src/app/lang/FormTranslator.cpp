#include "app/lang/FormTranslator.h"

#include "lang/CommaText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWidget>

using namespace Qt::StringLiterals;

// Only texts the operator reads are written. The table also holds values that are no texts on these Qt
// controls or that must not be rewritten, and they are deliberately left alone:
// - StyleLookup (style names) and GroupName (the radio buttons' group): the look and the exclusive group
//   come from the form itself;
// - Format of the time editors: a different pattern language, the form sets the display format;
// - Text of spin boxes and number fields: it is their value, and rewriting it would undo what the operator
//   entered.

namespace {

const QString PROPERTY_CAPTION = u"Caption"_s;
const QString PROPERTY_TEXT = u"Text"_s;
const QString PROPERTY_ITEMS = u"Items"_s;
const QString PROPERTY_HINT = u"Hint"_s;

// The form's components by name, gathered in one pass: a search of the whole form for each of the table's
// hundred-odd rows was most of the cost of a language switch. A name that several components share is
// left to findChild, which picks among them as it always did.
class TComponents {
public:
    explicit TComponents(QWidget *form) : FForm(form) {
        const auto components = form->findChildren<QObject *>();
        for (QObject *component : components) {
            if (component->objectName().isEmpty())
                continue;
            const auto found = FByName.find(component->objectName());
            if (found == FByName.end())
                FByName.insert(component->objectName(), component);
            else
                *found = nullptr;
        }
    }

    QObject *Find(const QString &name) const {
        if (name == QLatin1StringView(FForm->metaObject()->className()))
            return FForm;
        const auto found = FByName.constFind(name);
        if (found == FByName.cend())
            return nullptr;
        return *found ? *found : FForm->findChild<QObject *>(name);
    }

private:
    QWidget *FForm;
    QHash<QString, QObject *> FByName; // nullptr: more than one component has the name
};

template <typename Get, typename Set>
void SetIfDifferent(const QString &text, Get current, Set set) {
    if (current() != text)
        set(text);
}

// The tab widget that shows this page, with the page's index; nullptr when it is no tab page.
QTabWidget *TabWidgetOfPage(QWidget *page, int *index) {
    for (QWidget *ancestor = page->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(ancestor)) {
            *index = tabs->indexOf(page);
            return *index >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}

void ApplyText(QObject *component, const QString &text) {
    if (auto *label = qobject_cast<QLabel *>(component)) {
        SetIfDifferent(
            text, [label] { return label->text(); }, [label](const QString &t) { label->setText(t); });
    } else if (auto *button = qobject_cast<QAbstractButton *>(component)) {
        SetIfDifferent(
            text, [button] { return button->text(); }, [button](const QString &t) { button->setText(t); });
    } else if (auto *group = qobject_cast<QGroupBox *>(component)) {
        SetIfDifferent(
            text, [group] { return group->title(); }, [group](const QString &t) { group->setTitle(t); });
    } else if (auto *page = qobject_cast<QWidget *>(component)) {
        int index = -1;
        if (QTabWidget *tabs = TabWidgetOfPage(page, &index)) {
            SetIfDifferent(
                text, [tabs, index] { return tabs->tabText(index); },
                [tabs, index](const QString &t) { tabs->setTabText(index, t); });
        }
    }
}

void ApplyCaption(QWidget *form, QObject *component, const QString &text) {
    if (component == form) {
        SetIfDifferent(
            text, [form] { return form->windowTitle(); },
            [form](const QString &t) { form->setWindowTitle(t); });
    } else {
        ApplyText(component, text);
    }
}

// Replaces a list's items and keeps its selected index. No signal of the list fires: the window's change
// handlers must not run for a list whose selection stays the same.
void ApplyItems(QObject *component, const QString &commaText) {
    auto *combo = qobject_cast<QComboBox *>(component);
    if (!combo)
        return;
    const QStringList items = ItemsFromCommaText(commaText);
    QStringList current;
    for (int index = 0; index < combo->count(); ++index)
        current.append(combo->itemText(index));
    if (current == items)
        return;

    const QSignalBlocker blocker(combo);
    if (combo->count() == items.size()) {
        for (int index = 0; index < combo->count(); ++index) {
            if (combo->itemText(index) != items.at(index))
                combo->setItemText(index, items.at(index));
        }
        return;
    }
    // A list of another length: the old index is kept when the new list still has it, else nothing is
    // selected.
    const int selected = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

void ApplyRow(QWidget *form, const TComponents &components, const QString &sectionName,
              const TTranslationRow &row, int language) {
    const QString text = row.Text(language);
    if (text.isEmpty())
        return; // no text for this language: the control keeps its own

    QString componentName = row.Key;
    QString property = PROPERTY_CAPTION;
    if (sectionName != SECTION_CAPTIONS) {
        const qsizetype point = row.Key.indexOf(u'.');
        if (point < 0)
            return;
        componentName = row.Key.first(point);
        property = row.Key.sliced(point + 1);
    }

    QObject *component = components.Find(componentName);
    if (!component)
        return;
    if (property == PROPERTY_CAPTION)
        ApplyCaption(form, component, text);
    else if (property == PROPERTY_TEXT)
        ApplyText(component, text);
    else if (property == PROPERTY_ITEMS)
        ApplyItems(component, text);
    else if (auto *widget = qobject_cast<QWidget *>(component); widget && property == PROPERTY_HINT)
        SetIfDifferent(
            text, [widget] { return widget->toolTip(); },
            [widget](const QString &t) { widget->setToolTip(t); });
}

} // namespace

void ApplyLanguageToForm(QWidget *form, const TTranslationTable &table, int language) {
    if (!form)
        return;
    const TComponents components(form);
    for (const QStringView sectionName :
         {SECTION_CAPTIONS, SECTION_MULTI_LINES, SECTION_OTHER_STRINGS, SECTION_ADDED_TEXTS}) {
        const TTranslationSection *section = table.Section(sectionName);
        if (!section)
            continue;
        for (const TTranslationRow &row : section->Rows)
            ApplyRow(form, components, section->Name, row, language);
    }
}
