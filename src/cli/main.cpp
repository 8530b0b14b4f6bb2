// zybeacon: the command-line client. Everything but the standard streams lives in zycli.

#include "CommandLine.h"
#include "Passphrase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Asks about standard output alone; standard input or error may be redirected without changing the
// answer.
bool OutputIsTerminal() {
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

} // namespace

int main(int argc, char *argv[]) {
    // Must exist before the arguments are fetched below, and lives until the run has ended.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zybeacon"));
    QCoreApplication::setApplicationVersion(ZyBeaconVersion());

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return ExitBadInput;
    QTextStream output(stdout);
    QTextStream errors(stderr);
    TCommandLineSettings settings;
    settings.OutputIsTerminal = OutputIsTerminal();
    settings.AskSecret = AskPassphraseOnTerminal;
    // Qt's argument list is used rather than argv because on Windows it keeps characters outside
    // the local code page.
    return RunZyBeacon(QCoreApplication::arguments(), input, output, errors, settings);
}
