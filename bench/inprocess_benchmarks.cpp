// The in-process figures, each beside the floor it is judged against: the runner against a bare socket,
// the window's refresh against three bare exchanges, the editor's two translations per record, and the
// window's creation against a minimal window. Everything talks to one simulated beacon on loopback.

#include "BareExchange.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "SampleConfigs.h"
#include "SchedulePage.h"
#include "SimulatorThread.h"
#include "WindowExposure.h"
#include "ZyCommUnit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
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
    return options;
}

template <std::size_t ReplySize>
bool BareRead(std::uint8_t command) {
    const std::array<std::uint8_t, READ_REQUEST_SIZE> request{STX, command, 0x00, ETX};
    std::array<std::uint8_t, ReplySize> reply{};
    return BareExchange(Beacon->Port(), request, reply) && reply[0] == STX && reply[1] == command &&
           reply[ReplySize - 1] == ETX;
}

// One runner call and its floor.

void RunnerReadConfig(benchmark::State &state) {
    const TServerInfo server = Beacon->Endpoint();
    TBeaconConfig config{};
    for (auto _ : state) {
        if (!ReadConfig(server, config))
            state.SkipWithError("ReadConfig failed");
    }
}
BENCHMARK(RunnerReadConfig)->Name("exchange/runner ReadConfig")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BareReadConfig(benchmark::State &state) {
    for (auto _ : state) {
        if (!BareRead<CONFIG_REPLY_SIZE>(CMD_READ_CONFIG))
            state.SkipWithError("bare exchange failed");
    }
}
BENCHMARK(BareReadConfig)->Name("exchange/bare socket")->UseRealTime()->Unit(benchmark::kMicrosecond);

// A full refresh (three runner calls and the window's updates), three runner calls alone, and the floor.

void WindowRefresh(benchmark::State &state) {
    for (auto _ : state) {
        Window->RefreshConnectionDetails();
        if (!Window->ValidNodeConfig())
            state.SkipWithError("refresh failed");
    }
}
BENCHMARK(WindowRefresh)->Name("refresh/window")->UseRealTime()->Unit(benchmark::kMicrosecond);

void RunnerThreeReads(benchmark::State &state) {
    const TServerInfo server = Beacon->Endpoint();
    TNodeIdent node{};
    TBeaconConfig config{};
    TBeaconInfo info{};
    for (auto _ : state) {
        if (!ReadNode(server, node) || !ReadConfig(server, config) || !ReadInfo(server, info))
            state.SkipWithError("a runner call failed");
    }
}
BENCHMARK(RunnerThreeReads)->Name("refresh/runner x3")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BareThreeReads(benchmark::State &state) {
    for (auto _ : state) {
        if (!BareRead<NODE_REPLY_SIZE>(CMD_READ_NODE) || !BareRead<CONFIG_REPLY_SIZE>(CMD_READ_CONFIG) ||
            !BareRead<INFO_REPLY_SIZE>(CMD_READ_INFO))
            state.SkipWithError("bare exchange failed");
    }
}
BENCHMARK(BareThreeReads)->Name("refresh/bare socket x3")->UseRealTime()->Unit(benchmark::kMicrosecond);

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

// Creation to shown: the whole window, the same form without the window's own code, a minimal window.
// Destruction is left out of the time.

template <class MakeWindow>
void CreateToShown(benchmark::State &state, MakeWindow make) {
    for (auto _ : state) {
        std::unique_ptr<QWidget> window = make();
        window->show();
        if (!WaitUntilExposed(*window))
            state.SkipWithError("the window was not shown");
        state.PauseTiming();
        state.counters["widgets"] = double(window->findChildren<QWidget *>().size() + 1);
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void WindowCreateToShown(benchmark::State &state) {
    CreateToShown(state, [] { return std::make_unique<TfrmMain>(WindowOptions()); });
}
BENCHMARK(WindowCreateToShown)->Name("window/TfrmMain")->UseRealTime()->Unit(benchmark::kMillisecond);

class TFormOnly : public QWidget, private Ui::TfrmMain {
public:
    TFormOnly() {
        setupUi(this);
        for (int slot = 1; slot <= 7; ++slot)
            BuildSchedulePage(*TabControl1->widget(slot - 1), slot);
    }
};

void FormOnlyCreateToShown(benchmark::State &state) {
    CreateToShown(state, [] { return std::make_unique<TFormOnly>(); });
}
BENCHMARK(FormOnlyCreateToShown)->Name("window/form only")->UseRealTime()->Unit(benchmark::kMillisecond);

void MinimalCreateToShown(benchmark::State &state) {
    CreateToShown(state, [] {
        auto window = std::make_unique<QWidget>();
        window->resize(405, 614);
        return window;
    });
}
BENCHMARK(MinimalCreateToShown)->Name("window/minimal")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    QApplication application(argc, argv);

    TSimulatorThread beacon;
    if (!beacon.IsListening()) {
        std::fprintf(stderr, "inprocess_benchmarks: the simulated beacon cannot listen: %s\n",
                     qPrintable(beacon.ErrorText()));
        return 1;
    }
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
    benchmark::Shutdown();
    return 0;
}
