#!/usr/bin/env python3
"""Runs every benchmark once and prints one table: each figure beside the floor it is judged against.

In-process figures come from the Google Benchmark program, whose paired benchmarks run a measure and its
floor in turns within one loop; the table gives the medians over the repetitions, and the range of the
repetitions' ratios. Whole-process figures come from repeated runs of the programs, one of each per
round, in turns: medians of wall time, the median and range of the rounds' ratios, and the median peak
resident memory (/usr/bin/time). Everything talks to loopback only.

Usage: report.py --build-dir DIR [--repetitions N] [--min-time S] [--runs N] [--markdown FILE]
"""
import argparse
import datetime
import json
import os
import platform
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    memory_kib = 0
    with open("/proc/meminfo", encoding="utf-8") as meminfo:
        for line in meminfo:
            if line.startswith("MemTotal:"):
                memory_kib = int(line.split()[1])
    return {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "cpus": os.cpu_count(),
        "cpu": cpu,
        "memory": f"{memory_kib / 1024 / 1024:.1f} GiB",
        "kernel": platform.release(),
    }


def load_average():
    return "{:.2f} {:.2f} {:.2f}".format(*os.getloadavg())


class Figure:
    """One measure beside its floor: typical values, the typical ratio and the range of ratios."""

    def __init__(self, ours, floor=None, ratio=None, low=None, high=None):
        self.ours, self.floor = ours, floor
        self.ratio = ratio if ratio is not None else (ours / floor if floor else None)
        self.low, self.high = low, high


def in_process(build, repetitions, min_time, environment, program="inprocess_benchmarks"):
    """Figures by benchmark name, in microseconds."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        finished = subprocess.run(
            [str(build / "bench" / program),
             f"--benchmark_repetitions={repetitions}",
             f"--benchmark_min_time={min_time}",
             "--benchmark_enable_random_interleaving=true",
             "--benchmark_display_aggregates_only=true",
             f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if finished.returncode != 0:
            raise SystemExit(f"report.py: {program} failed:\n{finished.stderr}")
        results = json.load(open(out.name, encoding="utf-8"))

    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    medians, ratios = {}, {}
    for entry in results["benchmarks"]:
        if entry.get("error_occurred"):
            raise SystemExit(f"report.py: benchmark {entry['run_name']} failed: {entry.get('error_message')}")
        name = entry["run_name"].removesuffix("/real_time")
        if entry.get("run_type") == "iteration" and "ratio" in entry:
            ratios.setdefault(name, []).append(entry["ratio"])
        elif entry.get("aggregate_name") == "median":
            medians[name] = entry
    figures = {}
    for name, entry in medians.items():
        if "ratio" in entry:
            figures[name] = Figure(entry["ours_us"], entry["floor_us"], entry["ratio"], min(ratios[name]),
                                   max(ratios[name]))
            figures[name + " cpu"] = Figure(entry["ours_cpu_us"], entry["floor_cpu_us"])
            if "ours_widgets" in entry:
                figures[name + " widgets"] = Figure(entry["ours_widgets"], entry["floor_widgets"])
        else:
            figures[name] = Figure(entry["real_time"] * scale[entry["time_unit"]])
    return figures


class Simulator:
    """zybeacon-sim on 127.0.0.1, on a port the system picks."""

    def __init__(self, build, environment):
        self.process = subprocess.Popen(
            [str(build / "src" / "sim" / "zybeacon-sim"), "--listen", "127.0.0.1:0"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
        line = self.process.stdout.readline()
        found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not found:
            self.process.kill()
            raise SystemExit(f"report.py: the simulator did not start: {line}{self.process.stderr.read()}")
        self.port = int(found.group(1))

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def run_once(command, environment):
    """Wall time in microseconds, and standard output."""
    started = time.perf_counter()
    finished = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if finished.returncode != 0:
        raise SystemExit(f"report.py: {' '.join(command)} failed: {finished.stderr.decode(errors='replace')}")
    return elapsed * 1e6, finished.stdout


def peak_memory_kib(command, environment, runs):
    values = []
    for _ in range(runs):
        finished = subprocess.run(["/usr/bin/time", "-f", "%M", *command], env=environment,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
        values.append(int(finished.stderr.strip().splitlines()[-1]))
    return statistics.median(values)


def whole_process(build, runs, environment):
    """Per program: wall times of every round (microseconds) and the median peak memory (KiB)."""
    programs = {
        "window": [str(build / "bench" / "window_startup")],
        "minimal window": [str(build / "bench" / "minimal_window_startup")],
        "minimal window with text": [str(build / "bench" / "minimal_window_startup"), "--label"],
        "form alone": [str(build / "bench" / "form_startup")],
    }
    simulator = Simulator(build, environment)
    try:
        beacon = f"127.0.0.1:{simulator.port}"
        programs["zybeacon read"] = [str(build / "src" / "cli" / "zybeacon"), "--beacon", beacon, "read"]
        # The same exchange with and without a visit recorded (into this run's data folder).
        programs["zybeacon info"] = [str(build / "src" / "cli" / "zybeacon"), "--beacon", beacon, "info"]
        programs["zybeacon info --record"] = [*programs["zybeacon info"], "--record"]
        programs["python read"] = [sys.executable, str(HERE / "read_config.py"), "127.0.0.1", str(simulator.port)]

        # Both clients must read the same 86 bytes for the comparison to mean anything.
        _, ours = run_once([*programs["zybeacon read"], "--format", "hex"], environment)
        _, theirs = run_once(programs["python read"], environment)
        if ours.split() != theirs.split():
            raise SystemExit(f"report.py: zybeacon and the Python script read different bytes:\n{ours}\n{theirs}")

        for command in programs.values():  # warm the page cache and the font cache
            for _ in range(3):
                run_once(command, environment)
        times = {name: [] for name in programs}
        for _ in range(runs):
            for name, command in programs.items():
                times[name].append(run_once(command, environment)[0])
        memory = {name: peak_memory_kib(command, environment, 5) for name, command in programs.items()}
    finally:
        simulator.stop()
    return times, memory


def process_figure(times, ours, floor):
    ratios = [a / b for a, b in zip(times[ours], times[floor])]
    return Figure(statistics.median(times[ours]), statistics.median(times[floor]), statistics.median(ratios),
                  min(ratios), max(ratios))


def added_time(times, ours, floor):
    """What one program adds to the other, from rounds run in turns: the median of the rounds' differences."""
    return Figure(statistics.median(a - b for a, b in zip(times[ours], times[floor])))


