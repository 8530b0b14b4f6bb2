// The soak run: the window's refresh and Apply, over and over, against a simulated beacon on loopback in
// this same process, with the process's resident memory and open file descriptors sampled along the way.
// Both must stay flat, and every refresh and every Apply must succeed. Linux only (it reads /proc).

#include "app/MainForm.h"
#include "app/controls/MessageBoxes.h"
#include "app/lang/TsiLang.h"
#include "bench/WindowExposure.h"
#include "link/BeaconText.h"
#include "sim/SimulatorThread.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Drives a real window through a fixed loop and judges the process by comparing two samples. The
// command line becomes settings, a beacon starts on its own thread, and the window is pointed at
// it, with message and error texts captured in local variables. Each cycle refreshes, checks what
// the window shows against the value written one cycle earlier, then applies a new value and
// checks it on the beacon. The verdict rests on the baseline sample, taken once warm-up ends, and
// the last one; samples in between are only printed. The exit code is 0 for passed, 1 for failed
// and 2 when the run could not be set up.
struct TSoakSettings {
    int Cycles = 10000;
    int WarmUpCycles = 100;
    int SampleEvery = 1000;
    int MaxSeconds = 1800;
    qint64 ResidentToleranceKiB = 1024;
};

// One row of the printed table. A default-made sample has 0 KiB resident, which the verdict treats
// as no baseline at all.
struct TSample {
    int Cycle = 0;
    double Seconds = 0;
    qint64 ResidentKiB = 0;
    int OpenFiles = 0;
};

// Gives -1 when the file cannot be opened or has no such line.
qint64 ResidentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc have no size, so read to the end rather than asking atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The line looks like "VmRSS:   51234 kB": dropping the six characters of the label,
        // trimming, and taking the first word leaves 51234.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Entries for sockets and pipes are links whose targets do not exist as paths, so QDir::System is
// needed to have them listed. The descriptor that reads the folder is counted too, equally in
// every sample, so it cancels out in the comparison.
int OpenFileDescriptors() {
    return int(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

TSample Sample(int cycle, const QElapsedTimer &clock) {
    // Lets the simulator's thread finish with the connections just closed before counting.
    for (int round = 0; round < 5; ++round) {
        // Five rounds add at least 50 ms to each sample, and the clock keeps running meanwhile, so
        // frequent sampling raises the reported time per cycle.
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    TSample sample{cycle, double(clock.elapsed()) / 1000.0, ResidentKiB(), OpenFileDescriptors()};
    std::printf("%8d %9.1f %10lld %9d\n", sample.Cycle, sample.Seconds,
                static_cast<long long>(sample.ResidentKiB), sample.OpenFiles);
    // Shows progress at once even when the output goes to a pipe or a file.
    std::fflush(stdout);
    return sample;
}

// Empty when a value is not a whole number, is below its minimum, or the warm-up leaves no cycle
// after it. For --help or an unknown option, process() ends the program itself.
std::optional<TSoakSettings> ParseSettings(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Refresh + Apply cycles against a simulated beacon on loopback, "
                                     u"with resident memory and open file descriptors sampled."_s);
    parser.addHelpOption();
    const QCommandLineOption cycles(u"cycles"_s, u"Cycles to run (default 10000)."_s, u"N"_s, u"10000"_s);
    const QCommandLineOption warmUp(
        u"warm-up"_s, u"Cycles before the first sample that counts (default 100)."_s, u"N"_s, u"100"_s);
    const QCommandLineOption every(u"sample-every"_s, u"Cycles between samples (default 1000)."_s, u"N"_s,
                                   u"1000"_s);
    const QCommandLineOption maxSeconds(u"max-seconds"_s, u"Stop, failed, after this long (default 1800)."_s,
                                        u"S"_s, u"1800"_s);
    const QCommandLineOption tolerance(u"rss-tolerance-kib"_s,
                                       u"Largest growth of resident memory taken as flat (default 1024)."_s,
                                       u"KIB"_s, u"1024"_s);
    parser.addOptions({cycles, warmUp, every, maxSeconds, tolerance});
    parser.process(arguments);

    // Every field is overwritten from the parser, so the defaults that count are the strings given
    // to the options above, not the initialisers of the struct.
    TSoakSettings settings;
    bool allNumbers = true;
    // Failures gather in allNumbers, so all five options are read before the one check below.
    const auto number = [&](const QCommandLineOption &option, int minimum) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        allNumbers = allNumbers && ok && value >= minimum;
        return value;
    };
    settings.Cycles = number(cycles, 1);
    settings.WarmUpCycles = number(warmUp, 0);
    settings.SampleEvery = number(every, 1);
    settings.MaxSeconds = number(maxSeconds, 1);
    settings.ResidentToleranceKiB = number(tolerance, 0);
    if (!allNumbers || settings.WarmUpCycles >= settings.Cycles)
        return std::nullopt;
    return settings;
}

} // namespace

