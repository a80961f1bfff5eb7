#!/usr/bin/env python3
"""Exports each real GEDCOM file of a folder with all twelve boxes and checks
the records against the file itself, read here with a small reader of its own:

- no Notiz or Quelle holds a pointer to a note or source record of the file
  that has a text;
- each individual keeps the surname and given name of its first NAME line
  that gives one;
- every FAMS of an individual is in its Family column, in file order;
- a cited source's page follows its title;
- every line has the same number of # (one after each of the 17 fields);
- every FAMC of an individual is in its Eltern column, in file order, and
  Vater and Mutter are the first HUSB and WIFE of its parents' family (the
  first FAMC whose PEDI is birth or absent, else the first FAMC);
- the families' file has one line per FAM record, in file order, with its
  id, first HUSB and WIFE, every CHIL once, and the place of its first MARR
  (a later one filling what it left empty), a date where a MARR has one;
- every source an individual cites at any level (a pointer to a record with
  a text, or a text of its own with its continuations) is in its Quelle;
- no HTML tag that genealogy programs write is left in Notiz or Quelle;
- every date cell sorts: no month with its year, full date or short year
  is left where a date begins (other calendars and years before Christ
  aside).

It also counts the individuals whose FAMC names a family that does not list
them as CHIL, and the CHIL whose individual has no FAMC to that family.

Usage: check_real_files.py GED_EXPORT FOLDER. Exits 77 (skipped) when the
folder is missing.
"""
import collections
import html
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


IDENTIFIERS = ("REFN", "RIN", "UID", "_UID", "EXID", "AFN")


def continued(value, lines, level):
    """A value with the CONC and CONT lines of the next level that follow it."""
    text = value
    for lvl, tag, v in lines:
        if lvl != level:
            break
        if tag == "CONC":
            text += v
        elif tag == "CONT":
            text += " " + v
    return text


def record_text(tag, value, lines):
    """The text of a note or source record, or "" when it has none."""
    if tag in ("NOTE", "SNOTE"):
        return continued(value, lines, 1).strip()
    own = continued(value, lines, 1).strip()
    firsts = {}
    for i, (lvl, t, v) in enumerate(lines):
        if lvl == 1 and t not in firsts:
            firsts[t] = continued(v, lines[i + 1:], 2).strip()
    for t in ("TITL", "ABBR", "TEXT"):
        if firsts.get(t):
            return firsts[t]
    if own:
        return own
    for i, (lvl, t, v) in enumerate(lines):
        if (lvl == 1 and t not in ("CONC", "CONT") + IDENTIFIERS and v.strip()
                and not re.fullmatch(r"@[^@]+@", v.strip())):
            return continued(v, lines[i + 1:], 2).strip()
    return ""


MARKUP = re.compile(r"</?(?:p|br|div|span|b|i|u|em|strong|font|a)(?:[\s/][^<>]*)?>", re.I)
BREAK = re.compile(r"</?(?:p|br|div)(?:[\s/][^<>]*)?>", re.I)


def as_cell(text):
    """A text as the cell shows it, blanks run together: markup taken out,
    entities decoded, # as the export writes it."""
    text = MARKUP.sub("", BREAK.sub(" ", text))
    text = re.sub(r"&(?:nbsp|amp|lt|gt|quot|apos|#\d+|#[xX][0-9a-fA-F]+);",
                  lambda m: html.unescape(m.group(0)), text)
    return squeezed(text.replace("#", "\uff03"))


def squeezed(text):
    return " ".join(text.replace("\xa0", " ").split())


def citations(below, texts):
    """The text of every citation of an individual, at any level."""
    out = []
    for i, (lvl, tag, value) in enumerate(below):
        if tag != "SOUR":
            continue
        v = value.strip()
        if re.fullmatch(r"@[^@]+@", v):
            if texts.get(v):
                out.append(texts[v])
        elif v:
            out.append(continued(value, below[i + 1:], lvl + 1))
    return out


QUALIFIERS = {"ABT", "CAL", "EST", "BEF", "AFT", "FROM", "TO", "BET", "AND", "INT"}
MONTHS = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}
ERAS = re.compile(r"\b(?:B\.?C\.?(?:E\.?)?|v\. ?Chr\.?)(?:\s|$)", re.I)


