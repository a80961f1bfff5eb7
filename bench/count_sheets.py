#!/usr/bin/python3
"""count_sheets.py BOOK.xlsx N: the workbook of N generated individuals, read
by openpyxl in read-only mode. Every sheet starts with the header, the sheets
are Tabelle1, Tabelle2, …, a full sheet holds 1,048,575 individuals, the rows
together are N, and each row's index is the next individual's (I1, I2, …)."""
import sys

import openpyxl

PER_SHEET = 1048575


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    book = openpyxl.load_workbook(path, read_only=True)
    expected = -(-count // PER_SHEET)
    names = book.sheetnames
    if names != ["Tabelle%d" % (i + 1) for i in range(expected)]:
        sys.exit("Blätter: %s" % names)
    number = 0
    for ws in book.worksheets:
        rows = ws.iter_rows(values_only=True)
        header = next(rows)
        if header[0] != "Index" or header[1] != "Nachname":
            sys.exit("%s: Kopfzeile %s" % (ws.title, header))
        on_sheet = 0
        for row in rows:
            number += 1
            on_sheet += 1
            if row[0] != "I%d" % number:
                sys.exit("%s: Zeile %d hat %s statt I%d" % (ws.title, on_sheet + 1, row[0], number))
        if ws.title != names[-1] and on_sheet != PER_SHEET:
            sys.exit("%s: %d Personen statt %d" % (ws.title, on_sheet, PER_SHEET))
    if number != count:
        sys.exit("%d Personen statt %d" % (number, count))
    print("%d Blätter (%s), %d Personen gezählt, jede an ihrer Stelle"
          % (len(names), ", ".join(names), number))


if __name__ == "__main__":
    main()