int main(int argc, char *argv[]) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"soak"_s);
    const std::optional<TSoakSettings> settings = ParseSettings(QCoreApplication::arguments());
    if (!settings) {
        std::fputs("soak: every option takes a whole number, and --warm-up must be below --cycles\n", stderr);
        return 2;
    }

    // Declared before the window, so it is destroyed after it and outlives every connection the
    // window makes.
    TSimulatorThread beacon;
    if (!beacon.IsListening()) {
        std::fprintf(stderr, "soak: the simulated beacon cannot listen: %s\n",
                     qPrintable(beacon.ErrorText()));
        return 2;
    }
    QString lastMessage;
    QStringList errors;
    SetMessagePresenter([&lastMessage](const QString &text) { lastMessage = text; });
    SetErrorPresenter([&errors](const QString &text) { errors.append(text); });

    TfrmMainOptions options;
    options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
    options.Endpoint = beacon.Endpoint();
    // Every cycle's refresh keeps a backup, as in the field, but not among the user's own.
    const QTemporaryDir backups;
    options.Features.Backups.BackupFolder = backups.filePath(u"backups"_s);
    // Every cycle's refresh records a visit, as in the field, but not in the user's history.
    const QTemporaryDir history;
    options.Features.History.HistoryFile = history.filePath(u"history.sqlite"_s);
    TfrmMain window(options);
    window.show();
    WaitUntilExposed(window);
    auto *nodeAddress = window.findChild<QLabel *>(u"LabelNodeAddress"_s);
    auto *slave1 = window.findChild<QSpinBox *>(u"editSlave1"_s);
    if (!nodeAddress || !slave1) {
        std::fputs("soak: the window lacks LabelNodeAddress or editSlave1\n", stderr);
        return 2;
    }
    const QString expectedNode = NodeAddressText(beacon.State().Node.NodeAddress);
    const QString success = window.siLang->GetText(u"IDS_OPERATION_SUCCESS"_s);

    std::printf("soak: %d cycles of refresh + Apply against the simulated beacon on %s:%u\n",
                settings->Cycles, qPrintable(beacon.Endpoint().Host), unsigned(beacon.Endpoint().Port));
    std::printf("%8s %9s %10s %9s\n", "cycle", "seconds", "RSS KiB", "open fds");
    QElapsedTimer clock;
    clock.start();
    QList<TSample> samples{Sample(0, clock)};
    // Stays at its defaults if the time limit strikes before warm-up ends; the memory check then
    // fails.
    TSample baseline;
    int failedRefreshes = 0;
    int failedApplies = 0;
    // -1 means nothing written yet, so the first refresh is not compared with a value.
    int written = -1;
    int cycle = 0;
    bool timedOut = false;
    while (cycle < settings->Cycles) {
        ++cycle;
        window.RefreshConnectionDetails();
        // The refresh must show the node and the configuration the previous Apply wrote.
        if (!window.ValidNodeConfig() || nodeAddress->text() != expectedNode ||
            (written >= 0 && slave1->value() != written))
            ++failedRefreshes;

        // Runs through 0 to 30000 and wraps: cycle 30000 writes 30000, cycle 30001 writes 0.
        // Neighbouring cycles always differ, so a refresh showing stale data is noticed.
        written = cycle % 30001;
        slave1->setValue(written);
        // Cleared so that the previous cycle's success message cannot pass for this one's.
        lastMessage.clear();
        window.btnApplyConfigClick(&window);
        if (lastMessage != success || beacon.State().Config.Slave1 != written)
            ++failedApplies;

        // With the defaults, samples fall at cycles 0, 100, 1000, 2000 and so on to 9000. Cycle
        // 10000 is left out here because the sample after the loop covers it.
        if (cycle == settings->WarmUpCycles)
            baseline = samples.emplace_back(Sample(cycle, clock));
        else if (cycle % settings->SampleEvery == 0 && cycle != settings->Cycles)
            samples.append(Sample(cycle, clock));
        // Checked only between whole cycles, so a run can overshoot by one. The widening to qint64
        // keeps a large limit from overflowing when turned into milliseconds.
        if (clock.elapsed() > qint64(settings->MaxSeconds) * 1000) {
            timedOut = true;
            break;
        }
    }
    const TSample last = Sample(cycle, clock);
    // The loop counts from 1 and never meets a warm-up of 0, so the sample taken before it serves
    // as baseline.
    if (settings->WarmUpCycles == 0)
        baseline = samples.first();

    const qint64 growth = last.ResidentKiB - baseline.ResidentKiB;
    // Growth is signed, so shrinking passes. With a tolerance of 1024, going from 50000 to 50900
    // KiB is flat, while 51100 is not.
    const bool memoryFlat = baseline.ResidentKiB > 0 && growth <= settings->ResidentToleranceKiB;
    // No tolerance here: even one descriptor fewer counts as a change.
    const bool filesFlat = last.OpenFiles == baseline.OpenFiles;
    const bool allSucceeded = failedRefreshes == 0 && failedApplies == 0 && errors.isEmpty();
    std::printf(
        "soak: resident memory %lld -> %lld KiB (%+lld KiB) from cycle %d to %d; at most %+lld KiB taken "
        "as flat: %s\n",
        static_cast<long long>(baseline.ResidentKiB), static_cast<long long>(last.ResidentKiB),
        static_cast<long long>(growth), baseline.Cycle, last.Cycle,
        static_cast<long long>(settings->ResidentToleranceKiB), memoryFlat ? "flat" : "GROWING");
    std::printf("soak: open file descriptors %d -> %d: %s\n", baseline.OpenFiles, last.OpenFiles,
                filesFlat ? "flat" : "CHANGED");
    // The division is defined because --cycles is at least 1, so the loop has run at least once.
    std::printf("soak: %d cycles in %.1f s (%.2f ms each); failed refreshes %d, failed Apply %d, error boxes "
                "%lld%s\n",
                cycle, last.Seconds, 1000.0 * last.Seconds / cycle, failedRefreshes, failedApplies,
                static_cast<long long>(errors.size()),
                errors.isEmpty() ? "" : qPrintable(u" (first: "_s + errors.first() + u')'));
    if (timedOut)
        std::printf("soak: stopped by the time limit of %d s before cycle %d\n", settings->MaxSeconds,
                    settings->Cycles);
    const bool passed = memoryFlat && filesFlat && allSucceeded && !timedOut;
    std::printf("soak: %s\n", passed ? "PASSED" : "FAILED");
    return passed ? 0 : 1;
}
