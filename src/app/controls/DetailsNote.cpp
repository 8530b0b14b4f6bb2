#include "app/controls/DetailsNote.h"

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void SetTextColour(QLabel &label, const QColor &colour) {
    QPalette palette = label.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    label.setPalette(palette);
}

// The height of the group's title line.
constexpr int TitleHeight = 17;

// From the end of the group's title, in the language shown now, to the note's right edge.
void FitBesideTitle(QLabel &note) {
    const auto *group = qobject_cast<const QGroupBox *>(note.parentWidget());
    if (!group)
        return;
    constexpr int Gap = 12;
    const int left = group->fontMetrics().horizontalAdvance(group->title()) + Gap;
    const int right = note.geometry().right() + 1;
    note.setGeometry(std::min(left, right), 0, std::max(0, right - left), TitleHeight);
}

} // namespace

QColor WarningColour() {
    return QColor(0xB3, 0x47, 0x00);
}

void MarkNotCurrent(QLabel &label, const QString &why) {
    if (why.isEmpty()) {
        // An empty palette resolves nothing: the label takes its parent's colours again.
        label.setPalette(QPalette());
    } else {
        SetTextColour(label, label.palette().color(QPalette::Disabled, QPalette::WindowText));
    }
    label.setToolTip(why);
    label.setAccessibleDescription(why);
}

QLabel *MakeDetailsNote(QGroupBox &group, int right) {
    auto *note = new QLabel(&group);
    note->setObjectName(u"LabelDetailsNote"_s);
    note->setGeometry(0, 0, right, TitleHeight);
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note->hide();
    return note;
}

void ShowDetailsNote(QLabel &note, const QString &text, const QString &warningName) {
    const bool warning = !warningName.isEmpty();
    if (warning)
        SetTextColour(note, WarningColour());
    else
        SetTextColour(note, note.palette().color(QPalette::Disabled, QPalette::WindowText));
    QFont font = note.font();
    font.setBold(warning);
    note.setFont(font);
    FitBesideTitle(note);
    // Cut at its end if a long text must, the whole of it in the tooltip.
    const int width = note.width();
    note.setText(note.fontMetrics().elidedText(text, Qt::ElideRight, width));
    note.setToolTip(text);
    note.setAccessibleName(warning ? warningName : text);
    note.setVisible(!text.isEmpty());
}
