#!/usr/bin/env python3
"""Exports each real GEDCOM file of a folder with all ten boxes and checks
the records against the file itself, read here with a small reader of its own:

- no Notiz or Quelle holds a pointer to a note or source record of the file
  that has a text;
- each individual keeps the surname and given name of its first NAME line
  that gives one;
- every FAMS of an individual is in its Family column, in file order;
- a cited source's page follows its title;
- every line has the same number of # (one after each of the 14 fields).

Usage: check_real_files.py GED_EXPORT FOLDER. Exits 77 (skipped) when the
folder is missing.
"""
import os
import re
import subprocess
import sys
import tempfile

LINE = re.compile(r"^\s*(\d+)\s+(?:(@[^@]+@)\s+)?(\S+)(?: (.*))?$")


def parse(path):
    with open(path, encoding="utf-8-sig", errors="replace", newline="") as f:
        text = f.read()
    for raw in re.split(r"\r\n|\r|\n", text):
        m = LINE.match(raw)
        if m:
            yield int(m.group(1)), m.group(2), m.group(3).upper(), m.group(4) or ""


def records(path):
    """Level-0 records as (xref, tag, value, [lines below])."""
    out = []
    for level, xref, tag, value in parse(path):
        if level == 0:
            out.append((xref, tag, value, []))
        elif out:
            out[-1][3].append((level, tag, value))
    return out


def has_text(tag, value, lines):
    if tag in ("NOTE", "SNOTE"):
        return bool(value.strip()) or any(t in ("CONC", "CONT") and v.strip() for _, t, v in lines)
    return bool(value.strip()) or any(
        lvl == 1 and t in ("TITL", "ABBR", "TEXT") and v.strip() for lvl, t, v in lines)


def first_name(lines):
    """Surname and given name of the first NAME line with slashes that gives
    a name, or None when an earlier NAME without slashes counts."""
    for lvl, tag, value in lines:
        if lvl != 1 or tag != "NAME":
            continue
        if "/" not in value:
            if value.strip():
                return None
            continue
        before, _, rest = value.partition("/")
        surname, slash, after = rest.partition("/")
        given = before.strip() or (after.strip() if slash else "")
        if given or surname.strip():
            return surname.strip(), given
    return None


def check(ged_export, path, tmp):
    out = os.path.join(tmp, "out.txt")
    if os.path.exists(out):
        os.unlink(out)
    run = subprocess.run([ged_export, "--yes", "--fields", "1,2,3,4,5,6,7,8,9,10", "--output", out,
                          path], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"exit {run.returncode}: {run.stderr.strip()}"]
    with open(out, encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")[1:-1]
    recs = records(path)
    texts = {xref for xref, tag, value, below in recs
             if xref and tag in ("NOTE", "SNOTE", "SOUR") and has_text(tag, value, below)}
    people = [r for r in recs if r[0] and r[1] == "INDI"]
    faults = []
    if len(lines) != len(people):
        return [f"{len(lines)} lines for {len(people)} individuals"]
    for (xref, _, _, below), line in zip(people, lines):
        cols = line.split("#")
        if len(cols) != 15 or cols[-1] != "":
            faults.append(f"{xref}: {line.count('#')} # in {line!r}")
            continue
        surname, given, family, note, source = cols[1], cols[2], cols[11], cols[12], cols[13]
        for field, name in ((note, "Notiz"), (source, "Quelle")):
            for pointer in re.findall(r"@[^@ ]+@", field):
                if pointer in texts:
                    faults.append(f"{xref}: {name} holds {pointer}")
        name = first_name(below)
        if name and (surname, given) != name:
            faults.append(f"{xref}: name {surname!r}, {given!r} instead of {name!r}")
        fams = []
        for lvl, tag, value in below:
            fam = value.strip().strip("@")
            if lvl == 1 and tag == "FAMS" and fam not in ("VOID", "") and fam not in fams:
                fams.append(fam)
        if family.split("; ") != fams and not (family == "" and not fams):
            faults.append(f"{xref}: Family {family!r} instead of {fams!r}")
        citing = None
        for lvl, tag, value in below:
            if lvl == 1:
                citing = value.strip() if tag == "SOUR" and value.strip() in texts else None
            elif lvl == 2 and tag == "PAGE" and citing and value.strip():
                if ", " + value.strip().replace("#", "\uff03") not in source:
                    faults.append(f"{xref}: page {value.strip()!r} missing from {source!r}")
    return faults


def main():
    ged_export, folder = sys.argv[1], sys.argv[2]
    if not os.path.isdir(folder):
        print(f"no folder {folder}: skipped")
        return 77
    files = sorted(f for f in os.listdir(folder) if f.endswith(".ged"))
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for name in files:
            faults = check(ged_export, os.path.join(folder, name), tmp)
            print(f"{name}: {'ok' if not faults else len(faults)}")
            for fault in faults:
                print("  " + fault)
            failed = failed or bool(faults)
    print(f"{len(files)} files checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
