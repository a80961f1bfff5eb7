#include "platform/jet/JetWriter.h"

#include "platform/dao/DaoError.h"
#include "platform/jet/JetCatalog.h"
#include "platform/jet/JetDataPage.h"
#include "platform/jet/JetPageFile.h"
#include "platform/jet/JetPropertyBlob.h"
#include "platform/jet/JetTableDef.h"
#include "platform/jet/JetTableLayout.h"
#include "platform/jet/JetText.h"
#include "platform/jet/JetUsageMap.h"

#include <algorithm>
#include <array>

namespace quarnel::jet {

using namespace format;

namespace {

constexpr int DefaultTextSize = 50;
using dao::err::DiskFull;
using dao::err::InvalidArgument;
using dao::err::InvalidCall;
using dao::err::InvalidName;
using dao::err::TableExists;
using dao::err::TypeMismatch;

// How a memo value of one row is stored.
enum class LongForm { Inline, Single, Chain };

std::u16string utf16(std::string_view s) {
    std::u16string out;
    text::decodeUtf8(s, out);
    return out;
}

bool sameName(const std::u16string& a, const std::u16string& b) {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

const std::uint8_t LvalOwner[4] = {'L', 'V', 'A', 'L'};

// The pages of one memo column: the long-value pages it owns and the one
// being filled with values of a single row each.
struct LongColumn {
    JetUsageMap pages;
    JetDataPage page;
    std::uint32_t pageNumber = 0;
    bool open = false;
};

// One cell of the row being added, measured before anything is written.
struct Cell {
    bool present = false;
    std::int32_t number = 0;
    std::string_view input;
    text::Stored stored;
    LongForm form = LongForm::Inline;
    std::size_t limit = 0; // units the value was cut to, where it was cut
    std::uint32_t pointer = 0; // where a memo on long-value pages was placed
    // Bytes the cell takes in the row.
    std::size_t rowBytes() const {
        if (!present) return 0;
        return form == LongForm::Inline ? stored.bytes : 0;
    }
};

struct Table {
    std::u16string name;
    std::string utf8Name;
    std::vector<ColumnSpec> definitions;
    JetTableLayout layout;
    std::vector<int> longestText; // per column, UTF-16 units
    std::vector<std::uint8_t> properties;
    std::uint32_t tdefPage = 0;
    std::uint32_t mapsPage = 0;
    std::uint32_t propertiesPage = 0;

    JetUsageMap dataPages;
    JetDataPage dataPage;
    std::uint32_t dataPageNumber = 0;
    bool dataOpen = false;
    std::vector<LongColumn> longColumns; // per column (memo columns only used)
    std::vector<std::size_t> memoColumns; // their numbers
    std::vector<std::size_t> textColumns;
    std::size_t rowBase = 0; // bytes of a row without its variable data

    std::int64_t rows = 0;
    std::int32_t lastAuto = 0;
};

} // namespace

struct JetWriter::State {
    State(int fd, std::int64_t limit) : file(fd, limit) {}

    JetPageFile file;
    bool finishing = false;
    bool finished = false;
    std::vector<Table> tables;

    std::vector<CutCell> cuts;
    std::int64_t cutTotal = 0;

    // Reused by every row.
    std::vector<Cell> cells;
    bool rowCut = false;

