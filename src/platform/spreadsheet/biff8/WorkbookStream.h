#pragma once

#include "RecordStream.h"
#include "WorkbookData.h"

#include <cstdint>
#include <vector>

namespace quarnel::spreadsheet::biff8 {

// The Workbook stream of an Excel 97-2003 file (BIFF8) for a workbook:
//
// globals  BOF, CODEPAGE (UTF-16), WINDOW1, FONT (the default font four times,
//          as index 4 is never used, then the others), FORMAT for the
//          workbook's own number formats, XF (15 style formats, then one cell
//          format per WorkbookData::formats entry), STYLE "Normal",
//          BOUNDSHEET per sheet, for print areas SUPBOOK, EXTERNSHEET and a
//          built-in Print_Area NAME per sheet, SST with CONTINUE, EXTSST, EOF;
// per sheet BOF, DEFAULTROWHEIGHT, DEFCOLWIDTH, COLINFO, DIMENSIONS, ROW and
//          cell records (LABELSST, BLANK) in blocks of 32 rows, WINDOW2, PANE
//          when frozen, SELECTION per pane, EOF.
//
// The stream is padded with zeros to the compound file's mini-stream cutoff,
// so that it is kept in regular sectors. It is written in one pass from its
// first byte to its last, as a file on a stick needs it: the values that
// depend on what follows them (each sheet's offset, the number of text cells,
// each sheet's used area) and the stream's size are found first by laying
// the stream out without writing it, which reads the sheets' rows once more.

// The rows and columns of a sheet that hold something.
struct Used {
    int firstRow = -1;
    int lastRow = -1;
    int firstColumn = MaxColumns;
    int endColumn = 0;

    void add(int r, const Row& row);
    bool operator==(const Used&) const = default;
};

struct StreamLayout {
    std::vector<std::uint64_t> sheetOffsets;
    std::vector<Used> used; // by sheet
    std::uint64_t textCells = 0;
    std::uint64_t size = 0;
    bool operator==(const StreamLayout&) const = default;
};

StreamLayout layOut(WorkbookData& book);
// Writes the stream laid out; `out` ends flushed.
void writeWorkbookStream(RecordStream& out, WorkbookData& book, const StreamLayout& layout);

} // namespace quarnel::spreadsheet::biff8
