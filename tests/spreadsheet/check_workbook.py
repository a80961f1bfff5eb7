"""Checks a workbook Quarnel wrote against what a test expects of it, with
readers Quarnel did not write: olefile for the compound file, xlrd for the
workbook, FreeType for the text widths.

    /usr/bin/python3 check_workbook.py WORKBOOK.xls EXPECTED.json

EXPECTED.json:
  {"sheets": [{"name": "Tabelle1",
               "rows": [["Index", "Nachname", ...], ...],   every cell's text; "" is blank
               "textColumns": [3, 5, 7],                    columns (from 0) formatted "@"
               "finished": true}],                          font, widths, heights, panes, print area
   "activeSheet": 0,                                        optional
   "sstContinue": true}                                     optional: SST continues in CONTINUE

The SST is also walked by hand, to check that EXTSST points at the start of
every bucket's first string.

Prints every difference and exits 1 when there is one.
"""

import ctypes
import json
import struct
import sys

import olefile
import xlrd

FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
# A column is wide enough when the text fits between the cell's margins (two
# pixels each side) and the grid line, and not much wider when less than one
# more character's room is left over.
MARGINS = 5
SLACK = 8

problems = []


def problem(text):
    problems.append(text)


class Measure:
    """Text widths in pixels at 96 dpi, unhinted, with FreeType."""

    def __init__(self):
        self.ft = ctypes.CDLL("libfreetype.so.6")
        self.lib = ctypes.c_void_p()
        assert self.ft.FT_Init_FreeType(ctypes.byref(self.lib)) == 0
        self.face = ctypes.c_void_p()
        assert self.ft.FT_New_Face(self.lib, FONT.encode(), 0, ctypes.byref(self.face)) == 0
        self.cache = {}

    def advance(self, points, code):
        key = (points, code)
        if key not in self.cache:
            self.ft.FT_Set_Char_Size(self.face, 0, int(points * 64), 96, 96)
            glyph = self.ft.FT_Get_Char_Index(self.face, ctypes.c_ulong(code))
            if glyph == 0:
                # Arial lacks it: a fallback font sets it, about one em wide.
                self.cache[key] = points * 96 / 72
            else:
                adv = ctypes.c_long()
                no_hinting = 2
                self.ft.FT_Get_Advance(self.face, glyph, no_hinting, ctypes.byref(adv))
                self.cache[key] = adv.value / 65536.0
        return self.cache[key]

    def text(self, points, s):
        return sum(self.advance(points, ord(ch)) for ch in s)


def check_container(path):
    if not olefile.isOleFile(path):
        problem("keine Verbunddatei")
        return None
    ole = olefile.OleFileIO(path)
    streams = ole.listdir()
    if streams != [["Workbook"]]:
        problem("Datenströme %r statt [['Workbook']]" % streams)
    data = ole.openstream("Workbook").read()
    ole.close()
    return data


def records(stream):
    """(type, payload, stream position of the record) of every record."""
    pos = 0
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        if rtype == 0 and length == 0:
            return  # the padding after the last EOF
        yield rtype, stream[pos + 4:pos + 4 + length], pos
        pos += 4 + length