    Table& table(std::size_t number);
    std::size_t measureCell(Table& t, std::size_t i, const CellValue& value,
                            std::int32_t& autoNumber);
    void fitRow(Table& t, std::size_t& size);
    std::uint64_t newPages(const Table& t, std::size_t size) const;
    std::uint64_t finishingPages(const Table* growing, std::uint64_t end) const;
    void reserveFor(const Table* growing, std::uint64_t newPages);
    std::uint32_t placeSingle(Table& t, std::size_t column);
    std::uint32_t placeChain(Table& t, std::size_t column);
    void placeLongValues(Table& t);
    void writeLongValue(std::size_t column, std::uint8_t* header) const;
    void writeRow(const Table& t, std::uint8_t* out, std::size_t size) const;
    void flush(Table& t);
    void writeTable(Table& t);
};

JetWriter::JetWriter(int fd, std::int64_t fileLimit)
    : state(std::make_unique<State>(fd, fileLimit)) {
    // Pages 0..18 belong to the catalogue; they are written by finish().
    for (std::uint32_t p = 0; p <= catalog::LastCataloguePage; ++p)
        state->file.allocate();
    state->reserveFor(nullptr, 0);
}

JetWriter::~JetWriter() = default;

Table& JetWriter::State::table(std::size_t number) {
    if (finishing || number >= tables.size()) throw RuntimeError(InvalidCall);
    return tables[number];
}

std::size_t JetWriter::createTable(std::string name, std::vector<ColumnSpec> columns) {
    State& s = *state;
    if (s.finishing) throw RuntimeError(InvalidCall);
    std::u16string tableName = utf16(name);
    if (!catalog::validTableName(tableName))
        throw RuntimeError(InvalidName, "'" + name + "' ist kein zulässiger Tabellenname.");
    for (const Table& other : s.tables)
        if (sameName(other.name, tableName))
            throw RuntimeError(TableExists, "Die Tabelle '" + name + "' gibt es schon.");
    if (columns.empty() || columns.size() > 255)
        throw RuntimeError(InvalidArgument, "Eine Tabelle braucht 1 bis 255 Felder.");

    Table t;
    std::vector<ColumnProperty> props;
    for (const ColumnSpec& c : columns) {
        std::u16string n = utf16(c.name);
        if (n.empty() || n.size() > 64)
            throw RuntimeError(InvalidName, "'" + c.name + "' ist kein zulässiger Feldname.");
        for (const JetColumn& other : t.layout.columns())
            if (sameName(other.name, n))
                throw RuntimeError(InvalidArgument, "Das Feld '" + c.name + "' ist doppelt.");
        if (c.kind == ColumnKind::Text && (c.size < 0 || c.size > MaxTextChars))
            throw RuntimeError(InvalidArgument, "Die Feldgröße von '" + c.name + "' ist ungültig.");
        if (c.autoIncrement && c.kind != ColumnKind::Long)
            throw RuntimeError(InvalidArgument, "Nur ein Long-Feld kann automatisch zählen.");
        switch (c.kind) {
        case ColumnKind::Long:
            t.layout.add(n, TypeLong, 4, ColumnUpdatable | (c.autoIncrement ? ColumnAutoLong : 0));
            break;
        case ColumnKind::Text:
            t.layout.add(n, TypeText, 0, ColumnUpdatable, ColumnCompressed);
            props.push_back({n, c.allowZeroLength});
            break;
        case ColumnKind::Memo:
            t.layout.add(n, TypeMemo, 0, ColumnUpdatable);
            props.push_back({n, c.allowZeroLength});
            break;
        }
    }
    t.properties = allowZeroLengthBlob(props);
    if (t.properties.size() > SingleLongValue)
        throw RuntimeError(InvalidArgument, "Die Feldeigenschaften passen nicht auf eine Seite.");

    std::vector<catalog::UserTable> listed;
    for (const Table& other : s.tables)
        listed.push_back({other.name, other.tdefPage, other.propertiesPage, 0, {}});
    listed.push_back({tableName, 0, 0, 0, t.properties});
    if (!catalog::holds(listed))
        throw RuntimeError(InvalidArgument, "Der Katalog der Datenbank fasst keine weitere Tabelle.");

    const std::size_t n = columns.size();
    s.reserveFor(nullptr, 3);
    t.tdefPage = s.file.allocate();
    t.mapsPage = s.file.allocate();
    t.propertiesPage = s.file.allocate();
    t.name = std::move(tableName);
    t.utf8Name = std::move(name);
    t.definitions = std::move(columns);
    t.longestText.assign(n, 0);
    t.longColumns.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (t.definitions[i].kind == ColumnKind::Memo) t.memoColumns.push_back(i);
        if (t.definitions[i].kind == ColumnKind::Text) t.textColumns.push_back(i);
    }
    const JetTableLayout& layout = t.layout;
    t.rowBase = 2 + layout.fixedSize() + layout.nullMaskSize() +
                (layout.varCount() == 0 ? 0 : 2 + 2 * layout.varCount() + 2);
    s.tables.push_back(std::move(t));
    if (s.cells.size() < n) s.cells.resize(n);
    return s.tables.size() - 1;
}

// Measures one cell; returns the bytes it takes among the row's variable
// data.
std::size_t JetWriter::State::measureCell(Table& t, std::size_t i, const CellValue& value,
                                          std::int32_t& autoNumber) {
    const ColumnSpec& definition = t.definitions[i];
    Cell& cell = cells[i];
    cell.present = false;
    cell.limit = 0;
    if (value.kind == CellValue::Kind::Null) {
        if (definition.kind != ColumnKind::Long || !definition.autoIncrement) return 0;
    } else if ((value.kind == CellValue::Kind::Text) != (definition.kind != ColumnKind::Long)) {
        throw RuntimeError(TypeMismatch);
    }
    cell.present = true;
    // A text is measured in its stored form up to the column's limit; what a
    // cut kept is remembered for the report (254 where a pair of two units
    // stood at the cut).
    auto measureText = [&](std::size_t limit, std::size_t compressLimit) {
        cell.input = value.text;
        text::measure(value.text, limit, compressLimit, cell.stored);
        if (cell.stored.cut) {
            cell.limit = cell.stored.units;
            rowCut = true;
        }
    };
    switch (definition.kind) {
    case ColumnKind::Long: {
        const std::int32_t number =
            value.kind == CellValue::Kind::Null ? t.lastAuto + 1 : value.number;
        if (definition.autoIncrement) autoNumber = std::max(autoNumber, number);
        cell.number = number;
        return 0;
    }
    case ColumnKind::Text:
        measureText(MaxTextChars, MaxTextChars);
        return cell.stored.bytes;
    case ColumnKind::Memo:
        measureText(MaxMemoUnits, MemoCompressLimit);
        cell.form = cell.stored.bytes <= InlineLongValue    ? LongForm::Inline
                    : cell.stored.bytes <= SingleLongValue ? LongForm::Single
                                                           : LongForm::Chain;
        return LongValueHeader + cell.rowBytes();
    }
    return 0;
}

// A row over the engine's limit first has its memos kept inside it moved to
// long-value pages, which loses nothing; then its longest text is cut, never
// below the next longest, until the row fits.
void JetWriter::State::fitRow(Table& t, std::size_t& size) {
    for (std::size_t i : t.memoColumns) {
        Cell& cell = cells[i];
        if (size <= MaxRow) break;
        if (!cell.present || cell.form != LongForm::Inline || cell.stored.bytes == 0) continue;
        size -= cell.stored.bytes;
        cell.form = LongForm::Single;
    }
    while (size > MaxRow) {
        std::size_t longest = 0, second = 0, column = 0;
        for (std::size_t i : t.textColumns) {
            if (!cells[i].present) continue;
            const std::size_t b = cells[i].stored.bytes;
            if (b > longest) {
                second = longest;
                longest = b;
                column = i;
            } else if (b > second) {
                second = b;
            }
        }
        Cell& cell = cells[column];
        const std::size_t excess = size - MaxRow;
        const std::size_t perUnit = cell.stored.compressed ? 1 : 2;
        std::size_t drop = std::min(cell.stored.units,
                                    std::max<std::size_t>(1, (std::min(excess, longest - second) +
                                                              perUnit - 1) / perUnit));
        const std::size_t units = cell.stored.units - drop;
        size -= cell.stored.bytes;
        text::measure(cell.input, units, MaxTextChars, cell.stored);
        cell.limit = cell.stored.units;
        rowCut = true;
        size += cell.stored.bytes;
    }
}

// New pages the measured row takes.
std::uint64_t JetWriter::State::newPages(const Table& t, std::size_t size) const {
    std::uint64_t pages = 0;
    for (std::size_t i : t.memoColumns) {
        const Cell& cell = cells[i];
        if (!cell.present) continue;
        if (cell.form == LongForm::Single) {
            const LongColumn& lc = t.longColumns[i];
            if (!lc.open || !lc.page.fits(cell.stored.bytes)) ++pages;
        } else if (cell.form == LongForm::Chain) {
            pages += (cell.stored.bytes + ChainPiece - 1) / ChainPiece;
        }
    }
    if (!t.dataOpen || !t.dataPage.fits(size)) ++pages;
    return pages;
}

// The pages finish() allocates: the bitmap pages of every usage map stored by
// reference, and those of page 1's map, for a file of `end` pages whose newest
// pages belong to `growing`.
std::uint64_t JetWriter::State::finishingPages(const Table* growing, std::uint64_t end) const {
    const auto last = static_cast<std::uint32_t>(end == 0 ? 0 : end - 1);
    auto owned = [&](const JetUsageMap& m, bool grows) {
        return grows ? m.referencePagesUpTo(last) : m.referencePages();
    };
    // A free map holds at most the one page being filled.
    const std::uint64_t freeMap = last >= InlineMapPages ? 1 : 0;
    std::uint64_t pages = 0;
    for (const Table& t : tables) {
        const bool grows = &t == growing;
        pages += owned(t.dataPages, grows) + freeMap;
        for (std::size_t i : t.memoColumns)
            pages += owned(t.longColumns[i].pages, grows) + freeMap;
    }
    return pages + globalMapPages(end + pages);
}

void JetWriter::State::reserveFor(const Table* growing, std::uint64_t more) {
    const std::uint64_t end = file.pageCount() + more;
    const std::uint64_t total = end + finishingPages(growing, end);
    if (!file.fits(total - file.pageCount()))
        throw RuntimeError(DiskFull, "Die Access-Datenbank hätte die Grenze von 2 GB überschritten. "
                                     "Die bisher geschriebenen Datensätze bleiben erhalten.");
    file.reserve(total);
}

std::uint32_t JetWriter::State::placeSingle(Table& t, std::size_t column) {
    const Cell& cell = cells[column];
    LongColumn& lc = t.longColumns[column];
    if (lc.open && !lc.page.fits(cell.stored.bytes)) {
        file.write(lc.pageNumber, lc.page.bytes());
        lc.open = false;
    }
    if (!lc.open) {
        lc.pageNumber = file.allocate();
        lc.page.reset(LvalOwner);
        lc.open = true;
        lc.pages.add(lc.pageNumber);
    }
    unsigned row = 0;
    std::uint8_t* at = lc.page.reserve(cell.stored.bytes, row);
    text::store(cell.input, cell.stored, at);
    return rowPointer(lc.pageNumber, row);
}

// A long value of more than one page: one row per page, each starting with the
// pointer to the next, written at once on pages of their own.
std::uint32_t JetWriter::State::placeChain(Table& t, std::size_t column) {
    const Cell& cell = cells[column];
    LongColumn& lc = t.longColumns[column];
    const std::size_t total = cell.stored.bytes;
    const std::size_t pieces = (total + ChainPiece - 1) / ChainPiece;
    const std::uint32_t first = file.pageCount();
    text::StoredWriter writer(cell.input, cell.stored);
    JetDataPage chain;
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::uint32_t page = file.allocate();
        const std::size_t n = std::min(ChainPiece, total - k * ChainPiece);
        chain.reset(LvalOwner);
        unsigned rowNumber = 0;
        std::uint8_t* row = chain.reserve(4 + n, rowNumber);
        put32(row, k + 1 < pieces ? rowPointer(page + 1, 0) : 0);
        writer.write(row + 4, n);
        file.write(page, chain.bytes());
        lc.pages.add(page);
    }
    return rowPointer(first, 0);
}

