#pragma once

#include "runtime/ScratchFile.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarnel::spreadsheet::biff8 {

// The rows of a worksheet. A workbook keeps only a few thousand rows in
// memory, however many it has: the rest wait in a scratch file shared by its
// sheets, from which they are read back to be looked at, changed or saved.
// Rows count from 0.

struct Cell {
    static constexpr std::uint32_t NoText = 0xFFFFFFFF;
    static constexpr std::uint16_t Absent = 0xFFFF;

    std::uint32_t text = NoText;   // index into the shared strings; NoText: blank
    std::uint32_t units = 0;       // the text's width in Arial font units
    std::uint16_t format = Absent; // index into WorkbookData::formats; Absent: no cell

    bool present() const { return format != Absent; }
};

struct Row {
    std::vector<Cell> cells;  // by column, with absent cells in the gaps
    std::uint16_t height = 0; // twips; 0: the default height
};

// A rectangle of cells, both corners included.
struct Area {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    bool operator==(const Area&) const = default;
};

// A change of the cells or the height of the rows of an area: made at once
// in the rows in memory, and in a row of the file when it is next read.
struct RowChange {
    Area area;
    // Whole columns change only the cells that are there; any other area
    // makes each of its cells present to carry the new format.
    bool wholeColumns = false;
    // The new format of each old one (Cell::Absent where no row can hold the
    // old one), and by column of the area the format of a cell that was not
    // there.
    std::vector<std::uint16_t> formats;
    std::vector<std::uint16_t> blankFormats;
    // A change of the rows' height instead (twips).
    bool setsHeight = false;
    std::uint16_t height = 0;

    // Row r as the change leaves it; `map` gives the new format of an old one.
    template <class Map> void apply(Row& row, int r, Map&& map) const;
    void apply(Row& row, int r) const {
        apply(row, r, [this](std::uint16_t old) { return formats[old]; });
    }
};

// The scratch file of a workbook's rows, and how many rows its sheets hold
// in memory.
class RowFile {
public:
    // Rows the sheets of a workbook hold in memory together: at 256 cells a
    // row, 12 MiB.
    static constexpr std::size_t RowsInMemory = 4096;

    std::uint64_t append(std::string_view bytes);
    std::size_t read(std::uint64_t offset, char* into, std::size_t size);
    std::uint64_t size() const { return written_ + pending_.size(); }

    std::size_t resident = 0; // rows in memory, over all sheets

private:
    std::unique_ptr<ScratchFile> file_;
    std::string pending_; // appended, not yet in the file
    std::uint64_t written_ = 0;
};

class SheetRows {
public:
    explicit SheetRows(RowFile& file) : file_(&file) {}

    // Row r to look at, or null when the sheet has none there. Valid until
    // the next call on the sheet's rows.
    const Row* find(int r);
    // Row r to change, made when missing. Valid until the next call on the
    // sheet's rows, or of makeRoom.
    Row& touch(int r);
    // Every row from first to last that the sheet has, in order; fn(r, row).
    void forEach(int first, int last, const std::function<void(int, const Row&)>& fn);
    // The change made to the rows of its area (made when the area needs
    // them); `map` gives the new format of an old one, `formats` the
    // number of formats the workbook has.
    void change(RowChange change, const std::function<std::uint16_t(std::uint16_t)>& map,
                std::size_t formats);

    std::size_t resident() const { return window_.size() + strays_.size(); }
    // Writes rows to the file, the oldest first, until `keep` stay in memory.
    void spool(std::size_t keep);

private:
    // A run of rows one after the other in the file, from the first (its
    // key in extents_) to `last`; rows read from it first take the changes
    // from number `changesBefore` on.
    struct Extent {
        int last;
        std::uint64_t offset;
        std::uint64_t end;
        std::size_t changesBefore;
    };

    void spoolRow(int r, const Row& row);
    Row& growWindow(int r);
    // Reads row r of the file; with `take`, the file's copy no longer counts.
    void readRow(int r, Row& into, bool take);
    // Rows from `from` to `to` of the extent starting at `first`, with the
    // changes made since it was written; fn(r, row, start, end) with the
    // row's place in the file.
    void readExtent(int first, const Extent& extent, int from, int to,
                    const std::function<void(int, Row&, std::uint64_t, std::uint64_t)>& fn);
    void canHold(std::uint16_t format);

    RowFile* file_;
    int base_ = 0;                  // rows below are in the file or among the strays
    std::deque<Row> window_;        // rows base_ on, as many as the sheet has
    std::map<int, Row> strays_;     // rows below base_ read back to be changed
    std::map<int, Extent> extents_; // by first row
    std::vector<RowChange> changes_;
    std::vector<bool> fileFormats_; // the formats rows in the file may hold
    Row looked_;                    // the row find() read from the file
};

template <class Map> void RowChange::apply(Row& row, int r, Map&& map) const {
    if (r < area.firstRow || r > area.lastRow) return;
    if (setsHeight) {
        row.height = height;
        return;
    }
    auto& cells = row.cells;
    if (!wholeColumns && area.lastColumn >= static_cast<int>(cells.size()))
        cells.resize(area.lastColumn + 1);
    int end = std::min(area.lastColumn + 1, static_cast<int>(cells.size()));
    for (int c = area.firstColumn; c < end; ++c) {
        Cell& cell = cells[c];
        if (cell.present())
            cell.format = map(cell.format);
        else if (!wholeColumns)
            cell.format = blankFormats[c - area.firstColumn];
    }
}

} // namespace quarnel::spreadsheet::biff8