def rows(figures, times, memory):
    """(measure, ours, floor, ratio, range of ratios, target, verdict) as text; reference lines are
    indented. The verdict is on the median ratio."""
    def us(value):
        if value < 1:
            return f"{value * 1000:,.0f} ns"
        return f"{value:,.0f} us" if value >= 100 else f"{value:,.1f} us"

    def ms(microseconds):
        return f"{microseconds / 1e3:,.1f} ms"

    def mib(kib):
        return f"{kib / 1024:,.1f} MiB"

    def count(value):
        return f"{value:,.0f}"

    f = figures
    widgets = f"{f['window: TfrmMain vs minimal window widgets'].ours:.0f} widgets"
    table = [
        ("one runner call (ReadConfig) / bare socket", f["exchange: runner ReadConfig vs bare socket"], us, 1.1),
        ("  client thread's CPU time: runner / bare socket", f["exchange: runner ReadConfig vs bare socket cpu"],
         us, 1.5),
        ("full refresh (window, 3 calls) / 3 bare exchanges", f["refresh: window vs 3 bare exchanges"], us, 1.3),
        ("  3 runner calls alone / 3 bare exchanges", f["refresh: 3 runner calls vs 3 bare exchanges"], us, None),
    ]
    for index, kind in enumerate(["off", "always-on", "scheduled-7"]):
        table.append((f"ConfigToControls, {kind}", f[f"editor/ConfigToControls/{index}"], us, None))
        table.append((f"ControlsToConfig, {kind}", f[f"editor/ControlsToConfig/{index}"], us, None))
    table += [
        (f"window creation to shown ({widgets}) / minimal window", f["window: TfrmMain vs minimal window"], ms, 1.3),
        ("  window creation to shown / the same form alone", f["window: TfrmMain vs the same form alone"], ms, 1.5),
        ("  widgets at creation / the same form alone", f["window: TfrmMain vs the same form alone widgets"], count,
         1.1),
        ("process start-up to shown / minimal Qt Widgets program", process_figure(times, "window", "minimal window"),
         ms, 1.3),
        ("  process start-up / minimal program with one label",
         process_figure(times, "window", "minimal window with text"), ms, 1.35),
        ("  process start-up / the same form alone as a program",
         process_figure(times, "window", "form alone"), ms, None),
        ("  the same form alone as a program / minimal program with one label",
         process_figure(times, "form alone", "minimal window with text"), ms, None),
        ("process peak memory / minimal Qt Widgets program", Figure(memory["window"], memory["minimal window"]), mib,
         1.3),
        ("  process peak memory / minimal program with one label",
         Figure(memory["window"], memory["minimal window with text"]), mib, 1.3),
        ("zybeacon read (process) / Python script", process_figure(times, "zybeacon read", "python read"), ms, None),
        ("  peak memory: zybeacon read / Python script", Figure(memory["zybeacon read"], memory["python read"]), mib,
         None),
        ("zybeacon info --record (process) / zybeacon info",
         process_figure(times, "zybeacon info --record", "zybeacon info"), ms, None),
        ("  time --record adds: median of the rounds' differences", added_time(times, "zybeacon info --record",
                                                                            "zybeacon info"), ms, (5000, "<= 5 ms", True)),
        ("  peak memory: zybeacon info --record / zybeacon info",
         Figure(memory["zybeacon info --record"], memory["zybeacon info"]), mib, None),
    ]
    # The history's targets are times, not ratios: (limit in microseconds, its text).
    table += [
        ("history: record one visit / one runner call (ReadInfo)", f["history: record one visit vs runner ReadInfo"],
         us, (1000, "< 1 ms")),
        ("  history: open, record, close (--record) / one runner call",
         f["history: open, record, close vs runner ReadInfo"], us, None),
        ("history dialog shown, 10,000 visits of 100 nodes / empty dialog",
         f["history dialog: 10,000 visits vs empty dialog"], ms, (100000, "< 100 ms")),
    ]
    out = []
    for name, figure, unit, target in table:
        spread = f"{figure.low:.2f}-{figure.high:.2f}" if figure.low is not None else ""
        verdict = ""
        target_text = ""
        if isinstance(target, tuple):
            # (limit, its text) is met below the limit; (limit, its text, True) at the limit too.
            at_most = len(target) > 2 and target[2]
            met = figure.ours <= target[0] if at_most else figure.ours < target[0]
            verdict = "met" if met else "MISSED"
            target_text = target[1]
        elif target is not None:
            verdict = "met" if figure.ratio <= target else "MISSED"
            target_text = f"<= {target}x"
        out.append((name, unit(figure.ours), unit(figure.floor) if figure.floor else "",
                    f"{figure.ratio:.2f}x" if figure.ratio else "", spread, target_text, verdict))
    return out


