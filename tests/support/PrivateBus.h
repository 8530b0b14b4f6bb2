#pragma once

// A D-Bus daemon of a test's own: never the machine's buses. Its configuration is a session bus that
// listens where it is told, lets every client own and reach every name, and starts nothing on demand.

#include <QProcess>
#include <QString>

// A daemon the test starts must not outlive it, even when the test crashes or an assertion aborts it: the
// process is killed when the test's thread that started it ends (Linux).
void EndWithParent(QProcess &process);

// Writes the configuration to path; empty when done, otherwise why not.
QString WritePrivateBusConfiguration(const QString &path, const QString &listen);
// Starts dbus-daemon (its program's path given) on that configuration and waits until it has printed its
// address, which the caller reads from the process; empty when it runs, otherwise why not.
QString StartPrivateBus(QProcess &daemon, const QString &program, const QString &configuration);
