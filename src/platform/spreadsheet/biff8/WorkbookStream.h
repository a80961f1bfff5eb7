#pragma once

#include "WorkbookData.h"

#include <string>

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
// so that it is kept in regular sectors.
std::string workbookStream(const WorkbookData& book);

} // namespace quarnel::spreadsheet::biff8
