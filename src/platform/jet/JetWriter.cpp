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
#include <limits>

namespace quarnel::jet {

using namespace format;

namespace {

constexpr int DefaultTextSize = 50;
using dao::err::DiskFull;
using dao::err::InvalidArgument;
using dao::err::InvalidCall;
using dao::err::InvalidName;
using dao::err::RecordTooLarge;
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

} // namespace

struct JetWriter::State {
    State(int fd, std::int64_t limit) : file(fd, limit) {}

    JetPageFile file;
    bool created = false;
    bool finishing = false;
    bool finished = false;

    std::u16string tableName;
    std::vector<ColumnSpec> definitions;
    JetTableLayout layout;
    std::vector<int> longestText; // per column, UTF-16 units
    std::vector<std::uint8_t> properties;

    JetUsageMap dataPages;
    std::vector<JetUsageMap> longValuePages; // per column (memo columns only)
    JetDataPage dataPage;
    std::uint32_t dataPageNumber = 0;
    bool dataOpen = false;
    JetDataPage lvalPage;
    std::uint32_t lvalPageNumber = 0;
    bool lvalOpen = false;

    std::int64_t rows = 0;
    std::int32_t lastAuto = 0;
    std::vector<CutCell> cuts;
    std::int64_t cutTotal = 0;

    // Scratch space reused by every row.
    std::u16string units;
    std::vector<text::ValueBytes> cellBytes; // what the row stores per column
    std::vector<text::ValueBytes> longBytes; // memo values before they are placed
    std::vector<LongForm> longForms;
    std::vector<CellBytes> cells;
    std::vector<int> rowUnits;
    std::vector<int> rowCuts;
    std::array<std::uint8_t, PageSize> rowBuffer{};

