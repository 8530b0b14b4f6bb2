#pragma once

// A visit's outcome as the history keeps it ("complete", "failed: no acknowledgement") in the reader's
// language: the history's outcome words, and the reasons of a failed provisioning recognised by their
// English text and said again from the section ReportForManagers of the translation table. The parts of a
// reason that vary (a system's message, a field's difference) are kept as they were recorded; a reason no
// row knows is kept whole.

#include <QString>
#include <QStringList>

// language: LANGUAGE_ENGLISH or LANGUAGE_FRENCH (TranslationTable.h).
QString WordedOutcome(const QString &outcome, int language);
QString WordedFailureReason(const QString &reason, int language);

// A worded outcome cut where a line may break: after "failed:" and between a reason's phrases (after ';',
// ',' or ':', before '('), so "no acknowledgement" is never broken inside.
QStringList OutcomePhrases(const QString &wordedOutcome);
