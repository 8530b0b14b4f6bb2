/*
 * Writes a bus configuration and runs dbus-daemon on it as a child tied to the test's life, with
 * both steps reporting failure as text.
 */
#include "tests/support/PrivateBus.h"

#include <QFile>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

// The modifier runs in the child between fork and exec, so this must be called before start(); the
// setting survives the exec.
void EndWithParent(QProcess &process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

QString WritePrivateBusConfiguration(const QString &path, const QString &listen) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"cannot write the bus configuration"_s;
    // No service folder: nothing is started on demand, so a service that is not running stays absent.
    file.write(uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s.arg(listen)
                   .toUtf8());
    return file.error() == QFileDevice::NoError ? QString() : u"cannot write the bus configuration"_s;
}

QString StartPrivateBus(QProcess &daemon, const QString &program, const QString &configuration) {
    EndWithParent(daemon);
    // The address is printed once the daemon listens, so the first output means that clients can
    // connect. --nofork keeps the daemon in the very process that QProcess watches.
    daemon.start(program, {u"--config-file="_s + configuration, u"--nofork"_s, u"--print-address=1"_s});
    if (!daemon.waitForStarted(10000) || !daemon.waitForReadyRead(10000))
        return u"dbus-daemon did not start: "_s + QString::fromUtf8(daemon.readAllStandardError());
    return {};
}
