#!/usr/bin/env python3
"""Makes the built-in favourites of a new printer from models/favourites.txt: the default
settings files of each model's favourites (QK77FAV1.rsd, ... for the QK7700, QK76FAV1.rsd, ...
for the QK7600) and the bundle QORVFAV.rsb that lists them, which the model INI names as its
"DefaultRst". The bundle lists the user quality sets of a new printer as well, made from
models/qualitysets.txt into the quality files QK7QUAL1.rsq, ... that both models share.

Each favourite is made as a user makes one: in a machine root of its own the host installs a
printer of the model, sets the favourite's changes (its rules run) and saves the settings as a
favourite. The default settings file keeps every setting of that save, so that the printer's
copy of it is the favourite whatever the settings are when the copy is made; it is offered to
its model's driver only.

Each quality set is saved from its dialog as a user saves one: the printer's quality page chooses
the set with the user's own settings on, the set's dialog is named and confirmed. The quality
file keeps the settings that save holds alike for every model (a model's own choice of the
others comes from its defaults when a printer's copy of the file is made); so a set chosen in
the list of a new printer keeps the user's own settings on and stays at its place in the list.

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
QUALITY_FILE = "QK7QUAL%d.rsq"  # quality set n, counted from 1
QUALITY_SETS = 8  # the places of the quality page's list
# What a saved favourite holds besides its settings: the file's header and the favourite's
# own name and comment, which the default settings file gives as setname and setcomment.
NOT_SETTINGS = {"rstversion", "rstmachine", "rstlanguage", "rstoskind", "wdmpresetname",
                "wdmpresetcomment"}


def fail(message):
    sys.exit("make_favourites: " + message)


def source_lines(path):
    """The numbered lines of a source text, without blank lines and ";" comments."""
    with open(path, encoding="ascii") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if line and not line.startswith(";"):
                yield number, line


def read_source(path):
    """The favourites in their order: [name, {"comment": text, "set": [...], "disable": [...]}]."""
    favourites = []
    for number, line in source_lines(path):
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


def read_quality_sets(path):
    """The names of the quality sets in their order."""
    names = []
    for number, line in source_lines(path):
        if not (line.startswith("[") and line.endswith("]")) or not line[1:-1].strip():
            fail("%s:%d: not a quality set's name: %s" % (path, number, line))
        names.append(line[1:-1])
    if not names or len(names) > QUALITY_SETS:
        fail("%s names %d quality sets, not 1 to %d" % (path, len(names), QUALITY_SETS))
    for name in names:
        # The name goes into the 33-byte name of the set.
        if len(name) > 32:
            fail("the quality set's name %s is too long" % name)
    return names


def read_models(models):
    """The models of drivers.ini in their order, [(model, driver name, bundle files)]."""
    found = []
    with open(os.path.join(models, "drivers.ini"), encoding="ascii") as f:
        text = f.read()
    for model, body in re.findall(r"^\[(\w+)\]\n(.*?)(?=^\[|\Z)", text, re.M | re.S):
        driver = re.search(r"^DriverName=(.*)$", body, re.M).group(1).strip()
        files = re.search(r"^DependentFiles=(.*)$", body, re.M).group(1).strip().split(",")
        made = [n for n in files if n.lower().endswith((".rsb", ".rsd", ".rsq"))]
        found.append((model, driver, made))
    return found


def host_runner(host, root, models):
    """Runs the host in a machine root with these model files; stops the build when it fails."""
    def run(*args, script=None):
        done = subprocess.run([host, "--root", root] + list(args), capture_output=True,
                              text=True, input=script,
                              env=dict(os.environ, QORV_MODELS_DIR=models))
        if done.returncode != 0:
            fail("qorvhost %s: %s%s" % (" ".join(args), done.stdout, done.stderr))
        return done.stdout
    return run


def settings_rows(path):
    """The settings a saved settings file holds, without its header, in file order."""
    settings = []
    with open(path, encoding="cp1252") as f:
        for line in f.read().splitlines():
            key, eq, value = line.partition("=")
            if eq and key.lower() not in NOT_SETTINGS:
                settings.append((key, value))
    return settings


def saved_settings(host, models, model, driver, changes):
    """The settings a favourite of the model saved after these changes holds, in file order."""
    with tempfile.TemporaryDirectory() as root:
        run = host_runner(host, root, models)
        run("--admin", "install", model)
        if changes:
            out = run("--admin", "set", driver, *changes)
            if "alert:" in out:
                fail("a rule asks about %s: %s" % (" ".join(changes), out))
        run("presets", driver, "save", "favourite")
        return settings_rows(os.path.join(root, "c", "_qorv", "user0000.rst"))


def saved_quality_sets(host, models, model, driver, names):
    """The settings each quality set of the model holds once saved from its dialog, in file
    order. The printer's list names the sets' files, each of which already chooses the user's
    own settings at its own place, so the list can be walked with the switch on."""
    with tempfile.TemporaryDirectory() as root:
        run = host_runner(host, root, models)
        run("--admin", "install", model)
        script = "page 1006\ncheck 2133 on\n"
        for n, name in enumerate(names):
            if n:
                script += "key 2134 down\n"
            # The quality sheet's OK, then the save dialog's at the set's own place.
            script += "click 2136\ntype 2281 %s\nok\nok\n" % name
        run("properties", driver, "--script", "-", script=script + "ok\n")
        saved = []
        settings_ini = os.path.join(root, "c", "_qorv", "qorvdrv.ini")
        with open(settings_ini, encoding="cp1252") as f:
            listed = dict(line.partition("=")[::2] for line in f.read().splitlines())
        for n, name in enumerate(names):
            if listed.get("QualityList%dName" % n) != name:
                fail("the %s's quality set %d is not listed as %s" % (model, n + 1, name))
            file = listed["QualityList%d" % n].split("\\")[-1]
            saved.append(settings_rows(os.path.join(root, "c", "_qorv", file)))
        return saved


def make_quality_sets(host, models_dir, models, made_files, names, out):
    """Writes the quality files of the sets, with the settings every model saved alike."""
    files = [QUALITY_FILE % n for n in range(1, len(names) + 1)]
    with tempfile.TemporaryDirectory() as source:
        for file in os.listdir(models_dir):
            shutil.copy(os.path.join(models_dir, file), source)
        for file in made_files:
            open(os.path.join(source, file), "w").close()
        # Each set's file names the set and chooses the user's own settings at its place.
        for n, (file, name) in enumerate(zip(files, names)):
            write_ini(os.path.join(source, file),
                      [(REGION, [("qualityname", name), ("rdmUseUserMacro", "1"),
                                 ("rdmUserPrintMacro", str(32 + n))])])
        write_ini(os.path.join(source, BUNDLE), [(REGION, quality_rows(files))])
        saved = [saved_quality_sets(host, source, model, driver, names)
                 for model, driver, _ in models]
    for n, (file, name) in enumerate(zip(files, names)):
        first = saved[0][n]
        alike = [row for row in first if all(row in other[n] for other in saved[1:])]
        for key, value in (("rdmUseUserMacro", "1"), ("rdmUserPrintMacro", str(32 + n))):
            if (key, value) not in alike:
                fail("the quality set %s was not saved with %s=%s" % (name, key, value))
        write_ini(os.path.join(out, file), [(REGION, [("qualityname", name)] + alike)])
    return files


def quality_rows(files):
    """The bundle's list of quality files."""
    return [("NumDefqualityfiles", str(len(files)))] + [
        ("Defqualityfiles%d" % n, file) for n, file in enumerate(files, 1)]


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
    quality_sets = read_quality_sets(os.path.join(args.models, "qualitysets.txt"))
    names = [BUNDLE] + ["%sFAV%d.rsd" % (m[:4], n) for m, _, n, _ in made]
    quality_files = [QUALITY_FILE % n for n in range(1, len(quality_sets) + 1)]
    for model, _, listed in models:
        if sorted(listed) != sorted(names + quality_files):
            fail("drivers.ini lists for %s the bundle's files %s, not %s" %
                 (model, listed, names + quality_files))
    drivers = [driver for _, driver, _ in models]
    # The favourites are made with the model files as they are, the bundle's own files
    # (which are being made) standing empty: with an empty bundle a new printer has none.
    with tempfile.TemporaryDirectory() as source:
        for file in os.listdir(args.models):
            shutil.copy(os.path.join(args.models, file), source)
        for file in names + quality_files:
            open(os.path.join(source, file), "w").close()
        for file, (model, driver, _, (name, entry)) in zip(names[1:], made):
            settings = saved_settings(args.host, source, model, driver, entry["set"])
            rows = [("setname", name), ("setcomment", entry["comment"])] + settings
            others = [(other, "1") for other in drivers if other != driver]
            write_ini(os.path.join(args.out, file), [(REGION, rows), ("disable", others)])
    # Bare names are taken from the driver folder, where the bundle lies too.
    rows = [("NumDeficonfiles", str(len(names) - 1))]
    rows += [("Deficonfiles%d" % n, file) for n, file in enumerate(names[1:], 1)]
    rows += quality_rows(make_quality_sets(args.host, args.models, models, names + quality_files,
                                           quality_sets, args.out))
    write_ini(os.path.join(args.out, BUNDLE), [(REGION, rows)])


if __name__ == "__main__":
    main()
