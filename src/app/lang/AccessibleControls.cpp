#include "app/lang/AccessibleControls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Set on a named label or list: it gets an interface below.
constexpr char NamedControlProperty[] = "zyNamedControl";

// A label: its accessible name, else its text, as name; its text as value when it has a name. Its text
// is also offered whole as read-only text, which is how AT-SPI clients read a label's content.
class TNamedLabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TNamedLabelInterface(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? ShownText() : name;
        }
        case QAccessible::Value:
            return widget()->accessibleName().isEmpty() ? QString() : ShownText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto relations = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled) {
            if (QWidget *buddy = Label()->buddy())
                relations.append({QAccessible::queryAccessibleInterface(buddy), QAccessible::Labelled});
        }
        return relations;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only text: no caret, no selection.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return ShownText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(ShownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QLabel *Label() const { return static_cast<QLabel *>(widget()); }

    QString ShownText() const {
        const QLabel *label = Label();
        const QString text = label->text();
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            return document.toPlainText();
        }
        return text;
    }
};

// A drop-down list: its accessible name, else its chosen item, as name; the chosen item as value. Its
// child is the list of items, which it opens and closes as Qt's own does.
class TNamedListInterface : public QAccessibleWidget {
public:
    explicit TNamedListInterface(QComboBox *list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? Chosen() : name;
        }
        case QAccessible::Value:
            return Chosen();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    int childCount() const override { return List()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(List()->view());
        if (index == 1 && List()->lineEdit())
            return QAccessible::queryAccessibleInterface(List()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child)
            return -1;
        if (child->object() == List()->view())
            return 0;
        if (List()->lineEdit() && child->object() == List()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *focusChild() const override {
        if (List()->view()->isVisible()) {
            if (QAccessibleInterface *items = child(0))
                return items->focusChild();
        }
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = List()->view()->isVisible();
        state.collapsed = !state.expanded;
        state.editable = List()->isEditable();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (List()->view()->isVisible())
            List()->hidePopup();
        else
            List()->showPopup();
    }

private:
    QComboBox *List() const { return static_cast<QComboBox *>(widget()); }
    QString Chosen() const { return List()->lineEdit() ? List()->lineEdit()->text() : List()->currentText(); }
};

QAccessibleInterface *NamedControlInterface(const QString &className, QObject *object) {
    if (!object->property(NamedControlProperty).toBool())
        return nullptr;
    // Asked for each class from the most derived up: a label or list of our own kind gets these too.
    if (className == "QLabel"_L1)
        return new TNamedLabelInterface(static_cast<QLabel *>(object));
    if (className == "QComboBox"_L1)
        return new TNamedListInterface(static_cast<QComboBox *>(object));
    return nullptr;
}

bool IsNamedControlInterface(QAccessibleInterface *interface) {
    return dynamic_cast<TNamedLabelInterface *>(interface) || dynamic_cast<TNamedListInterface *>(interface);
}

} // namespace

void UseNamedControlInterface(QWidget &control) {
    if (!qobject_cast<QLabel *>(&control) && !qobject_cast<QComboBox *>(&control))
        return;
    // Installed after QApplication's own factory, so asked first: Qt asks the last installed first.
    static const bool installed = [] {
        QAccessible::installFactory(&NamedControlInterface);
        return true;
    }();
    Q_UNUSED(installed);
    control.setProperty(NamedControlProperty, true);
    // Qt's interface, made already, is let go: the next question makes ours.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(&control);
    if (current && !IsNamedControlInterface(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}
