#pragma once

// The window and its dialogs as screen readers and AT-SPI tools reach them: from a widget's accessible
// interface down through each interface's children, never through the widgets themselves.

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// Every interface under root's, root's included, as an AT client reaches them: child by child.
inline QList<QAccessibleInterface *> Tree(QWidget &root) {
    QList<QAccessibleInterface *> tree;
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(&root)};
    while (!pending.isEmpty()) {
        QAccessibleInterface *interface = pending.takeFirst();
        if (!interface || !interface->isValid())
            continue;
        tree.append(interface);
        for (int index = 0; index < interface->childCount(); ++index)
            pending.append(interface->child(index));
    }
    return tree;
}

// The interfaces of the tree with this name and role.
inline QList<QAccessibleInterface *> Named(QWidget &root, const QString &name, QAccessible::Role role) {
    QList<QAccessibleInterface *> found;
    for (QAccessibleInterface *interface : Tree(root)) {
        if (interface->role() == role && interface->text(QAccessible::Name) == name)
            found.append(interface);
    }
    return found;
}

inline QString ObjectNameOf(const QAccessibleInterface *interface) {
    return interface->object() ? interface->object()->objectName() : QStringLiteral("(no object)");
}

// The one control with this name and role; a failure names what was found instead.
inline QAccessibleInterface *TheNamed(QWidget &root, const QString &name, QAccessible::Role role) {
    const QList<QAccessibleInterface *> found = Named(root, name, role);
    if (found.size() == 1)
        return found.front();
    QStringList names;
    for (const QAccessibleInterface *interface : found)
        names.append(ObjectNameOf(interface));
    qWarning("%lld controls named \"%s\" with role %d: %s", qlonglong(found.size()), qPrintable(name),
             int(role), qPrintable(names.join(QStringLiteral(", "))));
    return nullptr;
}

// The roles of what a technician presses, chooses, edits or reads.
inline bool PressableOrReadable(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::List:
    case QAccessible::Table:
        return true;
    default:
        return false;
    }
}

// Those of them under root that have no name, "objectName (role)" each. A drop-down list's list of items
// is the list's own part, spoken with it.
inline QStringList UnnamedControls(QWidget &root) {
    QStringList unnamed;
    for (QAccessibleInterface *interface : Tree(root)) {
        if (!PressableOrReadable(interface->role()) || !interface->text(QAccessible::Name).isEmpty())
            continue;
        if (interface->role() == QAccessible::List && interface->parent() &&
            interface->parent()->role() == QAccessible::ComboBox)
            continue;
        unnamed.append(QStringLiteral("%1 (%2)").arg(ObjectNameOf(interface)).arg(int(interface->role())));
    }
    return unnamed;
}
