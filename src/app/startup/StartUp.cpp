/*
 * Carries a window program through its start without assuming a display: the arguments are parsed
 * under a core application that is gone when the parse returns, an answer is printed if one is
 * due, and the graphical application is built last. A message handler is in force only during that
 * construction and turns Qt's fatal message into an exit code.
 */
#include "app/startup/StartUp.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

bool IsToolkitOption(const QString &argument) {
    // The options QGuiApplication and QApplication document; the X11 ones (-display, -geometry) too.
    static const QStringList names{u"platform"_s,      u"platformpluginpath"_s,
                                   u"platformtheme"_s, u"plugin"_s,
                                   u"qmljsdebugger"_s, u"qwindowgeometry"_s,
                                   u"qwindowicon"_s,   u"qwindowtitle"_s,
                                   u"reverse"_s,       u"session"_s,
                                   u"display"_s,       u"geometry"_s,
                                   u"style"_s,         u"stylesheet"_s,
                                   u"widgetcount"_s};
    if (!argument.startsWith(u'-'))
        return false;
    QString name = argument.mid(argument.startsWith(u"--"_s) ? 2 : 1);
    // For "-qmljsdebugger=port:1234" indexOf gives 13 and the name is cut there; with no '=' it
    // gives -1, for which left() returns the whole name.
    name = name.left(name.indexOf(u'=')); // -qmljsdebugger=port:1234
    return names.contains(name);
}

std::optional<TCommandLine> ParseCommandLineBeforeDisplay(int &argc, char **argv) {
    // Must be gone before the graphical application is built, as Qt allows one application object
    // at a time.
    const QCoreApplication commandLineOnly(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const TCommandLine options = ParseCommandLine(arguments);
    const bool failed = options.ExitNow && options.ExitCode != 0;
    // "-style fusion" fails the parse as unknown letters, so the answer is left open, even beside
    // --help. The +1 skips the program's name.
    if (failed && std::any_of(arguments.cbegin() + 1, arguments.cend(), IsToolkitOption))
        return std::nullopt;
    return options;
}

int AnswerCommandLine(const TCommandLine &options) {
    std::fputs(qPrintable(options.Output + u'\n'), options.ExitCode == 0 ? stdout : stderr);
    return options.ExitCode;
}

namespace {

// Kept at file level because a Qt message handler is a plain function and can carry no state.
QtMessageHandler PreviousMessageHandler = nullptr;

// Qt reports a platform that cannot start (no display) as a fatal message and then aborts.
void AddNoteToFatalMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (PreviousMessageHandler)
        PreviousMessageHandler(type, context, message);
    else
        std::fputs(qPrintable(message + u'\n'), stderr);
    if (type != QtFatalMsg)
        return;
    std::fputs("zybeaconcfg: the window needs a graphical session (a desktop, or DISPLAY or WAYLAND_DISPLAY "
               "set); zybeacon reads and writes a beacon's configuration without one.\n",
               stderr);
    // _Exit need not flush the C streams, so the note could be lost without this.
    std::fflush(stderr);
    std::fflush(stdout);
    // The application object is half made: leave without running anything else.
    std::_Exit(ExitWindowCannotStart);
}

} // namespace

std::unique_ptr<TApplication> StartGraphicalApplication(int &argc, char **argv) {
    PreviousMessageHandler = qInstallMessageHandler(AddNoteToFatalMessage);
    auto application = std::make_unique<TApplication>(argc, argv);
    // Put back once construction succeeds, so a later fatal message is not blamed on a missing
    // display.
    qInstallMessageHandler(PreviousMessageHandler);
    PreviousMessageHandler = nullptr;
    return application;
}
