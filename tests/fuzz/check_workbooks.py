"""Reads the workbooks the excelExport fuzz target kept (QUARNEL_FUZZ_OUTPUTS)
with xlrd and compares every cell with the texts the target wrote into it.

    /usr/bin/python3 check_workbooks.py FOLDER

Each NAME.xls has a NAME.json: {"sheet": "Tabelle1", "rows": [[text, ...], ...]},
where "" stands for a blank cell. Prints every difference and exits 1 when
there is one.
"""

import glob
import json
import os
import sys

import xlrd


def cell_text(sheet, row, column):
    if row >= sheet.nrows or column >= sheet.row_len(row):
        return ""
    cell = sheet.cell(row, column)
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ""
    if cell.ctype != xlrd.XL_CELL_TEXT:
        return "<Zelle vom Typ %d: %r>" % (cell.ctype, cell.value)
    return cell.value


def check(xls, expected):
    problems = []
    try:
        book = xlrd.open_workbook(xls)
    except Exception as error:  # any reader failure is a finding
        return ["%s: nicht lesbar: %s" % (xls, error)]
    if book.nsheets != 1 or book.sheet_by_index(0).name != expected["sheet"]:
        problems.append("%s: Blätter %s" % (xls, book.sheet_names()))
        return problems
    sheet = book.sheet_by_index(0)
    rows = expected["rows"]
    width = max([len(r) for r in rows] + [sheet.ncols])
    for r in range(max(len(rows), sheet.nrows)):
        for c in range(width):
            want = rows[r][c] if r < len(rows) and c < len(rows[r]) else ""
            got = cell_text(sheet, r, c)
            if got != want:
                problems.append("%s: Zeile %d Spalte %d: %r statt %r" % (xls, r + 1, c + 1, got, want))
    return problems


def main():
    folder = sys.argv[1]
    problems = []
    books = sorted(glob.glob(os.path.join(folder, "*.xls")))
    for xls in books:
        with open(xls[:-4] + ".json", encoding="utf-8") as f:
            problems += check(xls, json.load(f))
    for p in problems:
        print(p)
    print("%d Arbeitsmappen geprüft, %d Abweichungen" % (len(books), len(problems)))
    sys.exit(1 if problems or not books else 0)


if __name__ == "__main__":
    main()
