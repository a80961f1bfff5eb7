/*
 * Holds a sheet's rows in three places and moves them between memory and the scratch file: window_
 * from base_ on, strays_ for earlier rows taken back to be changed, extents_ for runs in the file.
 * spool() sends rows out and advances base_; touch() takes a row back and cuts it out of its
 * extent, so that a row below base_ has a single current copy. change() edits the rows in memory
 * directly and logs itself in changes_ for those in the file; readExtent() replays that log on
 * what it reads.
 */
#include "SheetRows.h"

#include "platform/spreadsheet/biff8/RecordStream.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <iterator>

namespace quarnel::spreadsheet::biff8 {

namespace {

// A row in the file: its height and number of cells, then each cell's
// format, text and width, all little-endian.
constexpr std::size_t RowHead = 4;
constexpr std::size_t CellSize = 10;
// Written in pieces this large: a thousand rows.
constexpr std::size_t WriteAt = 256 * 1024;
constexpr std::size_t ReadPiece = 64 * 1024;

void encode(const Row& row, std::string& out) {
    out.resize(RowHead + CellSize * row.cells.size());
    char* p = put16(out.data(), row.height);
    p = put16(p, static_cast<std::uint16_t>(row.cells.size()));
    for (const Cell& cell : row.cells) {
        p = put16(p, cell.format);
        p = put32(p, cell.text);
        p = put32(p, cell.units);
    }
}

// The rows of one extent, read in pieces.
class RowReader {
public:
    RowReader(RowFile& file, std::uint64_t offset, std::uint64_t end)
        : file_(file), position_(offset), end_(end) {}

    std::uint64_t position() const { return position_; }

    void read(Row& row) {
        // A pointer from bytes() lasts until the next call, which may refill the buffer, so the
        // height and count are taken out before the cells are asked for.
        const char* head = bytes(RowHead);
        row.height = get16(head);
        std::size_t cells = get16(head + 2);
        const char* p = bytes(CellSize * cells);
        row.cells.resize(cells);
        for (Cell& cell : row.cells) {
            cell.format = get16(p);
            cell.text = get32(p + 2);
            cell.units = get32(p + 6);
            p += CellSize;
        }
    }

    void skip() { bytes(CellSize * get16(bytes(RowHead) + 2)); }

private:
    // The next n bytes, read into the buffer when they are not all there.
    const char* bytes(std::size_t n) {
        if (position_ + n > end_) throw RuntimeError(err::InvalidCall);
        if (position_ < bufferStart_ || position_ + n > bufferStart_ + buffer_.size()) {
            // At least n bytes, however long the row, and otherwise a whole piece, but never past
            // the extent's end.
            std::size_t size = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(n, ReadPiece), end_ - position_));
            buffer_.resize(size);
            if (file_.read(position_, buffer_.data(), size) != size)
                throw RuntimeError(err::InvalidCall);
            bufferStart_ = position_;
        }
        const char* p = buffer_.data() + (position_ - bufferStart_);
        position_ += n;
        return p;
    }

    RowFile& file_;
    std::uint64_t position_;
    std::uint64_t end_;
    std::string buffer_;
    std::uint64_t bufferStart_ = 0;
};

} // namespace

std::uint64_t RowFile::append(std::string_view bytes) {
    // The offset counts through written_ and pending_ together, so it stays right when the bytes
    // later move from the buffer to the file.
    std::uint64_t at = size();
    pending_ += bytes;
    if (pending_.size() >= WriteAt) {
        if (!file_) file_ = std::make_unique<ScratchFile>();
        // What the file took leaves the buffer at once: after a failure part
        // of the way, offsets still count each byte once.
        while (!pending_.empty()) {
            std::size_t n = file_->write(pending_);
            written_ += n;
            pending_.erase(0, n);
        }
    }
    return at;
}

