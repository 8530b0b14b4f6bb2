#include "profile/ConfigFile.h"

#include "profile/HexBackup.h"
#include "profile/ProfileJson.h"
#include "profile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

TConfigInput Failure(const QString &message, const QString &key, const QStringList &arguments = {}) {
    return {std::nullopt, {QString(), message, key, arguments}};
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool StartsWith(const QByteArray &text, const char *mark) {
    return text.startsWith(QByteArrayView(mark));
}

// UTF-8 byte-order marks among the leading white space become spaces: both readers skip them, and the
// offsets their messages give still count from the start of the file.
QByteArray WithoutLeadingMarks(QByteArray text) {
    qsizetype at = 0;
    while (at < text.size()) {
        if (IsWhiteSpace(text[at])) {
            ++at;
        } else if (QByteArrayView(text).sliced(at).startsWith("\xEF\xBB\xBF")) {
            text.replace(at, 3, "   ", 3);
            at += 3;
        } else {
            break;
        }
    }
    return text;
}

// Reads until the end of the input or until more than limit bytes are in. A pipe may deliver its bytes in
// several pieces; a read that gives nothing is its end.
QByteArray ReadUpTo(QIODevice &device, qint64 limit) {
    QByteArray text;
    while (text.size() <= limit) {
        const QByteArray piece = device.read(limit + 1 - text.size());
        if (piece.isEmpty())
            break;
        text.append(piece);
    }
    return text;
}

} // namespace

TConfigInput ReadConfigText(const QByteArray &original, std::optional<TConfigFormat> format) {
    if (original.size() > LargestConfigFile)
        return Failure(u"larger than %1 bytes, too large for a profile or backup"_s.arg(LargestConfigFile),
                       u"INPUT_FILE_TOO_LARGE"_s, {QString::number(LargestConfigFile)});
    // Notepad's "Unicode" and its big-endian twin; every byte of their text would be misread.
    if (StartsWith(original, "\xFF\xFE"))
        return Failure(u"saved as UTF-16 (little-endian); save it as UTF-8 instead"_s, u"INPUT_FILE_UTF16"_s);
    if (StartsWith(original, "\xFE\xFF"))
        return Failure(u"saved as UTF-16 (big-endian); save it as UTF-8 instead"_s, u"INPUT_FILE_UTF16"_s);

    const QByteArray text = WithoutLeadingMarks(original);
    const QByteArray visible = text.trimmed();
    if (visible.isEmpty())
        return Failure(u"empty; expected a JSON profile or a hex backup"_s, u"INPUT_FILE_EMPTY"_s);
    if (!format)
        format = visible.front() == '{' || visible.front() == '[' ? TConfigFormat::Json : TConfigFormat::Hex;
    return *format == TConfigFormat::Json ? ConfigFromProfileJson(text) : ConfigFromHex(text);
}

TConfigInput ReadConfigDevice(QIODevice &device, std::optional<TConfigFormat> format) {
    return ReadConfigText(ReadUpTo(device, LargestConfigFile), format);
}

TConfigInput ReadConfigFile(const QString &path, std::optional<TConfigFormat> format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure(u"cannot be read: "_s + file.errorString(), u"INPUT_FILE_UNREADABLE"_s,
                       {file.errorString()});
    return ReadConfigDevice(file, format);
}

TConfigFormat ConfigFormatForPath(const QString &path) {
    return QFileInfo(path).suffix().compare(u"hex"_s, Qt::CaseInsensitive) == 0 ? TConfigFormat::Hex
                                                                                : TConfigFormat::Json;
}

QByteArray ConfigFileText(const TBeaconConfig &config, TConfigFormat format) {
    return format == TConfigFormat::Hex ? ConfigToHex(config) + '\n' : ConfigToProfileJson(config);
}

QString SaveConfigFile(const QString &path, const TBeaconConfig &config, TConfigFormat format) {
    return ReplaceFileWhole(path, ConfigFileText(config, format));
}