void JetWriter::State::placeLongValues(Table& t) {
    for (std::size_t i : t.memoColumns) {
        Cell& cell = cells[i];
        if (!cell.present) continue;
        if (cell.form == LongForm::Single) cell.pointer = placeSingle(t, i);
        if (cell.form == LongForm::Chain) cell.pointer = placeChain(t, i);
    }
}

void JetWriter::State::writeLongValue(std::size_t column, std::uint8_t* header) const {
    const Cell& cell = cells[column];
    const auto n = static_cast<std::uint32_t>(cell.stored.bytes);
    std::fill_n(header, LongValueHeader, std::uint8_t{0});
    switch (cell.form) {
    case LongForm::Inline:
        put32(header, n | LongValueInline);
        text::store(cell.input, cell.stored, header + LongValueHeader);
        return;
    case LongForm::Single:
        put32(header, n | LongValueSingle);
        put32(header + 4, cell.pointer);
        return;
    case LongForm::Chain:
        put32(header, n);
        put32(header + 4, cell.pointer);
        return;
    }
}

// The row of `size` bytes straight into its place on the data page: column
// count, fixed area, variable data, end offset, variable offsets last to
// first, variable count, null mask (bit set = not NULL). The size is known
// from the measuring, so the offsets and mask bits go to their places as the
// values are written.
void JetWriter::State::writeRow(const Table& t, std::uint8_t* out, std::size_t size) const {
    const JetTableLayout& layout = t.layout;
    const auto& cols = layout.columns();
    put16(out, static_cast<std::uint16_t>(cols.size()));
    std::uint8_t* fixedArea = out + 2;
    std::uint8_t* mask = out + size - layout.nullMaskSize();
    for (std::size_t i = 0; i < layout.nullMaskSize(); ++i)
        mask[i] = 0;
    std::uint8_t* count = mask - 2;
    std::size_t at = 2 + layout.fixedSize();
    for (const JetColumn& c : cols) {
        const Cell& cell = cells[c.number];
        if (cell.present) mask[c.number / 8] |= static_cast<std::uint8_t>(1 << (c.number % 8));
        if (c.fixed()) {
            // A user table's fixed columns are Longs, which fill its fixed area.
            put32(fixedArea + c.fixedOffset,
                  cell.present ? static_cast<std::uint32_t>(cell.number) : 0);
            continue;
        }
        put16(count - 2 * (c.varIndex + 1), static_cast<std::uint16_t>(at));
        if (!cell.present) continue;
        if (c.type == TypeMemo) {
            writeLongValue(c.number, out + at);
            at += LongValueHeader + cell.rowBytes();
        } else {
            text::store(cell.input, cell.stored, out + at);
            at += cell.stored.bytes;
        }
    }
    if (layout.varCount() == 0) return;
    put16(count, layout.varCount());
    put16(count - 2 * (layout.varCount() + 1), static_cast<std::uint16_t>(at));
}

