"""Checks with olefile that a compound file holds exactly one stream,
"Workbook", with the bytes of a reference file.

    /usr/bin/python3 check_stream.py FILE EXPECTED_STREAM
"""

import sys

import olefile


def main():
    path, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path, "rb") as f:
        expected = f.read()
    if not olefile.isOleFile(path):
        print("keine Verbunddatei")
        return 1
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    if ole.listdir() != [["Workbook"]]:
        print("Datenströme %r" % ole.listdir())
        return 1
    if ole.get_size("Workbook") != len(expected):
        print("Größe %d statt %d" % (ole.get_size("Workbook"), len(expected)))
        return 1
    data = ole.openstream("Workbook").read()
    if data != expected:
        first = next(i for i in range(len(data)) if data[i] != expected[i])
        print("Inhalt weicht ab ab Byte %d" % first)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
