#pragma once

// The outcome of reading a configuration from the operator's input: the record, or what is wrong and
// where ("schedules[0].from.day", "hex"), so the message can name the field.

#include "link/ZyStruct.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TInputError {
    QString Field; // empty when the failure concerns the whole input (unreadable, empty, UTF-16)
    QString Message;
    // The same for a reader of another language: the message's key and what fills its %1, %2, ... (a
    // month by its number 0 to 11, a value as the input has it), and the schedule's slot (1 to 7) the
    // field belongs to, 0 when none or not known.
    QString Key;
    QStringList Arguments;
    int Slot = 0;
    QString Text() const { return Field.isEmpty() ? Message : Field + QStringLiteral(": ") + Message; }
};

struct TConfigInput {
    std::optional<TBeaconConfig> Config;
    TInputError Error;
};
