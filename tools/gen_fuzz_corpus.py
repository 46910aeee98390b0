#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets (fuzz/corpus/<target>/seed-*) from the shipped assets:
the scenes and templates as they are, preference stores holding the keys the menu writes, and the command
lines the README documents (arguments separated by NUL bytes), the ad scripts of tools/ad-scripts; and
fuzz/data.dict, the words of the data
files for the scene and template targets. Files named crash-* beside them are inputs
that once crashed a target; they are kept as regression cases and never touched here.

    tools/gen_fuzz_corpus.py           write the seeds
    tools/gen_fuzz_corpus.py --check   exit 1 when a seed is missing or differs
"""
import json
import os
import sqlite3
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")

# The store's format: the application id "RMPL", schema version 1, one table.
APPLICATION_ID = 0x524D504C
CREATE = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID"
INT, FLOAT, STRING = 0, 1, 2

STORES = {
    "fresh": [],
    "race": [("RaceType", STRING, "Circuit"), ("Laps", INT, 3), ("Opponents", INT, 7),
             ("AiDifficulty", STRING, "Medium"), ("PlayerVehicle", STRING, "RaceCar"),
             ("PlayerName", STRING, "Ada"), ("Currency", INT, 1250), ("TotalCurrency", INT, 4000),
             ("levelLocking", INT, 1), ("FIRSTPOS_COUNT", INT, 2), ("BestTimeSunsetOval", STRING, "00:41:27"),
             ("BestTimeFloatSunsetOval", FLOAT, 41.27)],
    "ramp": [("_mode", STRING, "mode_2"), ("mode_2_level", INT, 3), ("mode_2_level_unlock", INT, 2),
             ("mode_1_level", INT, 0), ("PlayerVehicle", STRING, "RampsterSport"), ("MasterVolume", FLOAT, 0.5),
             ("SOUND_ON", INT, 1), ("MobileControlType", STRING, "Touch"), ("AUTO_MODE", INT, 1)],
}

COMMAND_LINES = [
    ["--headless", "--scene", "Demo", "--seconds", "5", "--data-dir", "/tmp/rl"],
    ["--headless", "--scene", "SunsetOval", "--race", "Circuit", "--laps", "3", "--opponents", "7",
     "--difficulty", "Medium", "--autoplay", "--seed", "1"],
    ["--headless", "--scene", "MegaRamp", "--autoplay", "--seconds", "90", "--data-dir", "/tmp/rl"],
    ["--headless", "--scene", "3", "--frames", "600", "--seed", "7"],
    ["--screenshot", "shot.png", "--at", "1.5", "--scene", "CanyonLoop", "--platform", "android"],
    ["--list-scenes"], ["--list-components"], ["--dump-scene", "Demo"], ["--help"], ["--stats"],
    ["prefs", "list"], ["prefs", "get", "Laps"], ["prefs", "set", "_mode", "mode_2", "--string", "--data-dir", "/tmp/rl"],
    ["prefs", "set", "Laps", "4", "--int"], ["prefs", "set", "MasterVolume", "0.25", "--float"],
    ["prefs", "delete", "Laps"], ["prefs", "delete-all"],
]


# Fuzzing mutates whole inputs, so seeds stay small: a big scene contributes its first objects (with the
# manager objects that come first in every track) up to this size.
MAX_SEED = 32768


def scene_head(data):
    scene = json.loads(data)
    objects = scene["objects"]
    n = len(objects)
    while n > 1:
        text = json.dumps({"objects": objects[:n]}, indent=1).encode()
        if len(text) <= MAX_SEED:
            return text
        n = n * 2 // 3
    return json.dumps({"objects": objects[:1]}, indent=1).encode()


def store_bytes(rows):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "prefs.db")
        db = sqlite3.connect(path)
        db.execute("PRAGMA journal_mode = WAL")
        db.execute(f"PRAGMA application_id = {APPLICATION_ID}")
        db.execute("PRAGMA user_version = 1")
        db.execute(CREATE)
        db.executemany("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?)", rows)
        db.commit()
        db.close()  # folds the WAL into the file, as the game's store does when it closes
        with open(path, "rb") as f:
            return f.read()


def seeds():
    out = {}
    for name in sorted(os.listdir(os.path.join(ROOT, "assets", "scenes"))):
        if name.endswith(".json") and name != "build.json":
            with open(os.path.join(ROOT, "assets", "scenes", name), "rb") as f:
                data = f.read()
            if len(data) > MAX_SEED:
                data = scene_head(data)
            out[("scene_loader", "seed-" + name)] = data
    tdir = os.path.join(ROOT, "assets", "templates")
    for base, _, files in sorted(os.walk(tdir)):
        for name in sorted(files):
            if name.endswith(".json"):
                rel = os.path.relpath(os.path.join(base, name), tdir).replace(os.sep, "_")
                with open(os.path.join(base, name), "rb") as f:
                    out[("template_loader", "seed-" + rel)] = f.read()
    for name, rows in STORES.items():
        out[("prefs_file", "seed-" + name + ".db")] = store_bytes(rows)
    for i, args in enumerate(COMMAND_LINES):
        out[("command_line", f"seed-{i:02d}")] = b"\0".join(a.encode() for a in args)
    sdir = os.path.join(ROOT, "tools", "ad-scripts")
    for name in sorted(os.listdir(sdir)):
        if name.endswith(".json"):
            with open(os.path.join(sdir, name), "rb") as f:
                out[("ad_script", "seed-" + name)] = f.read()
    return out


def data_dictionary():
    """libFuzzer dictionary for the data targets: every key and every component type name the shipped
    scenes and templates use, so that mutations reach the fields of real components."""
    words = set()

    def walk(v):
        if isinstance(v, dict):
            for k, x in v.items():
                words.add(k)
                if k in ("type", "template", "layer", "tag") and isinstance(x, str):
                    words.add(x)
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)

    for base, _, files in os.walk(os.path.join(ROOT, "assets")):
        for name in files:
            if name.endswith(".json"):
                with open(os.path.join(base, name)) as f:
                    walk(json.load(f))
    lines = ["# Made by tools/gen_fuzz_corpus.py from the shipped assets."]
    for w in sorted(words):
        lines.append(json.dumps(json.dumps(w)))
    for w in ("1e400", "-1e400", "3.5e38", "4294967296", "18446744073709551615", "-2147483649", "[[[[", "{}", "null"):
        lines.append(json.dumps(w))
    return ("\n".join(lines) + "\n").encode()


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    items = dict(seeds())
    items[("", "data.dict")] = data_dictionary()
    for (target, name), data in items.items():
        path = os.path.join(CORPUS, target, name) if target else os.path.join(ROOT, "fuzz", name)
        if check:
            # Store files carry the SQLite library's version in their header; compare only that they exist.
            if not os.path.exists(path) or (not name.endswith(".db") and open(path, "rb").read() != data):
                print(f"{path}: missing or different", file=sys.stderr)
                bad += 1
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
