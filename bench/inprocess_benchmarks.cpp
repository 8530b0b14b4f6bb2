// The in-process figures, each measured beside the floor it is judged against. A measure and its floor
// take turns within one loop (ours, floor, floor, ours, ...), so a burst of load from other programs on
// the machine falls on both alike; the counters give each one's mean time and the ratio of the two.
// Everything talks to one simulated beacon on loopback.

#include "app/MainForm.h"
#include "app/controls/MessageBoxes.h"
#include "bench/BareExchange.h"
#include "bench/BenchmarkMain.h"
#include "bench/FormOnly.h"
#include "bench/PairedTiming.h"
#include "bench/SampleConfigs.h"
#include "bench/WindowExposure.h"
#include "link/ZyCommUnit.h"
#include "sim/SimulatorThread.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

TSimulatorThread *Beacon = nullptr;
TfrmMain *Window = nullptr;

TfrmMainOptions WindowOptions() {
    TfrmMainOptions options;
    // Never the real network: a fixed address list and the simulated beacon on loopback.
    options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
    options.Endpoint = Beacon->Endpoint();
    // A refresh keeps a backup, as in the field, but not among the user's own.
    static const QTemporaryDir backups;
    options.Features.Backups.BackupFolder = backups.filePath(u"backups"_s);
    // Each refresh records a visit, as in the field, but not in the user's history.
    static const QTemporaryDir history;
    options.Features.History.HistoryFile = history.filePath(u"history.sqlite"_s);
    return options;
}

template <std::size_t ReplySize>
bool BareRead(std::uint8_t command) {
    const std::array<std::uint8_t, READ_REQUEST_SIZE> request{STX, command, 0x00, ETX};
    std::array<std::uint8_t, ReplySize> reply{};
    return BareExchange(Beacon->Port(), request, reply) && reply[0] == STX && reply[1] == command &&
           reply[ReplySize - 1] == ETX;
}

bool BareThreeReads() {
    return BareRead<NODE_REPLY_SIZE>(CMD_READ_NODE) && BareRead<CONFIG_REPLY_SIZE>(CMD_READ_CONFIG) &&
           BareRead<INFO_REPLY_SIZE>(CMD_READ_INFO);
}

// Runs per block: about 2 ms of exchanges, 10 ms of refreshes, 25 ms of windows.
constexpr int ExchangeBlock = 16;
constexpr int RefreshBlock = 8;
constexpr int WindowBlock = 3;

// One runner call and its floor.

void ExchangePaired(benchmark::State &state) {
    const TServerInfo server = Beacon->Endpoint();
    TBeaconConfig config{};
    Paired(
        state, [&] { return ReadConfig(server, config); },
        [] { return BareRead<CONFIG_REPLY_SIZE>(CMD_READ_CONFIG); }, ExchangeBlock);
}
BENCHMARK(ExchangePaired)->Name("exchange: runner ReadConfig vs bare socket")->UseRealTime();

// A full refresh (three runner calls and the window's updates), and the three runner calls alone.

void RefreshPaired(benchmark::State &state) {
    Paired(
        state,
        [] {
            Window->RefreshConnectionDetails();
            return Window->ValidNodeConfig();
        },
        BareThreeReads, RefreshBlock);
}
BENCHMARK(RefreshPaired)->Name("refresh: window vs 3 bare exchanges")->UseRealTime();

void RunnerThreeReadsPaired(benchmark::State &state) {
    const TServerInfo server = Beacon->Endpoint();
    TNodeIdent node{};
    TBeaconConfig config{};
    TBeaconInfo info{};
    Paired(
        state, [&] { return ReadNode(server, node) && ReadConfig(server, config) && ReadInfo(server, info); },
        BareThreeReads, RefreshBlock);
}
BENCHMARK(RunnerThreeReadsPaired)->Name("refresh: 3 runner calls vs 3 bare exchanges")->UseRealTime();

// The editor's translations, per record kind (the argument indexes SampleConfigs()).

void ConfigToControls(benchmark::State &state) {
    const TSampleConfig &sample = SampleConfigs().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(sample.Name);
    for (auto _ : state)
        Window->ConfigToControls(sample.Config);
}
BENCHMARK(ConfigToControls)
    ->Name("editor/ConfigToControls")
    ->DenseRange(0, 2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void ControlsToConfig(benchmark::State &state) {
    const TSampleConfig &sample = SampleConfigs().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(sample.Name);
    Window->ConfigToControls(sample.Config);
    TBeaconConfig config{};
    for (auto _ : state)
        benchmark::DoNotOptimize(Window->ControlsToConfig(config));
    // The figure only counts if the controls gave the record back unchanged.
    if (std::memcmp(&config, &sample.Config, sizeof config) != 0)
        state.SkipWithError("the controls did not give the record back");
}
BENCHMARK(ControlsToConfig)
    ->Name("editor/ControlsToConfig")
    ->DenseRange(0, 2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Creation to shown. The window is destroyed outside the timed part.

std::unique_ptr<QWidget> MainWindow() {
    return std::make_unique<TfrmMain>(WindowOptions());
}
std::unique_ptr<QWidget> FormOnly() {
    return std::make_unique<TFormOnly>();
}
std::unique_ptr<QWidget> MinimalWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(405, 614);
    return window;
}

template <class Make>
auto CreateToShown(Make make, int &widgets) {
    return [make, &widgets] {
        std::unique_ptr<QWidget> window = make();
        window->show();
        const bool shown = WaitUntilExposed(*window);
        widgets = int(window->findChildren<QWidget *>().size()) + 1;
        return shown;
    };
}

template <class MakeOurs, class MakeFloor>
void WindowsPaired(benchmark::State &state, MakeOurs ours, MakeFloor floor) {
    int oursWidgets = 0;
    int floorWidgets = 0;
    Paired(state, CreateToShown(ours, oursWidgets), CreateToShown(floor, floorWidgets), WindowBlock);
    state.counters["ours_widgets"] = oursWidgets;
    state.counters["floor_widgets"] = floorWidgets;
}

void WindowVersusMinimal(benchmark::State &state) {
    WindowsPaired(state, MainWindow, MinimalWindow);
}
BENCHMARK(WindowVersusMinimal)->Name("window: TfrmMain vs minimal window")->UseRealTime();

void WindowVersusFormOnly(benchmark::State &state) {
    WindowsPaired(state, MainWindow, FormOnly);
}
BENCHMARK(WindowVersusFormOnly)->Name("window: TfrmMain vs the same form alone")->UseRealTime();

} // namespace

int main(int argc, char *argv[]) {
    return RunBenchmarkProgram(argc, argv, "inprocess_benchmarks", [](TSimulatorThread &beacon) {
        Beacon = &beacon;
        // No box may wait for a click during a measure.
        SetMessagePresenter([](const QString &) {});
        SetErrorPresenter([](const QString &text) {
            std::fprintf(stderr, "inprocess_benchmarks: error box: %s\n", qPrintable(text));
        });
        TfrmMain window(WindowOptions());
        window.show();
        WaitUntilExposed(window);
        Window = &window;

        benchmark::RunSpecifiedBenchmarks();
        return 0;
    });
}
