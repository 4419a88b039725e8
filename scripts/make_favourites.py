#!/usr/bin/env python3
"""Makes the built-in favourites of a new printer from models/favourites.txt: the default
settings files of each model's favourites (QK77FAV1.rsd, ... for the QK7700, QK76FAV1.rsd, ...
for the QK7600) and the bundle QORVFAV.rsb that lists them, which the model INI names as its
"DefaultRst".

Each favourite is made as a user makes one: in a machine root of its own the host installs a
printer of the model, sets the favourite's changes (its rules run) and saves the settings as a
favourite. The default settings file keeps every setting of that save, so that the printer's
copy of it is the favourite whatever the settings are when the copy is made; it is offered to
its model's driver only.

usage: make_favourites.py --host QORVHOST --models MODELS --out FOLDER
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

REGION = "us"  # the region section of the model INI and of the files
BUNDLE = "QORVFAV.rsb"
# What a saved favourite holds besides its settings: the file's header and the favourite's
# own name and comment, which the default settings file gives as setname and setcomment.
NOT_SETTINGS = {"rstversion", "rstmachine", "rstlanguage", "rstoskind", "wdmpresetname",
                "wdmpresetcomment"}


def fail(message):
    sys.exit("make_favourites: " + message)


def read_source(path):
    """The favourites in their order: [name, {"comment": text, "set": [...], "disable": [...]}]."""
    favourites = []
    with open(path, encoding="ascii") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                favourites.append([line[1:-1], {"comment": "", "set": [], "disable": []}])
                continue
            key, eq, value = line.partition("=")
            if not eq or not favourites or key not in ("comment", "set", "disable"):
                fail("%s:%d: not a favourite's line: %s" % (path, number, line))
            entry = favourites[-1][1]
            if key == "comment":
                entry["comment"] = value
            else:
                entry[key].append(value)
    if not favourites:
        fail(path + " names no favourite")
    for name, entry in favourites:
        # The name and comment go into the job's 37- and 513-byte fields.
        if len(name) > 36 or len(entry["comment"]) > 512:
            fail("the name or comment of %s is too long" % name)
    if favourites[0][1]["set"]:
        fail("the first favourite is the standard one and changes nothing")
    return favourites


def read_models(models):
    """The models of drivers.ini in their order, [(model, driver name, bundle files)]."""
    found = []
    with open(os.path.join(models, "drivers.ini"), encoding="ascii") as f:
        text = f.read()
    for model, body in re.findall(r"^\[(\w+)\]\n(.*?)(?=^\[|\Z)", text, re.M | re.S):
        driver = re.search(r"^DriverName=(.*)$", body, re.M).group(1).strip()
        files = re.search(r"^DependentFiles=(.*)$", body, re.M).group(1).strip().split(",")
        found.append((model, driver, [n for n in files if n.lower().endswith((".rsb", ".rsd"))]))
    return found


def saved_settings(host, models, model, driver, changes):
    """The settings a favourite of the model saved after these changes holds, in file order."""
    with tempfile.TemporaryDirectory() as root:
        def run(*args):
            done = subprocess.run([host, "--root", root] + list(args), capture_output=True,
                                  text=True, env=dict(os.environ, QORV_MODELS_DIR=models))
            if done.returncode != 0:
                fail("qorvhost %s: %s%s" % (" ".join(args), done.stdout, done.stderr))
            return done.stdout
        run("--admin", "install", model)
        if changes:
            out = run("--admin", "set", driver, *changes)
            if "alert:" in out:
                fail("a rule asks about %s: %s" % (" ".join(changes), out))
        run("presets", driver, "save", "favourite")
        settings = []
        with open(os.path.join(root, "c", "_qorv", "user0000.rst"), encoding="cp1252") as f:
            for line in f.read().splitlines():
                key, eq, value = line.partition("=")
                if eq and key.lower() not in NOT_SETTINGS:
                    settings.append((key, value))
        return settings


def write_ini(path, sections):
    """Writes sections of (key, value) rows as the INI files of the driver: ANSI, CR LF."""
    text = ""
    for name, rows in sections:
        text += "[%s]\r\n" % name + "".join("%s=%s\r\n" % row for row in rows)
    with open(path, "w", encoding="cp1252", newline="") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--models", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    favourites = read_source(os.path.join(args.models, "favourites.txt"))
    models = read_models(args.models)
    # Each model's favourites, in the order of the source: (model, driver, number, favourite).
    made = []
    for model, driver, _ in models:
        offered = [f for f in favourites if driver not in f[1]["disable"]]
        made += [(model, driver, n, f) for n, f in enumerate(offered, 1)]
    names = [BUNDLE] + ["%sFAV%d.rsd" % (m[:4], n) for m, _, n, _ in made]
    for model, _, listed in models:
        if sorted(listed) != sorted(names):
            fail("drivers.ini lists for %s the favourites' files %s, not %s" %
                 (model, listed, names))
    drivers = [driver for _, driver, _ in models]
    # The favourites are made with the model files as they are, the favourites' own files
    # (which are being made) standing empty: with an empty bundle a new printer has none.
    with tempfile.TemporaryDirectory() as source:
        for file in os.listdir(args.models):
            shutil.copy(os.path.join(args.models, file), source)
        for file in names:
            open(os.path.join(source, file), "w").close()
        for file, (model, driver, _, (name, entry)) in zip(names[1:], made):
            settings = saved_settings(args.host, source, model, driver, entry["set"])
            rows = [("setname", name), ("setcomment", entry["comment"])] + settings
            others = [(other, "1") for other in drivers if other != driver]
            write_ini(os.path.join(args.out, file), [(REGION, rows), ("disable", others)])
    # Bare names are taken from the driver folder, where the bundle lies too.
    rows = [("NumDeficonfiles", str(len(names) - 1))]
    rows += [("Deficonfiles%d" % n, file) for n, file in enumerate(names[1:], 1)]
    rows.append(("NumDefqualityfiles", "0"))
    write_ini(os.path.join(args.out, BUNDLE), [(REGION, rows)])


if __name__ == "__main__":
    main()
