// zybeacon: the command-line client. Everything but the standard streams lives in zycli.

#include "CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zybeacon"));
    QCoreApplication::setApplicationVersion(ZyBeaconVersion());

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return ExitBadInput;
    QTextStream output(stdout);
    QTextStream errors(stderr);
    return RunZyBeacon(QCoreApplication::arguments(), input, output, errors);
}
