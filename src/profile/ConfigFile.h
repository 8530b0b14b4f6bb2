#pragma once

// A configuration file as the operator hands it over: a JSON profile or a hex backup, from a file or from
// standard input, read the same way by the command-line client and the window. Everything is checked
// before the caller can send anything; a failure says what is wrong with the file or names the field.
//
// Text from everyday editors is accepted: a UTF-8 byte-order mark is skipped, CRLF and CR line endings
// are white space. A UTF-16 file (recognised by its mark) is refused with a message saying so.

#include "profile/ConfigInput.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

enum class TConfigFormat { Json, Hex };

// A profile or backup is a few kilobytes; anything far larger is not one.
inline constexpr qint64 LargestConfigFile = 1 << 20;

// Without a format: JSON when the first character that is not white space or a mark is '{' or '[', hex
// otherwise. File-level failures (empty, UTF-16, too large, unreadable) have an empty Error.Field.
TConfigInput ReadConfigText(const QByteArray &text, std::optional<TConfigFormat> format = std::nullopt);
// Reads at most LargestConfigFile + 1 bytes, so a huge or endless input is refused without being kept.
TConfigInput ReadConfigDevice(QIODevice &device, std::optional<TConfigFormat> format = std::nullopt);
TConfigInput ReadConfigFile(const QString &path, std::optional<TConfigFormat> format = std::nullopt);

// Hex for a name ending in ".hex" (any case), a JSON profile otherwise.
TConfigFormat ConfigFormatForPath(const QString &path);
// The file's contents: the JSON profile, or the 172 hex digits and a line break.
QByteArray ConfigFileText(const TBeaconConfig &config, TConfigFormat format);
// Writes atomically: the file is either replaced whole or left as it was. Returns what went wrong, for the
// operator, or an empty string.
QString SaveConfigFile(const QString &path, const TBeaconConfig &config, TConfigFormat format);
