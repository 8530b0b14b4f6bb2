#pragma once

// The command line of the round without the Wi-Fi menu: provision's --networks, --idle, --resume and
// --passphrase-file, read into the request; an empty text when they are right.

#include "ProvisionCommand.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

struct TNetworkRoundOptionSet {
    QCommandLineOption Networks{QStringLiteral("networks"), {}, QStringLiteral("PATTERN")};
    QCommandLineOption Idle{QStringLiteral("idle"), {}, QStringLiteral("SECONDS")};
    QCommandLineOption Resume{QStringLiteral("resume"), {}, QStringLiteral("LOG")};
    QCommandLineOption PassphraseFile{QStringLiteral("passphrase-file"), {}, QStringLiteral("FILE")};
    QList<QCommandLineOption> All() const { return {Networks, Idle, Resume, PassphraseFile}; }
};

QString ReadNetworkRoundOptions(const QCommandLineParser &parser, const TNetworkRoundOptionSet &options,
                                const QString &command, TProvisionRequest &request);