def unsorted_date(cell):
    """A word of a date cell where a date begins that is not written year
    first, or None."""
    if ERAS.search(cell) or re.search(r"HEBREW|FRENCH_R|ROMAN|UNKNOWN|@#D", cell):
        return None
    words = cell.split()
    for i, w in enumerate(words):
        if i > 0 and words[i - 1].upper() not in QUALIFIERS | {"JULIAN"}:
            continue
        after = words[i + 1:i + 3] + [None, None]
        year = after[0] and re.fullmatch(r"\d{1,4}", after[0])
        if w.upper() in MONTHS and year:
            return w
        if re.fullmatch(r"\d{1,2}", w) and after[0] and after[0].upper() in MONTHS and \
                after[1] and re.fullmatch(r"\d{1,4}", after[1]):
            return w
        if re.fullmatch(r"\d{1,3}", w) and (after[0] is None or after[0].upper() in QUALIFIERS
                                            or after[0].startswith("(")):
            return w
    return None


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


def target_id(value):
    """The id a pointer names, as the export takes it; None for none."""
    m = re.match(r"[^@]*@([^@]*)@", value)
    fam = (m.group(1) if m else "").strip()
    return None if fam in ("VOID", "") else fam


def distinct(ids):
    out = []
    for i in ids:
        if i is not None and i not in out:
            out.append(i)
    return out


def first(below, tag):
    for lvl, t, v in below:
        if lvl == 1 and t == tag and target_id(v):
            return target_id(v)
    return ""


def parents_family(below):
    """The FAMC whose PEDI is birth or absent, else the first FAMC."""
    links = []  # (family, pedigree)
    current = None
    for lvl, tag, value in below:
        if lvl == 1:
            current = None
            if tag == "FAMC" and target_id(value):
                current = [target_id(value), None]
                links.append(current)
        elif lvl == 2 and tag == "PEDI" and current is not None and current[1] is None:
            current[1] = value.strip().lower()
    for fam, pedigree in links:
        if pedigree in (None, "birth"):
            return fam
    return links[0][0] if links else None


def marriage(below):
    """Whether a MARR has a date, and the place the export takes."""
    dated, place, inside = False, "", False
    for lvl, tag, value in below:
        if lvl == 1:
            inside = tag == "MARR"
        elif lvl == 2 and inside and tag == "DATE" and value.strip():
            dated = True
        elif lvl == 2 and inside and tag == "PLAC" and not place:
            place = value.strip()
            place = place[1:] if place.startswith("@@") else place
    return dated, place.replace("#", "\uff03")


def check_families(families, out, counts):
    with open(out, encoding="utf-8", newline="") as f:
        rows = f.read().split("\r\n")
    faults = []
    if rows[0] != "Index#Mann#Frau#Heiratsdatum#Heiratsort#Scheidungsdatum#Kinder#":
        faults.append(f"families' header {rows[0]!r}")
    rows = rows[1:-1]
    if len(rows) != len(families):
        return faults + [f"{len(rows)} family lines for {len(families)} families"]
    for (xref, _, _, below), row in zip(families, rows):
        cols = row.split("#")
        if len(cols) != 8 or cols[-1] != "":
            faults.append(f"{xref}: {row.count('#')} # in {row!r}")
            continue
        fam, husband, wife, date, place, _, children = cols[:7]
        kids = distinct(target_id(v) for lvl, t, v in below if lvl == 1 and t == "CHIL")
        expected = (xref.strip("@").strip(), first(below, "HUSB"), first(below, "WIFE"),
                    "; ".join(kids))
        if (fam, husband, wife, children) != expected:
            faults.append(f"{xref}: {(fam, husband, wife, children)!r} instead of {expected!r}")
        dated, marr_place = marriage(below)
        if place != marr_place or dated != bool(date):
            faults.append(f"{xref}: marriage {date!r}, {place!r} instead of {marr_place!r}"
                          f"{' with a date' if dated else ''}")
    counts["families"] += len(families)
    counts["children"] += sum(row.split("#")[6].count("; ") + 1 for row in rows
                              if row.split("#")[6])
    return faults