    void prepareCell(std::size_t i, const CellValue& value, std::int32_t& autoNumber);
    std::uint64_t pagesNeeded(std::size_t rowBytes) const;
    void placeLongValues();
    std::uint32_t placeSingle(std::size_t column);
    std::uint32_t placeChain(std::size_t column);
    void flushData();
    void flushLval();
    void writeUserTable();
};

JetWriter::JetWriter(int fd, std::int64_t fileLimit)
    : state(std::make_unique<State>(fd, fileLimit)) {
    // Pages 0..21 belong to the catalogue; they are written by finish().
    for (std::uint32_t p = 0; p < catalog::UserTdef; ++p)
        state->file.allocate();
}

JetWriter::~JetWriter() = default;

void JetWriter::createTable(std::string name, std::vector<ColumnSpec> columns) {
    State& s = *state;
    if (s.created || s.finishing) throw RuntimeError(InvalidCall);
    std::u16string table = utf16(name);
    if (!catalog::validTableName(table))
        throw RuntimeError(InvalidName, "'" + name + "' ist kein zulässiger Tabellenname.");
    if (columns.empty() || columns.size() > 255)
        throw RuntimeError(InvalidArgument, "Eine Tabelle braucht 1 bis 255 Felder.");

    JetTableLayout layout;
    std::vector<ColumnProperty> props;
    for (const ColumnSpec& c : columns) {
        std::u16string n = utf16(c.name);
        if (n.empty() || n.size() > 64)
            throw RuntimeError(InvalidName, "'" + c.name + "' ist kein zulässiger Feldname.");
        for (const JetColumn& other : layout.columns())
            if (sameName(other.name, n))
                throw RuntimeError(InvalidArgument, "Das Feld '" + c.name + "' ist doppelt.");
        if (c.kind == ColumnKind::Text && (c.size < 0 || c.size > MaxTextChars))
            throw RuntimeError(InvalidArgument, "Die Feldgröße von '" + c.name + "' ist ungültig.");
        if (c.autoIncrement && c.kind != ColumnKind::Long)
            throw RuntimeError(InvalidArgument, "Nur ein Long-Feld kann automatisch zählen.");
        switch (c.kind) {
        case ColumnKind::Long:
            layout.add(n, TypeLong, 4, ColumnUpdatable | (c.autoIncrement ? ColumnAutoLong : 0));
            break;
        case ColumnKind::Text:
            layout.add(n, TypeText, 0, ColumnUpdatable, ColumnCompressed);
            props.push_back({n, c.allowZeroLength});
            break;
        case ColumnKind::Memo:
            layout.add(n, TypeMemo, 0, ColumnUpdatable);
            props.push_back({n, c.allowZeroLength});
            break;
        }
    }
    std::vector<std::uint8_t> blob = allowZeroLengthBlob(props);
    if (blob.size() > SingleLongValue)
        throw RuntimeError(InvalidArgument, "Die Feldeigenschaften passen nicht auf eine Seite.");

    for (std::uint32_t p = catalog::UserTdef; p < catalog::FirstFreePage; ++p)
        s.file.allocate();
    const std::size_t n = columns.size();
    s.tableName = std::move(table);
    s.definitions = std::move(columns);
    s.layout = std::move(layout);
    s.properties = std::move(blob);
    s.longestText.assign(n, 0);
    s.longValuePages.assign(n, JetUsageMap());
    s.cellBytes.assign(n, {});
    s.longBytes.assign(n, {});
    s.longForms.assign(n, LongForm::Inline);
    s.cells.assign(n, {});
    s.rowUnits.assign(n, 0);
    s.rowCuts.reserve(n);
    s.created = true;
}

void JetWriter::State::prepareCell(std::size_t i, const CellValue& value,
                                   std::int32_t& autoNumber) {
    const ColumnSpec& definition = definitions[i];
    CellBytes& cell = cells[i];
    text::ValueBytes& bytes = cellBytes[i];
    cell = {};
    rowUnits[i] = 0;
    switch (definition.kind) {
    case ColumnKind::Long: {
        if (value.kind == CellValue::Kind::Text) throw RuntimeError(TypeMismatch);
        std::int32_t number = value.number;
        if (value.kind == CellValue::Kind::Null) {
            if (!definition.autoIncrement) return;
            number = lastAuto + 1;
        }
        if (definition.autoIncrement) autoNumber = std::max(autoNumber, number);
        bytes.resize(4);
        put32(bytes.data(), static_cast<std::uint32_t>(number));
        cell = {bytes.data(), 4, true};
        return;
    }
    case ColumnKind::Text: {
        if (value.kind == CellValue::Kind::Number) throw RuntimeError(TypeMismatch);
        if (value.kind == CellValue::Kind::Null) return;
        const text::Encoded e =
            text::encodeUtf8(value.text, MaxTextChars, MaxTextChars, bytes, units);
        if (e.cut) rowCuts.push_back(static_cast<int>(i));
        rowUnits[i] = static_cast<int>(e.units);
        cell = {bytes.data(), static_cast<std::uint16_t>(bytes.size()), true};
        return;
    }
    case ColumnKind::Memo: {
        if (value.kind == CellValue::Kind::Number) throw RuntimeError(TypeMismatch);
        if (value.kind == CellValue::Kind::Null) return;
        text::ValueBytes& data = longBytes[i];
        text::encodeUtf8(value.text, std::numeric_limits<std::size_t>::max(), MemoCompressLimit,
                         data, units);
        const std::size_t n = data.size();
        if (n >= 0x40000000)
            throw RuntimeError(RecordTooLarge, "Ein Memo-Wert ist zu lang für die Datenbank.");
        if (n <= InlineLongValue) {
            longForms[i] = LongForm::Inline;
            bytes.assign(12, 0);
            put32(bytes.data(), static_cast<std::uint32_t>(n) | 0x80000000u);
            bytes.insert(bytes.end(), data.begin(), data.end());
        } else {
            longForms[i] = n <= SingleLongValue ? LongForm::Single : LongForm::Chain;
            bytes.assign(12, 0); // pointer filled in when the value is placed
        }
        cell = {bytes.data(), static_cast<std::uint16_t>(bytes.size()), true};
        return;
    }
    }
}

// New pages the prepared row takes, with the bitmap pages the usage maps may
// then need at the end.
std::uint64_t JetWriter::State::pagesNeeded(std::size_t rowBytes) const {
    std::uint64_t pages = 0;
    std::size_t lvalFree = lvalOpen ? lvalPage.freeBytes() : 0;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].kind != ColumnKind::Memo || !cells[i].present) continue;
        const std::size_t n = longBytes[i].size();
        if (longForms[i] == LongForm::Single) {
            if (n + 2 > lvalFree) {
                ++pages;
                lvalFree = PageSize - DataHeader;
            }
            lvalFree -= n + 2;
        } else if (longForms[i] == LongForm::Chain) {
            pages += (n + ChainPiece - 1) / ChainPiece;
        }
    }
    if (!dataOpen || !dataPage.fits(rowBytes)) ++pages;
    const std::uint64_t total = file.pageCount() + pages;
    if (total > InlineMapPages) {
        std::uint64_t maps = 2;
        for (const ColumnSpec& c : definitions)
            if (c.kind == ColumnKind::Memo) maps += 2;
        pages += maps * (total / MapPagePages + 1);
    }
    return pages;
}

