#!/usr/bin/env python3
"""Runs every benchmark once and prints one table: each figure beside the floor it is judged against.

In-process figures come from the Google Benchmark program (medians of interleaved repetitions, real
time); whole-process figures from repeated runs of the programs, interleaved, medians of wall time and of
peak resident memory (/usr/bin/time). Everything talks to loopback only.

Usage: report.py --build-dir DIR [--repetitions N] [--runs N] [--markdown FILE]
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


def in_process(build, repetitions, min_time, environment):
    """Median real time in microseconds of every benchmark, by name (and label)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        finished = subprocess.run(
            [str(build / "bench" / "inprocess_benchmarks"),
             f"--benchmark_repetitions={repetitions}",
             f"--benchmark_min_time={min_time}",
             "--benchmark_enable_random_interleaving=true",
             "--benchmark_report_aggregates_only=true",
             f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if finished.returncode != 0:
            raise SystemExit(f"report.py: inprocess_benchmarks failed:\n{finished.stderr}")
        results = json.load(open(out.name, encoding="utf-8"))
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    medians = {}
    for entry in results["benchmarks"]:
        if entry.get("error_occurred"):
            raise SystemExit(f"report.py: benchmark {entry['run_name']} failed: {entry.get('error_message')}")
        if entry.get("aggregate_name") != "median":
            continue
        name = entry["run_name"].removesuffix("/real_time")
        medians[name] = entry["real_time"] * scale[entry["time_unit"]]
        medians[name + " cpu"] = entry["cpu_time"] * scale[entry["time_unit"]]
        if "widgets" in entry:
            medians[name + " widgets"] = entry["widgets"]
    return medians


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
    started = time.perf_counter()
    finished = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if finished.returncode != 0:
        raise SystemExit(f"report.py: {' '.join(command)} failed: {finished.stderr.decode(errors='replace')}")
    return elapsed * 1e3, finished.stdout


def peak_memory_kib(command, environment, runs):
    values = []
    for _ in range(runs):
        finished = subprocess.run(["/usr/bin/time", "-f", "%M", *command], env=environment,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
        values.append(int(finished.stderr.strip().splitlines()[-1]))
    return statistics.median(values)


def whole_process(build, runs, environment):
    programs = {
        "window": [str(build / "bench" / "window_startup")],
        "minimal window": [str(build / "bench" / "minimal_window_startup")],
        "minimal window with text": [str(build / "bench" / "minimal_window_startup"), "--label"],
    }
    simulator = Simulator(build, environment)
    try:
        beacon = f"127.0.0.1:{simulator.port}"
        programs["zybeacon read"] = [str(build / "src" / "cli" / "zybeacon"), "--beacon", beacon, "read"]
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
        for _ in range(runs):  # interleaved, so a burst of load hits every program alike
            for name, command in programs.items():
                times[name].append(run_once(command, environment)[0])
        memory = {name: peak_memory_kib(command, environment, 5) for name, command in programs.items()}
    finally:
        simulator.stop()
    return {name: statistics.median(values) for name, values in times.items()}, memory


def rows(medians, times, memory):
    """(measure, ours, floor, ratio, target, verdict) as text; reference lines are indented."""
    def us(value):
        return f"{value:,.0f} us" if value >= 100 else f"{value:,.1f} us"

    def ms(value):
        return f"{value:,.1f} ms"

    def mib(value):
        return f"{value / 1024:,.1f} MiB"

    m = medians
    table = [
        ("one runner call (ReadConfig) / bare socket", m["exchange/runner ReadConfig"],
         m["exchange/bare socket"], us, 1.2),
        ("  client thread's CPU: runner / bare socket", m["exchange/runner ReadConfig cpu"],
         m["exchange/bare socket cpu"], us, None),
        ("full refresh (window, 3 calls) / 3 bare exchanges", m["refresh/window"], m["refresh/bare socket x3"], us,
         1.3),
        ("  3 runner calls alone / 3 bare exchanges", m["refresh/runner x3"], m["refresh/bare socket x3"], us, None),
    ]
    for index, kind in enumerate(["off", "always-on", "scheduled-7"]):
        table.append((f"ConfigToControls, {kind}", m[f"editor/ConfigToControls/{index}"], None, us, None))
        table.append((f"ControlsToConfig, {kind}", m[f"editor/ControlsToConfig/{index}"], None, us, None))
    widgets = f"{m['window/TfrmMain widgets']:.0f} widgets"
    table += [
        (f"window creation to shown ({widgets}) / minimal window", m["window/TfrmMain"] / 1e3,
         m["window/minimal"] / 1e3, ms, 1.3),
        ("  window creation to shown / the same form alone", m["window/TfrmMain"] / 1e3, m["window/form only"] / 1e3,
         ms, None),
        ("process start-up to shown / minimal Qt Widgets program", times["window"], times["minimal window"], ms, 1.3),
        ("  process start-up / minimal program with one label", times["window"], times["minimal window with text"],
         ms, None),
        ("process peak memory / minimal Qt Widgets program", memory["window"], memory["minimal window"], mib, 1.3),
        ("  process peak memory / minimal program with one label", memory["window"],
         memory["minimal window with text"], mib, None),
        ("zybeacon read (process) / Python script", times["zybeacon read"], times["python read"], ms, None),
        ("  peak memory: zybeacon read / Python script", memory["zybeacon read"], memory["python read"], mib, None),
    ]
    out = []
    for name, ours, floor, unit, target in table:
        ratio = ours / floor if floor else None
        verdict = ""
        if target is not None:
            verdict = "met" if ratio <= target else "MISSED"
        out.append((name, unit(ours), unit(floor) if floor else "", f"{ratio:.2f}x" if ratio else "",
                    f"<= {target}x" if target else "", verdict))
    return out


def print_table(table):
    header = ("measure", "ours", "floor", "ratio", "target", "")
    widths = [max(len(str(row[i])) for row in [header, *table]) for i in range(len(header))]
    for row in [header, tuple("-" * w for w in widths), *table]:
        print("  ".join(str(cell).ljust(w) if i == 0 else str(cell).rjust(w)
                        for i, (cell, w) in enumerate(zip(row, widths))).rstrip())


def markdown(table, facts):
    lines = [f"Measured {facts['date']} on {facts['cpus']} x {facts['cpu']}, {facts['memory']} memory, "
             f"Linux {facts['kernel']}; load average {facts['load before']} before, {facts['load after']} after.",
             "", "| Measure | Ours | Floor | Ratio | Target | |", "|---|---:|---:|---:|---:|---|"]
    lines += ["| " + " | ".join(cell.strip() for cell in row) + " |" for row in table]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True, type=Path)
    parser.add_argument("--repetitions", type=int, default=7, help="in-process repetitions (default 7)")
    parser.add_argument("--min-time", type=float, default=0.3, help="seconds per repetition (default 0.3)")
    parser.add_argument("--runs", type=int, default=21, help="runs of each program (default 21)")
    parser.add_argument("--markdown", type=Path, help="also write the table as Markdown to this file")
    arguments = parser.parse_args()

    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    environment.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="zybench-"))
    facts = machine()
    facts["load before"] = load_average()
    started = time.monotonic()
    medians = in_process(arguments.build_dir.resolve(), arguments.repetitions, arguments.min_time, environment)
    times, memory = whole_process(arguments.build_dir.resolve(), arguments.runs, environment)
    facts["load after"] = load_average()

    table = rows(medians, times, memory)
    print(f"{facts['date']}: {facts['cpus']} x {facts['cpu']}, {facts['memory']}, Linux {facts['kernel']}")
    print(f"load average {facts['load before']} before, {facts['load after']} after; "
          f"{time.monotonic() - started:.0f} s of measuring")
    print()
    print_table(table)
    if arguments.markdown:
        arguments.markdown.write_text(markdown(table, facts), encoding="utf-8")


if __name__ == "__main__":
    main()