// A range may straddle file and buffer: with 100 bytes written, 30 bytes from offset 90 are 10
// from the file and 20 from the start of pending_. A short count means that the bytes ran out.
std::size_t RowFile::read(std::uint64_t offset, char* into, std::size_t size) {
    std::size_t done = 0;
    if (offset < written_) {
        auto fromFile = static_cast<std::size_t>(std::min<std::uint64_t>(size, written_ - offset));
        done = file_->readAt(offset, into, fromFile);
        if (done < fromFile) return done;
    }
    // Wraps around when the file gave all that was asked and the range ends before written_; done
    // < size then keeps it from being used.
    std::uint64_t at = offset + done - written_;
    if (done < size && at < pending_.size()) {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, pending_.size() - at));
        std::copy_n(pending_.data() + at, n, into + done);
        done += n;
    }
    return done;
}

const Row* SheetRows::find(int r) {
    if (r >= base_) {
        auto i = static_cast<std::size_t>(r - base_);
        return i < window_.size() ? &window_[i] : nullptr;
    }
    if (auto s = strays_.find(r); s != strays_.end()) return &s->second;
    readRow(r, looked_, false);
    return &looked_;
}

Row& SheetRows::touch(int r) {
    if (r >= base_) return growWindow(r);
    if (auto s = strays_.find(r); s != strays_.end()) return s->second;
    Row& row = strays_[r];
    ++file_->resident;
    readRow(r, row, true);
    return row;
}

// The window has no gaps: with base_ 10 and two rows in it, asking for row 14 also makes 12 and
// 13, empty.
Row& SheetRows::growWindow(int r) {
    while (base_ + static_cast<int>(window_.size()) <= r) {
        window_.emplace_back();
        ++file_->resident;
    }
    return window_[static_cast<std::size_t>(r - base_)];
}

// fn must not touch the sheet's rows: taking one back erases the extent that e may point at.
void SheetRows::forEach(int first, int last, const std::function<void(int, const Row&)>& fn) {
    int r = std::max(first, 0);
    auto s = strays_.lower_bound(r);
    auto e = extents_.upper_bound(r);
    if (e != extents_.begin()) --e;
    // Below base_ every row is a stray or in one extent.
    while (r <= last && r < base_) {
        if (s != strays_.end() && s->first == r) {
            fn(r, s->second);
            ++s;
            ++r;
            continue;
        }
        while (e != extents_.end() && e->second.last < r)
            ++e;
        if (e == extents_.end()) throw RuntimeError(err::InvalidCall);
        // No stray lies inside an extent, since readRow() splits it around a row it takes, so the
        // run can be read without looking at strays_.
        int to = std::min(last, e->second.last);
        readExtent(e->first, e->second, r, to,
                   [&](int k, Row& row, std::uint64_t, std::uint64_t) { fn(k, row); });
        r = to + 1;
    }
    for (; r <= last && r - base_ < static_cast<int>(window_.size()); ++r)
        fn(r, window_[static_cast<std::size_t>(r - base_)]);
}

// Rows vary in length and have no index, so the reader starts at the extent's first row and steps
// over those before `from`.
void SheetRows::readExtent(
    int first, const Extent& extent, int from, int to,
    const std::function<void(int, Row&, std::uint64_t, std::uint64_t)>& fn) {
    RowReader reader(*file_, extent.offset, extent.end);
    // Shared by the calls on a thread to reuse its cells' storage; the next row read overwrites
    // it, so fn must copy what it keeps.
    thread_local Row row;
    for (int r = first; r <= std::min(to, extent.last); ++r) {
        if (r < from) {
            reader.skip();
            continue;
        }
        std::uint64_t start = reader.position();
        reader.read(row);
        // Oldest first, because a change's formats table is indexed by the formats that the
        // changes before it left.
        for (std::size_t i = extent.changesBefore; i < changes_.size(); ++i)
            changes_[i].apply(row, r);
        fn(r, row, start, reader.position());
    }
}