def sst_starts(stream):
    """Where each shared string starts: (stream position, offset in its
    record counted from the record's header), and the EXTSST payload."""
    recs = list(records(stream))
    at = [t for t, _, _ in recs].index(0x00FC)
    parts = [recs[at]]
    k = at + 1
    while recs[k][0] == 0x003C:
        parts.append(recs[k])
        k += 1
    extsst = recs[k][1] if recs[k][0] == 0x00FF else None
    count = struct.unpack_from("<I", parts[0][1], 4)[0]
    starts = []
    part, off = 0, 8
    for _ in range(count):
        if off >= len(parts[part][1]):
            part, off = part + 1, 0
        starts.append((parts[part][2] + 4 + off, off + 4))
        chars, flags = struct.unpack_from("<HB", parts[part][1], off)
        off += 3
        while True:
            width = 2 if flags & 1 else 1
            take = min(chars, (len(parts[part][1]) - off) // width)
            chars -= take
            off += take * width
            if chars == 0:
                break
            part, off = part + 1, 0
            flags = parts[part][1][0]
            off = 1
    return starts, extsst, len(parts) - 1


def check_shared_strings(stream, want_continue):
    starts, extsst, continues = sst_starts(stream)
    if want_continue and continues == 0:
        problem("auf SST folgt kein CONTINUE")
    if extsst is None:
        problem("kein EXTSST nach der SST")
        return
    per_bucket = struct.unpack_from("<H", extsst, 0)[0]
    buckets = [struct.unpack_from("<IH", extsst, 2 + 8 * i) for i in range((len(extsst) - 2) // 8)]
    want = starts[::per_bucket] if per_bucket else []
    if len(buckets) != len(want):
        problem("EXTSST hat %d Einträge statt %d" % (len(buckets), len(want)))
    for i, (got, start) in enumerate(zip(buckets, want)):
        if got != start:
            problem("EXTSST-Eintrag %d: %r statt %r" % (i, got, start))
            break


def cell_text(sheet, r, c):
    cell = sheet.cell(r, c)
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ""
    if cell.ctype != xlrd.XL_CELL_TEXT:
        problem("%s!%s: Typ %d statt Text" % (sheet.name, xlrd.cellname(r, c), cell.ctype))
    return cell.value


def check_cells(sheet, rows):
    height = len(rows)
    width = max((len(r) for r in rows), default=0)
    if (sheet.nrows, sheet.ncols) != (height, width):
        problem("%s: %dx%d Zellen statt %dx%d"
                % (sheet.name, sheet.nrows, sheet.ncols, height, width))
        return
    for r, row in enumerate(rows):
        for c in range(width):
            want = row[c] if c < len(row) else ""
            got = cell_text(sheet, r, c)
            if got != want:
                problem("%s!%s: %r statt %r" % (sheet.name, xlrd.cellname(r, c), got[:80], want[:80]))


def format_of(book, xf_index):
    return book.format_map[book.xf_list[xf_index].format_key].format_str


def font_of(book, xf_index):
    font = book.font_list[book.xf_list[xf_index].font_index]
    return font.name, font.height


def check_text_columns(book, sheet, rows, text_columns):
    for c in range(sheet.ncols):
        want = "@" if c in text_columns else "General"
        info = sheet.colinfo_map.get(c)
        column = format_of(book, info.xf_index) if info else "General"
        if column != want:
            problem("%s: Spalte %s hat das Format %r statt %r"
                    % (sheet.name, xlrd.colname(c), column, want))
        for r in range(sheet.nrows):
            got = format_of(book, sheet.cell_xf_index(r, c))
            if got != want:
                problem("%s!%s: Format %r statt %r" % (sheet.name, xlrd.cellname(r, c), got, want))


def check_font(book, sheet, want):
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            got = font_of(book, sheet.cell_xf_index(r, c))
            if got != want:
                problem("%s!%s: Schrift %r statt %r" % (sheet.name, xlrd.cellname(r, c), got, want))


def check_widths(book, sheet, rows, measure):
    digit = round(measure.advance(book.font_list[0].height / 20, ord("0")))
    for c in range(sheet.ncols):
        info = sheet.colinfo_map.get(c)
        if info is None:
            problem("%s: Spalte %s hat keine Breite" % (sheet.name, xlrd.colname(c)))
            continue
        pixels = info.width / 256 * digit
        text = max(measure.text(8, row[c]) for row in rows if c < len(row))
        if pixels < text + MARGINS or pixels > text + MARGINS + SLACK:
            problem("%s: Spalte %s ist %.1f Pixel breit für %.1f Pixel Text"
                    % (sheet.name, xlrd.colname(c), pixels, text))


def check_rows(sheet):
    for r in range(sheet.nrows):
        info = sheet.rowinfo_map.get(r)
        if info is None or info.height != 240 or not info.height_mismatch:
            got = (info.height, info.height_mismatch) if info else None
            problem("%s: Zeile %d hat die Höhe %r statt 240 (eigene)" % (sheet.name, r + 1, got))


def check_panes(sheet, frozen):
    got = (sheet.panes_are_frozen, sheet.horz_split_pos, sheet.vert_split_pos,
           sheet.horz_split_first_visible, sheet.vert_split_first_visible)
    want = (1, 1, 1, 1, 1) if frozen else (0, 0, 0, 0, 0)
    if got != want:
        problem("%s: Fensterteilung %r statt %r" % (sheet.name, got, want))


def print_areas(book, index):
    found = []
    for name in book.name_obj_list:
        if name.builtin and name.name == "Print_Area" and name.scope == index:
            found.append(name)
    return found


def check_print_area(book, index, sheet, finished):
    names = print_areas(book, index)
    if not finished:
        if names:
            problem("%s: hat einen Druckbereich" % sheet.name)
        return
    if len(names) != 1:
        problem("%s: %d Druckbereiche statt einem" % (sheet.name, len(names)))
        return
    target, rlo, rhi, clo, chi = names[0].area2d(clipped=False)
    got = (target.name, rlo, rhi, clo, chi)
    want = (sheet.name, 0, sheet.nrows, 0, sheet.ncols)
    if got != want:
        problem("%s: Druckbereich %r statt %r" % (sheet.name, got, want))


def main():
    path, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    stream = check_container(path)
    if stream is None:
        return report()
    check_shared_strings(stream, expected.get("sstContinue"))
    book = xlrd.open_workbook(path, formatting_info=True)
    names = [s["name"] for s in expected["sheets"]]
    if book.sheet_names() != names:
        problem("Blätter %r statt %r" % (book.sheet_names(), names))
        return report()
    measure = None
    for index, want in enumerate(expected["sheets"]):
        sheet = book.sheet_by_index(index)
        rows = want["rows"]
        check_cells(sheet, rows)
        if problems:
            continue
        check_text_columns(book, sheet, rows, set(want.get("textColumns", [])))
        finished = want.get("finished", True)
        check_panes(sheet, finished)
        check_print_area(book, index, sheet, finished)
        if finished and sheet.nrows:
            measure = measure or Measure()
            check_font(book, sheet, ("Arial", 160))
            check_rows(sheet)
            check_widths(book, sheet, rows, measure)
    if "activeSheet" in expected:
        active = [i for i in range(book.nsheets) if book.sheet_by_index(i).sheet_selected]
        if active != [expected["activeSheet"]]:
            problem("aktive Blätter %r statt [%d]" % (active, expected["activeSheet"]))
    return report()


def report():
    for p in problems[:40]:
        print(p)
    if len(problems) > 40:
        print("... und %d weitere" % (len(problems) - 40))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
