#include "ClockDriftLabel.h"

#include "HistoryTexts.h"

#include <QLabel>
#include <QPalette>

QColor DriftColour(const QWidget &window) {
    return window.palette().color(QPalette::Active, QPalette::Highlight);
}

void ShowClockDrift(QLabel &label, const std::optional<TClockDrift> &drift, const TsiLang &lang) {
    if (!drift || !drift->Flagged()) {
        // An empty palette resolves nothing: the label takes its parent's colours again.
        label.setPalette(QPalette());
        label.setToolTip(QString());
        return;
    }
    QPalette palette = label.palette();
    const QColor colour = DriftColour(*label.window());
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    label.setPalette(palette);
    label.setToolTip(DriftSentence(*drift, lang));
}
