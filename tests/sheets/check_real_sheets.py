#!/usr/bin/python3
"""check_real_sheets.py GED-EXPORT FOLDER: every real GEDCOM file of FOLDER
exported with all ten boxes as text, .xlsx and CSV; every cell of the
workbook (openpyxl) and of the CSV file (Python's csv module) is the field of
the text file (its ＃ back to #; in CSV a value a spreadsheet would take for a
formula after its apostrophe). Exit 77 when the folder is not there."""
import csv
import glob
import io
import os
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils.escape import unescape


def export(program, fmt, ged, out):
    subprocess.run([program, "--yes", "--fields", "1,2,3,4,5,6,7,8,9,10", "--format", fmt,
                    "--output", out, ged], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def guarded(value):
    return "'" + value if value[:1] and value[0] in "=+-@\t\r" else value


def main():
    program, folder = sys.argv[1], sys.argv[2]
    files = sorted(glob.glob(os.path.join(folder, "*.ged")))
    if not files:
        sys.exit(77)
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for ged in files:
            name = os.path.basename(ged)
            paths = {fmt: os.path.join(work, "out." + fmt) for fmt in ("txt", "xlsx", "csv")}
            for fmt, out in paths.items():
                export(program, fmt, ged, out)
            with open(paths["txt"], encoding="utf-8", newline="") as f:
                text = [line.split("#")[:-1] for line in f.read().split("\r\n")[1:-1]]
            text = [[v.replace("＃", "#") for v in row] for row in text]
            book = openpyxl.load_workbook(paths["xlsx"])
            sheet = [[unescape(c.value) if isinstance(c.value, str) else "" for c in row]
                     for ws in book for row in ws.iter_rows()][1:]
            with open(paths["csv"], encoding="utf-8-sig", newline="") as f:
                rows = list(csv.reader(io.StringIO(f.read()), delimiter=";"))[1:]
            for fmt, got, want in (("xlsx", sheet, text),
                                   ("csv", rows, [[guarded(v) for v in r] for r in text])):
                if got != want:
                    failed = True
                    bad = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), None)
                    print(f"{name} {fmt}: {len(got)} Zeilen statt {len(want)}; erste Abweichung "
                          f"in Zeile {bad}: {got[bad] if bad is not None else ''}")
            print(f"{name}: {len(text)} Personen", flush=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