void JetWriter::addRow(std::size_t table, std::span<const CellValue> row) {
    State& s = *state;
    Table& t = s.table(table);
    std::int32_t autoNumber = t.lastAuto;
    const CellValue null;
    s.rowCut = false;
    std::size_t size = t.rowBase;
    for (std::size_t i = 0; i < t.definitions.size(); ++i)
        size += s.measureCell(t, i, i < row.size() ? row[i] : null, autoNumber);
    if (size > MaxRow) s.fitRow(t, size);
    // Only a row that takes a new page changes what the file may come to.
    const std::uint64_t pages = s.newPages(t, size);
    if (pages > 0) s.reserveFor(&t, pages);

    s.placeLongValues(t);
    if (t.dataOpen && !t.dataPage.fits(size)) {
        s.file.write(t.dataPageNumber, t.dataPage.bytes());
        t.dataOpen = false;
    }
    if (!t.dataOpen) {
        t.dataPageNumber = s.file.allocate();
        t.dataPage.reset(t.tdefPage);
        t.dataOpen = true;
        t.dataPages.add(t.dataPageNumber);
    }
    unsigned rowNumber = 0;
    s.writeRow(t, t.dataPage.reserve(size, rowNumber), size);

    ++t.rows;
    t.lastAuto = autoNumber;
    for (std::size_t i : t.textColumns)
        if (s.cells[i].present)
            t.longestText[i] = std::max(t.longestText[i], static_cast<int>(s.cells[i].stored.units));
    if (!s.rowCut) return;
    for (std::size_t i = 0; i < t.definitions.size(); ++i) {
        const Cell& cell = s.cells[i];
        if (!cell.present || cell.limit == 0) continue;
        ++s.cutTotal;
        if (s.cuts.size() < cutCellLimit)
            s.cuts.push_back({t.rows, static_cast<int>(i), cell.limit, table});
    }
}