void JetWriter::State::flushData() {
    if (!dataOpen) return;
    file.write(dataPageNumber, dataPage.bytes());
    dataOpen = false;
}

void JetWriter::State::flushLval() {
    if (!lvalOpen) return;
    file.write(lvalPageNumber, lvalPage.bytes());
    lvalOpen = false;
}

std::uint32_t JetWriter::State::placeSingle(std::size_t column) {
    const text::ValueBytes& data = longBytes[column];
    if (lvalOpen && !lvalPage.fits(data.size())) flushLval();
    if (!lvalOpen) {
        lvalPageNumber = file.allocate();
        lvalPage.reset(LvalOwner);
        lvalOpen = true;
    }
    unsigned row = lvalPage.add(data.data(), data.size());
    longValuePages[column].add(lvalPageNumber);
    return rowPointer(lvalPageNumber, row);
}

// A long value of more than one page: one row per page, each starting with the
// pointer to the next, written at once on pages of its own.
std::uint32_t JetWriter::State::placeChain(std::size_t column) {
    const text::ValueBytes& data = longBytes[column];
    const std::size_t pieces = (data.size() + ChainPiece - 1) / ChainPiece;
    const std::uint32_t first = file.pageCount();
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::uint32_t page = file.allocate();
        const std::size_t at = k * ChainPiece;
        const std::size_t n = std::min(ChainPiece, data.size() - at);
        JetDataPage chain;
        chain.reset(LvalOwner);
        unsigned rowNumber = 0;
        std::uint8_t* row = chain.reserve(4 + n, rowNumber);
        put32(row, k + 1 < pieces ? rowPointer(page + 1, 0) : 0);
        std::copy_n(data.data() + at, n, row + 4);
        file.write(page, chain.bytes());
        longValuePages[column].add(page);
    }
    return rowPointer(first, 0);
}

void JetWriter::State::placeLongValues() {
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].kind != ColumnKind::Memo || !cells[i].present) continue;
        if (longForms[i] == LongForm::Inline) continue;
        text::ValueBytes& header = cellBytes[i];
        const auto n = static_cast<std::uint32_t>(longBytes[i].size());
        if (longForms[i] == LongForm::Single) {
            put32(header.data(), n | 0x40000000u);
            put32(header.data() + 4, placeSingle(i));
        } else {
            put32(header.data(), n);
            put32(header.data() + 4, placeChain(i));
        }
    }
}

