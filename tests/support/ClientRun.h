#pragma once

// The command-line client run in-process, as its tests run it: arguments (without the program's name),
// standard input and the settings in; the exit code and both output streams out.

#include "cli/CommandLine.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

struct TRun {
    int Code = -1;
    QString Output;
    QString Errors;
};

inline TRun RunClient(const QStringList &arguments, const QByteArray &input,
                      const TCommandLineSettings &settings) {
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    TRun run;
    QTextStream output(&run.Output);
    QTextStream errors(&run.Errors);
    run.Code = RunZyBeacon(QStringList{QStringLiteral("zybeacon")} + arguments, in, output, errors, settings);
    return run;
}
