/*
 * Puts a clock drift warning on a label, in its colour, tooltip and accessible texts, and in a
 * note beside it. Every call sets all of these again, either to the warning or back to plain, so
 * nothing remains from a beacon shown before. The texts come from the language object passed in,
 * so a language change needs a new call.
 */
#include "app/history/ClockDriftLabel.h"

#include "app/controls/DetailsNote.h"
#include "app/lang/AccessibleControls.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"
#include "app/texts/HistoryTexts.h"

#include <QLabel>
#include <QPalette>

using namespace Qt::StringLiterals;

QColor DriftColour(const QWidget &) {
    return WarningColour();
}

void ShowClockDrift(QLabel &label, QLabel &note, const std::optional<TClockDrift> &drift,
                    const TsiLang &lang) {
    const QString name = lang.AddedText(SECTION_ACCESSIBLE_NAMES, label.objectName());
    // Named here, perhaps before the window names its controls: the label reads its text as its value.
    UseNamedControlInterface(label);
    if (!drift || !drift->Flagged()) {
        // An empty palette resolves nothing: the label takes its parent's colours again.
        label.setPalette(QPalette());
        label.setToolTip(QString());
        label.setAccessibleDescription(QString());
        label.setAccessibleName(name);
        ShowDetailsNote(note, QString());
        return;
    }
    QPalette palette = label.palette();
    const QColor colour = DriftColour(*label.window());
    // The disabled group is left alone, so a disabled label does not take the warning colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    label.setPalette(palette);
    const QString sentence = DriftSentence(*drift, lang);
    label.setToolTip(sentence);
    label.setAccessibleDescription(sentence);
    // Both values go in with one arg call, so a percent sign followed by a digit in the name is
    // not taken for a placeholder.
    label.setAccessibleName(lang.AddedText(SECTION_WINDOW_READINGS, u"IDS_DRIFT_NAME"_s).arg(name, sentence));
    const QString amount = DriftAmountText(drift->Seconds, DriftUnits(lang));
    ShowDetailsNote(note,
                    lang.AddedText(SECTION_WINDOW_READINGS,
                                   drift->Fast() ? u"IDS_DRIFT_NOTE_FAST"_s : u"IDS_DRIFT_NOTE_SLOW"_s)
                        .arg(amount),
                    lang.AddedText(SECTION_WINDOW_READINGS, u"IDS_DRIFT_WARNING"_s).arg(sentence));
}
