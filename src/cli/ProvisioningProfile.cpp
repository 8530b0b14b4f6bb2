/*
 * Loads a profile from a named file or standard input, within a size limit, and passes the text to
 * the JSON or hex parser. Every failure, the parser's included, is returned under the name of the
 * source.
 */
#include "ProvisioningProfile.h"

#include "HexBackup.h"
#include "ProfileJson.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// A profile or backup is a few kilobytes; anything far larger is not one.
constexpr qint64 LargestProfile = 1 << 20;

// Reads one byte past the limit at most, so the caller can tell "too large" without taking in the
// rest. It loops because a pipe may deliver short pieces; an empty piece ends it.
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

TConfigInput ReadProvisioningProfile(const QString &name, QIODevice &standardInput) {
    const QString source = name == u"-" ? u"standard input"_s : name;
    const auto bad = [&](const QString &message) {
        TConfigInput input;
        input.Error = {source, message};
        return input;
    };
    QByteArray text;
    if (name == u"-") {
        text = ReadUpTo(standardInput, LargestProfile);
    } else {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return bad(u"cannot be read: "_s + file.errorString());
        text = ReadUpTo(file, LargestProfile);
    }
    if (text.size() > LargestProfile)
        return bad(u"larger than %1 bytes, too large for a profile or backup"_s.arg(LargestProfile));
    if (text.trimmed().isEmpty())
        return bad(u"empty; expected a JSON profile or a hex backup"_s);
    // The emptiness check above makes front() valid. Leading blanks are skipped only to choose the
    // parser, which gets the text untrimmed.
    const char first = text.trimmed().front();
    TConfigInput input = first == '{' || first == '[' ? ConfigFromProfileJson(text) : ConfigFromHex(text);
    if (!input.Config)
        return bad(input.Error.Text());
    return input;
}