def check(ged_export, path, tmp, counts):
    out = os.path.join(tmp, "out.txt")
    families_out = os.path.join(tmp, "out-Familien.txt")
    for old in (out, families_out):
        if os.path.exists(old):
            os.unlink(old)
    run = subprocess.run([ged_export, "--yes", "--fields", "1,2,3,4,5,6,7,8,9,10,11,12",
                          "--output", out, path], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"exit {run.returncode}: {run.stderr.strip()}"]
    with open(out, encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")[1:-1]
    recs = records(path)
    families = [r for r in recs if r[0] and r[1] == "FAM"]
    spouses = {}
    listed = {}  # family -> its children
    for xref, _, _, below in families:
        fam = xref.strip("@").strip()
        spouses.setdefault(fam, (first(below, "HUSB"), first(below, "WIFE")))
        listed.setdefault(fam, set()).update(
            target_id(v) for lvl, t, v in below if lvl == 1 and t == "CHIL")
    texts = {xref: record_text(tag, value, below) for xref, tag, value, below in recs
             if xref and tag in ("NOTE", "SNOTE", "SOUR")}
    texts = {xref: text for xref, text in texts.items() if text}
    people = [r for r in recs if r[0] and r[1] == "INDI"]
    faults = []
    if len(lines) != len(people):
        return [f"{len(lines)} lines for {len(people)} individuals"]
    for (xref, _, _, below), line in zip(people, lines):
        cols = line.split("#")
        if len(cols) != 18 or cols[-1] != "":
            faults.append(f"{xref}: {line.count('#')} # in {line!r}")
            continue
        surname, given, family, note, source = cols[1], cols[2], cols[11], cols[12], cols[13]
        eltern, vater, mutter = cols[14], cols[15], cols[16]
        links = distinct(target_id(v) for lvl, t, v in below if lvl == 1 and t == "FAMC")
        if eltern != "; ".join(links):
            faults.append(f"{xref}: Eltern {eltern!r} instead of {links!r}")
        parents = spouses.get(parents_family(below), ("", ""))
        if (vater, mutter) != parents:
            faults.append(f"{xref}: Vater, Mutter {(vater, mutter)!r} instead of {parents!r}")
        me = xref.strip("@").strip()
        counts["persons with FAMC"] += bool(links)
        counts["FAMC"] += len(links)
        counts["FAMC without CHIL"] += sum(1 for f in links if f in listed and me not in listed[f])
        counts["FAMC to no family"] += sum(1 for f in links if f not in listed)
        counts["persons with parents"] += bool(vater or mutter)
        for field, name in ((note, "Notiz"), (source, "Quelle")):
            for pointer in re.findall(r"@[^@ ]+@", field):
                if pointer in texts:
                    faults.append(f"{xref}: {name} holds {pointer}")
            if m := MARKUP.search(field):
                faults.append(f"{xref}: {name} holds the tag {m.group(0)!r}")
        for cited in citations(below, texts):
            if as_cell(cited) not in squeezed(source):
                faults.append(f"{xref}: citation {cited[:60]!r} missing from Quelle {source[:80]!r}")
        for column, name in ((3, "GebDatum"), (5, "TaufDatum"), (7, "TodDatum")):
            if word := unsorted_date(cols[column]):
                faults.append(f"{xref}: {name} {cols[column]!r} does not sort at {word!r}")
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
    links_of = {}
    for xref, _, _, below in people:
        me = xref.strip("@").strip()
        links_of[me] = {target_id(v) for lvl, t, v in below if lvl == 1 and t == "FAMC"}
    counts["CHIL without FAMC"] += sum(
        1 for fam, kids in listed.items() for kid in kids
        if kid is not None and kid in links_of and fam not in links_of[kid])
    return faults + check_families(families, families_out, counts)


def main():
    ged_export, folder = sys.argv[1], sys.argv[2]
    if not os.path.isdir(folder):
        print(f"no folder {folder}: skipped")
        return 77
    files = sorted(f for f in os.listdir(folder) if f.endswith(".ged"))
    failed = False
    counts = collections.Counter()
    with tempfile.TemporaryDirectory() as tmp:
        for name in files:
            faults = check(ged_export, os.path.join(folder, name), tmp, counts)
            print(f"{name}: {'ok' if not faults else len(faults)}")
            for fault in faults:
                print("  " + fault)
            failed = failed or bool(faults)
    print(f"{len(files)} files checked")
    for key in ("persons with FAMC", "FAMC", "persons with parents", "FAMC without CHIL",
                "FAMC to no family", "CHIL without FAMC", "families", "children"):
        print(f"{key}: {counts[key]}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
