// The visit history's figures, each beside a floor: recording one visit against the exchange it follows
// (one runner call to the simulated beacon on loopback), and the history dialog opened on a store of
// 10,000 visits of 100 nodes against an empty dialog of the same size. Measure and floor take turns in
// blocks, as in the other in-process benchmarks.

#include "app/history/HistoryDialog.h"
#include "app/lang/TsiLang.h"
#include "bench/BenchmarkMain.h"
#include "bench/PairedTiming.h"
#include "bench/WindowExposure.h"
#include "history/HistoryStore.h"
#include "link/ZyCommUnit.h"
#include "sim/SimulatorThread.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

TSimulatorThread *Beacon = nullptr;
QString RecordingStore;   // grows while measured
QString TenThousandStore; // 10,000 visits of 100 nodes
const TsiLang *Lang = nullptr;

constexpr int Nodes = 100;
constexpr int VisitsPerNode = 100;

THistoryVisit SampleVisit(quint16 node, int sequence) {
    THistoryVisit visit;
    const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addDays(sequence * 7);
    visit.RecordedAt = at;
    visit.Node = node;
    TBeaconInfo info{};
    info.Clock = static_cast<std::int32_t>(at.toSecsSinceEpoch() + sequence * 11);
    info.Version[0] = 2;
    info.Version[1] = 4;
    info.Version[2] = 1;
    info.BatteryRaw = static_cast<std::uint16_t>(800 - sequence);
    visit.SetInfo(info, at);
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 0x10;
    config.Slave1 = static_cast<std::uint16_t>(sequence / 10);
    config.Schedules[0] = {1, 1, 5, 21, 30, 15, 8, 5, 45, 0x60, 0x30};
    visit.Config = config;
    visit.Source = VisitSource::Window;
    visit.Outcome = VisitOutcome::Complete;
    return visit;
}

bool ReadInfoOnce() {
    TBeaconInfo info{};
    return ReadInfo(Beacon->Endpoint(), info);
}

// One visit into a store that stays open, as the window keeps it.
void RecordPaired(benchmark::State &state) {
    THistoryStore store(RecordingStore);
    int sequence = 0;
    Paired(
        state,
        [&] {
            THistoryVisit visit = SampleVisit(quint16(sequence % Nodes), sequence);
            ++sequence;
            return store.Record(visit);
        },
        ReadInfoOnce, 16);
}
BENCHMARK(RecordPaired)->Name("history: record one visit vs runner ReadInfo")->UseRealTime();

// Opening the store, one visit and closing it: what --record adds to one run of the client.
void OpenRecordClosePaired(benchmark::State &state) {
    int sequence = 0;
    Paired(
        state,
        [&] {
            THistoryStore store(RecordingStore);
            THistoryVisit visit = SampleVisit(quint16(sequence % Nodes), sequence);
            ++sequence;
            return store.Record(visit);
        },
        ReadInfoOnce, 16);
}
BENCHMARK(OpenRecordClosePaired)->Name("history: open, record, close vs runner ReadInfo")->UseRealTime();

// The dialog from its creation until it is shown and painted, each time on another node.
void DialogPaired(benchmark::State &state) {
    int node = 0;
    int points = 0;
    Paired(
        state,
        [&] {
            THistoryDialog dialog(TenThousandStore, quint16(node++ % Nodes), *Lang);
            dialog.show();
            points = int(dialog.BatteryPoints().size());
            return WaitUntilExposed(dialog) && points == VisitsPerNode;
        },
        [] {
            QDialog dialog;
            dialog.resize(620, 640);
            dialog.show();
            return WaitUntilExposed(dialog);
        },
        3);
    state.counters["points"] = points;
}
BENCHMARK(DialogPaired)->Name("history dialog: 10,000 visits vs empty dialog")->UseRealTime();

bool FillTenThousand(const QString &path) {
    THistoryStore store(path);
    for (int sequence = 0; sequence < VisitsPerNode; ++sequence) {
        for (int node = 0; node < Nodes; ++node) {
            THistoryVisit visit = SampleVisit(quint16(node), sequence);
            if (!store.Record(visit)) {
                std::fprintf(stderr, "history_benchmarks: %s\n", qPrintable(store.ErrorText()));
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    return RunBenchmarkProgram(argc, argv, "history_benchmarks", [](TSimulatorThread &beacon) {
        Beacon = &beacon;
        QTemporaryDir folder;
        RecordingStore = folder.filePath(u"recording.sqlite"_s);
        TenThousandStore = folder.filePath(u"ten-thousand.sqlite"_s);
        if (!FillTenThousand(TenThousandStore))
            return 1;
        QWidget form;
        TsiLangDispatcher dispatcher;
        TsiLang lang(&form);
        lang.SetLangDispatcher(&dispatcher);
        dispatcher.SetActiveLanguage(2);
        Lang = &lang;

        benchmark::RunSpecifiedBenchmarks();
        return 0;
    });
}
