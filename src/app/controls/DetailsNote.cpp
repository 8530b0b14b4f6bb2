#include "DetailsNote.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace {

void SetTextColour(QLabel &label, const QColor &colour) {
    QPalette palette = label.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    label.setPalette(palette);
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

QLabel *MakeDetailsNote(QWidget &group) {
    // From the end of the group's title to its right edge, on the title's line.
    constexpr int Left = 168;
    constexpr int Height = 17;
    auto *note = new QLabel(&group);
    note->setObjectName(u"LabelDetailsNote"_s);
    note->setGeometry(Left, 0, group.width() - Left - 4, Height);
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
    // Cut at its end if a long text must, the whole of it in the tooltip.
    const int width = note.width();
    note.setText(note.fontMetrics().elidedText(text, Qt::ElideRight, width));
    note.setToolTip(text);
    note.setAccessibleName(warning ? warningName : text);
    note.setVisible(!text.isEmpty());
}