def print_table(table):
    header = ("measure", "ours", "floor", "ratio", "range", "target", "")
    widths = [max(len(str(row[i])) for row in [header, *table]) for i in range(len(header))]
    for row in [header, tuple("-" * w for w in widths), *table]:
        print("  ".join(str(cell).ljust(w) if i == 0 else str(cell).rjust(w)
                        for i, (cell, w) in enumerate(zip(row, widths))).rstrip())


def markdown(table, facts):
    lines = [f"Measured {facts['date']} on {facts['cpus']} x {facts['cpu']}, {facts['memory']} memory, "
             f"Linux {facts['kernel']}; load average {facts['load before']} before, {facts['load after']} after.",
             "", "| Measure | Ours | Floor | Ratio | Range | Target | |", "|---|---:|---:|---:|---:|---:|---|"]
    # A reference line (indented on the terminal) starts with an arrow here.
    lines += ["| " + " | ".join(("↳ " + cell.strip()) if cell.startswith("  ") else cell.strip() for cell in row) + " |"
              for row in table]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--repetitions", type=int, default=9, help="in-process repetitions (default 9)")
    parser.add_argument("--min-time", type=float, default=0.3, help="seconds per repetition (default 0.3)")
    parser.add_argument("--runs", type=int, default=21, help="rounds of the programs (default 21)")
    parser.add_argument("--markdown", type=Path, help="also write the table as Markdown to this file")
    arguments = parser.parse_args()

    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    environment.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="zybench-"))
    # The programs' data folder (history, backups) is one of this run, never the user's own.
    data_home = tempfile.TemporaryDirectory(prefix="zybench-data-")
    environment["XDG_DATA_HOME"] = data_home.name
    facts = machine()
    facts["load before"] = load_average()
    started = time.monotonic()
    figures = in_process(arguments.build_dir.resolve(), arguments.repetitions, arguments.min_time, environment)
    figures.update(in_process(arguments.build_dir.resolve(), arguments.repetitions, arguments.min_time, environment,
                              "history_benchmarks"))
    times, memory = whole_process(arguments.build_dir.resolve(), arguments.runs, environment)
    facts["load after"] = load_average()

    table = rows(figures, times, memory)
    print(f"{facts['date']}: {facts['cpus']} x {facts['cpu']}, {facts['memory']}, Linux {facts['kernel']}")
    print(f"load average {facts['load before']} before, {facts['load after']} after; "
          f"{time.monotonic() - started:.0f} s of measuring")
    print()
    print_table(table)
    if arguments.markdown:
        arguments.markdown.write_text(markdown(table, facts), encoding="utf-8")


if __name__ == "__main__":
    main()