void JetWriter::addRow(std::span<const CellValue> row) {
    State& s = *state;
    if (!s.created || s.finishing) throw RuntimeError(InvalidCall);
    s.rowCuts.clear();
    std::int32_t autoNumber = s.lastAuto;
    const CellValue null;
    for (std::size_t i = 0; i < s.definitions.size(); ++i)
        s.prepareCell(i, i < row.size() ? row[i] : null, autoNumber);

    const std::size_t size = rowSize(s.layout, s.cells.data());
    if (size > MaxRow) throw RuntimeError(RecordTooLarge, "Datensatz ist zu groß.");
    if (!s.file.fits(s.pagesNeeded(size)))
        throw RuntimeError(DiskFull,
                           "Die Access-Datenbank hätte die Grenze von 2 GB überschritten. "
                           "Die bisher geschriebenen Datensätze bleiben erhalten.");

    s.placeLongValues();
    encodeRow(s.layout, s.cells.data(), s.rowBuffer.data());
    if (s.dataOpen && !s.dataPage.fits(size)) s.flushData();
    if (!s.dataOpen) {
        s.dataPageNumber = s.file.allocate();
        s.dataPage.reset(catalog::UserTdef);
        s.dataOpen = true;
        s.dataPages.add(s.dataPageNumber);
    }
    s.dataPage.add(s.rowBuffer.data(), size);

    ++s.rows;
    s.lastAuto = autoNumber;
    for (std::size_t i = 0; i < s.definitions.size(); ++i)
        s.longestText[i] = std::max(s.longestText[i], s.rowUnits[i]);
    for (int column : s.rowCuts) {
        ++s.cutTotal;
        if (s.cuts.size() < cutCellLimit) s.cuts.push_back({s.rows, column});
    }
}

// The table definition with each Text column as wide as asked, or as its
// longest value where that is longer; and the usage maps of the table.
void JetWriter::State::writeUserTable() {
    JetTableLayout final = layout;
    for (JetColumn& c : final.columns()) {
        if (c.type != TypeText) continue;
        const ColumnSpec& definition = definitions[c.number];
        int chars = definition.size == 0 ? DefaultTextSize : definition.size;
        chars = std::min(MaxTextChars, std::max(chars, longestText[c.number]));
        c.length = static_cast<std::uint16_t>(chars * 2);
    }

    JetUsageMap freeData;
    if (!dataPages.empty() && dataPage.freeBytes() > 0) freeData.add(dataPageNumber);
    std::vector<std::array<std::uint8_t, MapRow>> maps;
    maps.push_back(dataPages.row(file));
    maps.push_back(freeData.row(file));
    JetTableDef def = tableDef(final, UserTable, static_cast<std::uint32_t>(rows),
                               static_cast<std::uint32_t>(lastAuto),
                               rowPointer(catalog::UserMaps, 0), rowPointer(catalog::UserMaps, 1));
    def.longValueMaps.resize(definitions.size());
    for (const JetColumn& c : final.columns()) {
        if (!c.longValue()) continue;
        JetUsageMap freeLong;
        if (lvalPageNumber != 0 && longValuePages[c.number].contains(lvalPageNumber))
            freeLong.add(lvalPageNumber);
        def.longValueMaps[c.number] = {
            rowPointer(catalog::UserMaps, static_cast<unsigned>(maps.size())),
            rowPointer(catalog::UserMaps, static_cast<unsigned>(maps.size() + 1))};
        maps.push_back(longValuePages[c.number].row(file));
        maps.push_back(freeLong.row(file));
    }
    JetDataPage mapPage;
    mapPage.reset(0u);
    for (const auto& m : maps)
        mapPage.add(m.data(), m.size());
    file.write(catalog::UserMaps, mapPage.bytes());
    file.write(catalog::UserTdef, tdefPage(def).data());
}

void JetWriter::finish() {
    State& s = *state;
    if (s.finished) return;
    s.finishing = true;
    s.flushData();
    s.flushLval();
    catalog::UserTable table;
    if (s.created) {
        s.writeUserTable();
        table.name = s.tableName;
        table.created = catalog::jetNow();
        table.properties = s.properties;
    }
    catalog::write(s.file, s.created ? &table : nullptr);
    s.finished = true;
}

std::int64_t JetWriter::rowCount() const {
    return state->rows;
}
const std::vector<CutCell>& JetWriter::cutCells() const {
    return state->cuts;
}
std::int64_t JetWriter::cutCount() const {
    return state->cutTotal;
}
std::int32_t JetWriter::lastAutoNumber() const {
    return state->lastAuto;
}
std::int64_t JetWriter::fileBytes() const {
    return static_cast<std::int64_t>(state->file.pageCount()) * static_cast<std::int64_t>(PageSize);
}

} // namespace quarnel::jet