void SheetRows::readRow(int r, Row& into, bool take) {
    auto it = std::prev(extents_.upper_bound(r));
    int first = it->first;
    // A copy, as the map's entry is erased below while its bounds are still needed.
    Extent extent = it->second;
    std::uint64_t start = 0, end = 0;
    readExtent(first, extent, r, r, [&](int, Row& row, std::uint64_t s, std::uint64_t e) {
        into = row;
        start = s;
        end = e;
    });
    if (!take) return;
    // Taking row 15 out of 10 to 20 leaves 10 to 14 and 16 to 20, both with the old changesBefore,
    // as their bytes have not been rewritten. At either end of the run that side is dropped.
    extents_.erase(it);
    if (r > first) extents_[first] = {r - 1, extent.offset, start, extent.changesBefore};
    if (r < extent.last) extents_[r + 1] = {extent.last, end, extent.end, extent.changesBefore};
}

// Strays go first, being the lowest rows. A row leaves memory after spoolRow() returns, so a
// failed write does not lose it.
void SheetRows::spool(std::size_t keep) {
    while (resident() > keep) {
        if (!strays_.empty()) {
            auto s = strays_.begin();
            spoolRow(s->first, s->second);
            strays_.erase(s);
        } else {
            spoolRow(base_, window_.front());
            window_.pop_front();
            ++base_;
        }
        --file_->resident;
    }
}

void SheetRows::spoolRow(int r, const Row& row) {
    for (const Cell& cell : row.cells)
        if (cell.present()) canHold(cell.format);
    thread_local std::string bytes;
    encode(row, bytes);
    std::uint64_t at = file_->append(bytes);
    std::uint64_t end = at + bytes.size();
    // The extent that ends just before goes on when nothing came between.
    auto next = extents_.lower_bound(r);
    if (next != extents_.begin()) {
        Extent& before = std::prev(next)->second;
        // The bytes must adjoin too, since other sheets append to the same file, and both rows
        // must have seen the same changes, or the replay would miss one or repeat it.
        if (before.last == r - 1 && before.end == at && before.changesBefore == changes_.size()) {
            before.last = r;
            before.end = end;
            return;
        }
    }
    extents_[r] = {r, at, end, changes_.size()};
}

// Marks are not cleared when rows leave the file, so the set may be larger than what the rows
// hold, but not smaller.
void SheetRows::canHold(std::uint16_t format) {
    if (format >= fileFormats_.size()) fileFormats_.resize(format + 1, false);
    fileFormats_[format] = true;
}

void SheetRows::change(RowChange change, const std::function<std::uint16_t(std::uint16_t)>& map,
                       std::size_t formats) {
    const Area& area = change.area;
    for (std::size_t i = 0; i < window_.size(); ++i)
        change.apply(window_[i], base_ + static_cast<int>(i), map);
    for (auto s = strays_.lower_bound(area.firstRow);
         s != strays_.end() && s->first <= area.lastRow; ++s)
        change.apply(s->second, s->first, map);
    // Cells and heights of rows the sheet does not have yet are made.
    if (!change.wholeColumns || change.setsHeight)
        for (int r = std::max(area.firstRow, base_ + static_cast<int>(window_.size()));
             r <= area.lastRow; ++r)
            change.apply(growWindow(r), r, map);
    // Extents are sorted and do not overlap, so the last one starting at or before lastRow tells
    // whether any reaches the area.
    auto e = extents_.upper_bound(area.lastRow);
    bool inFile = e != extents_.begin() && std::prev(e)->second.last >= area.firstRow;
    if (!inFile) return;
    if (!change.setsHeight) {
        // The map is called now and its answers stored, because the replay has just this table to
        // go by.
        change.formats.assign(formats, Cell::Absent);
        for (std::size_t f = 0; f < std::min(formats, fileFormats_.size()); ++f)
            if (fileFormats_[f]) change.formats[f] = map(static_cast<std::uint16_t>(f));
        // Rows read back will hold the new formats, so a later change must map them as well: after
        // 3 becomes 7, the next table needs an entry for 7.
        for (std::uint16_t f : change.formats)
            if (f != Cell::Absent) canHold(f);
        for (std::uint16_t f : change.blankFormats)
            canHold(f);
    }
    // Extents store positions in changes_, so entries may be added at the end but not removed or
    // reordered.
    changes_.push_back(std::move(change));
}

} // namespace quarnel::spreadsheet::biff8
