#pragma once

// The outcome of reading a configuration from the operator's input: the record, or what is wrong and
// where ("schedules[0].from.day", "hex"), so the message can name the field.

#include "ZyStruct.h"

#include <QString>

#include <optional>

struct TInputError {
    QString Field; // empty when the failure concerns the whole input (unreadable, empty, UTF-16)
    QString Message;
    QString Text() const { return Field.isEmpty() ? Message : Field + QStringLiteral(": ") + Message; }
};

struct TConfigInput {
    std::optional<TBeaconConfig> Config;
    TInputError Error;
};
