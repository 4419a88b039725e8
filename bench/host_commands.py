#!/usr/bin/env python3
"""qorvhost set, export and import of this tree against an older commit, side by side in one run.

Usage: bench/host_commands.py HOST_NOW HOST_OLD [RUNS]

HOST_NOW and HOST_OLD are the qorvhost programs of two optimised builds (scripts/bench.sh builds
this tree's under build/bench and, given a commit in QORV_BENCH_OLD, that commit's under
build/bench-old). Each host installs a QK7700 into a machine root of its own; then every command
runs RUNS times (default 20) on each, the two taking turns, so the machine's load falls on both
alike. Each run's processor time (user and system, from the kernel's accounting of the child) is
summed per command and host; the ratio old / now is the speed-up. The row `start` is a run that
only starts the program (--help): the columns `net` take it off each command, leaving what the
command itself costs beyond loading the program and its libraries.
"""
import os
import subprocess
import sys
import tempfile
import time

PRINTER = "ZOPRA QK7700 QORV"
SETTINGS = ["dmOrientation=DMORIENT_LANDSCAPE", "rdmNUPType=RDMNUP_4UP_RD_LAND"]


def admin_option(host):
    """['--admin'] where the host runs commands as an administrator only when asked (older builds
    had no plain user and refuse the option)."""
    probe = subprocess.run([host, "--admin", "--help"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    return ["--admin"] if probe.returncode == 0 else []


def run(host, root, args):
    """Runs one command; returns (processor seconds, elapsed seconds)."""
    start = time.monotonic()
    proc = subprocess.Popen([*host, "--root", root, *args], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(host)} {' '.join(args)} failed ({proc.returncode}): {err}")
    return usage.ru_utime + usage.ru_stime, elapsed


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    hosts = {}
    for name, path in (("now", sys.argv[1]), ("old", sys.argv[2])):
        path = os.path.abspath(path)
        hosts[name] = [path, *admin_option(path)]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    with tempfile.TemporaryDirectory(prefix="qorv-host-bench-") as tmp:
        roots = {}
        for name, host in hosts.items():
            roots[name] = os.path.join(tmp, name)
            run(host, roots[name], ["install", "QK7700"])
        commands = {
            "start": lambda name: ["--help"],
            "set": lambda name: ["set", PRINTER, *SETTINGS],
            "export": lambda name: ["export", PRINTER, os.path.join(tmp, name + ".rst")],
            "import": lambda name: ["import", PRINTER, os.path.join(tmp, name + ".rst")],
        }
        print(f"{'command':8} {'now ms':>8} {'old ms':>8} {'old/now':>8} {'net now':>8}"
              f" {'net old':>8} {'old/now':>8} {'now wall':>9} {'old wall':>9}"
              f"   ({runs} runs each; ms of processor time, wall ms)")
        start = None
        for command, args in commands.items():
            cpu = {"now": 0.0, "old": 0.0}
            wall = {"now": 0.0, "old": 0.0}
            for _ in range(runs):
                for name in ("old", "now"):
                    c, w = run(hosts[name], roots[name], args(name))
                    cpu[name] += c
                    wall[name] += w
            ms = {k: v / runs * 1000 for k, v in cpu.items()}
            wms = {k: v / runs * 1000 for k, v in wall.items()}
            if start is None:
                start = dict(ms)
            net = {k: ms[k] - start[k] for k in ms}
            ratio = ms["old"] / ms["now"] if ms["now"] > 0 else 0
            net_ratio = net["old"] / net["now"] if net["now"] > 0 else 0
            print(f"{command:8} {ms['now']:8.1f} {ms['old']:8.1f} {ratio:8.2f} {net['now']:8.1f}"
                  f" {net['old']:8.1f} {net_ratio:8.2f} {wms['now']:9.1f} {wms['old']:9.1f}")


if __name__ == "__main__":
    main()