void JetWriter::State::flush(Table& t) {
    if (t.dataOpen) file.write(t.dataPageNumber, t.dataPage.bytes());
    for (LongColumn& lc : t.longColumns)
        if (lc.open) file.write(lc.pageNumber, lc.page.bytes());
}

// The table definition with each Text column as wide as asked, or as its
// longest value where that is longer; and the usage maps of the table.
void JetWriter::State::writeTable(Table& t) {
    JetTableLayout final = t.layout;
    for (JetColumn& c : final.columns()) {
        if (c.type != TypeText) continue;
        const ColumnSpec& definition = t.definitions[c.number];
        int chars = definition.size == 0 ? DefaultTextSize : definition.size;
        chars = std::min(MaxTextChars, std::max(chars, t.longestText[c.number]));
        c.length = static_cast<std::uint16_t>(chars * 2);
    }

    JetUsageMap freeData;
    if (t.dataOpen && t.dataPage.freeBytes() > 0) freeData.add(t.dataPageNumber);
    std::vector<std::array<std::uint8_t, MapRow>> maps;
    maps.push_back(t.dataPages.row(file));
    maps.push_back(freeData.row(file));
    JetTableDef def = tableDef(final, UserTable, static_cast<std::uint32_t>(t.rows),
                               static_cast<std::uint32_t>(t.lastAuto), rowPointer(t.mapsPage, 0),
                               rowPointer(t.mapsPage, 1));
    def.longValueMaps.resize(t.definitions.size());
    for (const JetColumn& c : final.columns()) {
        if (!c.longValue()) continue;
        const LongColumn& lc = t.longColumns[c.number];
        JetUsageMap freeLong;
        if (lc.open) freeLong.add(lc.pageNumber);
        def.longValueMaps[c.number] = {
            rowPointer(t.mapsPage, static_cast<unsigned>(maps.size())),
            rowPointer(t.mapsPage, static_cast<unsigned>(maps.size() + 1))};
        maps.push_back(lc.pages.row(file));
        maps.push_back(freeLong.row(file));
    }
    JetDataPage mapPage;
    mapPage.reset(0u);
    for (const auto& m : maps)
        mapPage.add(m.data(), m.size());
    file.write(t.mapsPage, mapPage.bytes());
    file.write(t.tdefPage, tdefPage(def).data());
}

void JetWriter::finish() {
    State& s = *state;
    if (s.finished) return;
    s.finishing = true;
    s.file.releaseAhead();
    for (Table& t : s.tables)
        s.flush(t);
    std::vector<catalog::UserTable> listed;
    const double now = catalog::jetNow();
    for (Table& t : s.tables) {
        s.writeTable(t);
        listed.push_back({t.name, t.tdefPage, t.propertiesPage, now, t.properties});
    }
    catalog::write(s.file, listed);
    s.file.flush();
    s.finished = true;
}

std::int64_t JetWriter::rowCount(std::size_t table) const {
    return table < state->tables.size() ? state->tables[table].rows : 0;
}
const std::vector<CutCell>& JetWriter::cutCells() const {
    return state->cuts;
}
std::int64_t JetWriter::cutCount() const {
    return state->cutTotal;
}
std::int32_t JetWriter::lastAutoNumber(std::size_t table) const {
    return table < state->tables.size() ? state->tables[table].lastAuto : 0;
}
std::int64_t JetWriter::fileBytes() const {
    return static_cast<std::int64_t>(state->file.pageCount()) * static_cast<std::int64_t>(PageSize);
}

} // namespace quarnel::jet
