#!/usr/bin/python3
"""Reads what Quarnel wrote with readers Quarnel did not write, and prints it
as JSON (one line, ensure_ascii off) for the tests to compare.

  read_sheets.py xlsx FILE          openpyxl: every sheet, its rows (every cell
                                    as text, "" for blank), the finish
  read_sheets.py csv FILE SEP       Python's csv module (utf-8-sig): the rows,
                                    whether the file starts with a byte-order
                                    mark and every row ends in CR LF
  read_sheets.py libreoffice DIR FILE...
                                    LibreOffice headless, two calls for all the
                                    files: each .xlsx converted to CSV (every
                                    sheet), each .csv (";", UTF-8) imported and
                                    saved as .xlsx; prints per file the rows
                                    and, for .csv, the cells taken for formulas
"""
import csv
import datetime
import glob
import io
import json
import os
import subprocess
import sys


def text(value):
    if value is None:
        return ""
    # A full date that an import took for a date, as the text it came from.
    if isinstance(value, datetime.datetime) and value.time() == datetime.time(0):
        return value.date().isoformat()
    return str(value)


def cell_text(value):
    # Characters that XML cannot carry (CR) stand in the file as _x000D_,
    # the escape of Office Open XML that Excel decodes; openpyxl leaves it.
    from openpyxl.utils.escape import unescape
    return unescape(value) if isinstance(value, str) else text(value)


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        rows = [[cell_text(c.value) for c in row] for row in ws.iter_rows()]
        cells = [c for row in ws.iter_rows() for c in row if c.value is not None]
        header = next(ws.iter_rows(max_row=1))
        sheets.append({
            "name": ws.title,
            "rows": rows,
            "types": sorted({c.data_type for c in cells}),
            "fonts": sorted({"%s %g" % (c.font.name, c.font.sz) for c in cells}),
            "textColumns": [c.column - 1 for c in header if c.number_format == "@"],
            "rowHeights": sorted({ws.row_dimensions[r].height or 0
                                  for r in range(1, ws.max_row + 1)}),
            "widths": [round(ws.column_dimensions[c.column_letter].width or 0, 2)
                       for c in header],
            "freeze": ws.freeze_panes,
            "printArea": ws.print_area,
        })
    return {"sheets": sheets, "active": book.active.title}


def read_csv(path, separator):
    with open(path, "rb") as f:
        raw = f.read()
    records = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline=""),
                              delimiter=separator))
    # Outside quotes every row ends in CR LF: the bytes with quoted fields
    # taken out hold no lone LF or CR.
    outside = "".join(raw.decode("utf-8-sig").split('"')[0::2])
    return {"bom": raw.startswith(b"\xef\xbb\xbf"), "rows": records,
            "crlf": outside.endswith("\r\n") and outside.count("\n") == outside.count("\r\n")
            and outside.count("\r") == outside.count("\r\n")}


def soffice(profile, args, outdir):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                    "--norestore"] + args + ["--outdir", outdir],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600)


def libreoffice(workdir, files):
    import openpyxl
    profile = os.path.join(workdir, "lo-profile")
    out = os.path.join(workdir, "lo-out")
    os.makedirs(out, exist_ok=True)
    books = [f for f in files if f.endswith((".xlsx", ".xls"))]
    texts = [f for f in files if f.endswith(".csv")]
    result = {}
    if books:
        # 44 ",", 34 '"', 76 UTF-8, -1: every sheet to a file of its own.
        soffice(profile, ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,"
                          "true,false,false,false,-1"] + books, out)
        for book in books:
            stem = os.path.splitext(os.path.basename(book))[0]
            sheets = []
            for name in sorted(glob.glob(os.path.join(out, stem + "-*.csv")),
                               key=lambda n: int(n.rsplit("Tabelle", 1)[-1][:-4])
                               if "Tabelle" in n else 0):
                with open(name, encoding="utf-8", newline="") as f:
                    sheets.append({"name": name[len(os.path.join(out, stem)) + 1:-4],
                                   "rows": list(csv.reader(f))})
            result[os.path.basename(book)] = sheets
    if texts:
        # The separator and the character set, as the import dialog offers
        # them for this file; formulas are evaluated as by default.
        soffice(profile, ["--infilter=CSV:59,34,76,1", "--convert-to", "xlsx"] + texts, out)
        for name in texts:
            stem = os.path.splitext(os.path.basename(name))[0]
            ws = openpyxl.load_workbook(os.path.join(out, stem + ".xlsx")).active
            result[os.path.basename(name)] = {
                "rows": [[text(c.value) for c in row] for row in ws.iter_rows()],
                "formulas": [c.coordinate for row in ws.iter_rows() for c in row
                             if c.data_type == "f"]}
    return result


def main():
    mode = sys.argv[1]
    if mode == "xlsx":
        data = read_xlsx(sys.argv[2])
    elif mode == "csv":
        data = read_csv(sys.argv[2], sys.argv[3])
    else:
        data = libreoffice(sys.argv[2], sys.argv[3:])
    print(json.dumps(data, ensure_ascii=False))


if __name__ == "__main__":
    main()
