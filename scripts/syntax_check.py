#!/usr/bin/env python3
"""Compiles every source of a configured build folder for its syntax only (-fsyntax-only), in
parallel, with the folder's own compiler and flags (its compile_commands.json): the warnings of
the compiler's front end, which another compiler's full build does not see, at a fraction of a
build's time. Warnings of the optimiser are not seen this way.

The folder's precompiled headers are compiled first, as the build would (the test suites read
theirs: half of each suite file's time without it). Sources that another build folder of GCC
compiles (--compiled-in DIR, the Windows build's mingw-w64 GCC, warnings as errors there too)
are not read again.

Prints each diagnostic and exits 1 when any source has one, 0 when all are clean.
Usage: scripts/syntax_check.py [--compiled-in DIR]... BUILD_DIR [JOBS]
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Sources whose text is data that a program of the build writes while building: nothing to
# read before the build has run.
BUILT_DATA = ("companions/QK7RESus/QK7RESus.cpp",)


def syntax_command(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg == "-c":
            out.append("-fsyntax-only")
        else:
            out.append(arg)
    return out


def check(entry):
    result = subprocess.run(syntax_command(entry), cwd=entry["directory"], capture_output=True,
                            text=True)
    return entry["file"], result.returncode, result.stdout + result.stderr


def report(results):
    failed = 0
    for name, code, text in results:
        if code != 0 or text.strip():
            failed += 1
            sys.stdout.write(text if text.endswith("\n") else text + "\n")
            if code == 0:
                print(f"{name}: diagnostics above")
    return failed


def compile_whole(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    result = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stdout + result.stderr


def main():
    argv = sys.argv[1:]
    compiled = set()
    while len(argv) >= 2 and argv[0] == "--compiled-in":
        with open(os.path.join(argv[1], "compile_commands.json")) as f:
            compiled |= {os.path.abspath(e["file"]) for e in json.load(f)}
        argv = argv[2:]
    if len(argv) not in (1, 2):
        sys.exit(__doc__.strip().splitlines()[-1])
    build = os.path.abspath(argv[0])
    jobs = int(argv[1]) if len(argv) == 2 else os.cpu_count()
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    # The build's own files: the precompiled headers' stubs.
    own = [e for e in entries if os.path.abspath(e["file"]).startswith(build + os.sep)]
    # Each source once, though several targets compile it.
    sources = {}
    elsewhere = set()
    for e in entries:
        name = os.path.abspath(e["file"])
        if name in compiled:
            elsewhere.add(name)
        elif e not in own and not name.endswith(BUILT_DATA):
            sources.setdefault(name, e)
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        failed = report(pool.map(compile_whole, own))
        if not failed:
            failed = report(pool.map(check, sources.values()))
    print(f"syntax check: {len(sources)} sources ({len(elsewhere)} more compiled by GCC elsewhere), "
          f"{failed} with diagnostics")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
