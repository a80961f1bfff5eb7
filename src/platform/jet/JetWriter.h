#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::jet {

// The column types the writer knows: a 4-byte integer, a text of up to 255
// characters and a memo (a long text stored as a long value).
enum class ColumnKind { Long, Text, Memo };

struct ColumnSpec {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    int size = 0;                // Text: characters asked for, 1..255; 0 = the engine default 50
    bool autoIncrement = false;  // Long only
    bool allowZeroLength = true; // Text and Memo: written as the column property AllowZeroLength
};

// One cell of a row; the default is NULL. A zero-length text is not NULL.
struct CellValue {
    enum class Kind { Null, Number, Text } kind = Kind::Null;
    std::int32_t number = 0;
    std::string_view text; // UTF-8
};

// A value that was cut: its 1-based row number in its table, the index of
// its column, the characters (UTF-16 units) it was cut to and its table.
// Texts are cut at 255 characters, memos at the longest length the format
// stores, and a row that would pass the engine's row size has its longest
// texts cut until it fits.
struct CutCell {
    std::int64_t row;
    int column;
    std::size_t limit = 255;
    std::size_t table = 0;
};

// Writes a Jet 4 database (the Access 2000-2003 file format) with the engine's
// own catalogue and any number of user tables into an empty file.
//
// Rows are streamed: data and long-value pages are written as they fill, so
// memory stays bounded whatever the number of rows. The catalogue, the table
// definitions (with the final text sizes), the usage maps and page 0 are
// written by finish(), over the rows added so far. Before a row is written
// the disk's blocks for it and for everything finish() still writes are
// taken, so that a full disk ends the rows (61) while the file can still be
// finished with every row before it.
//
// Every failure throws quarnel::RuntimeError: a failing disk with the runtime's
// numbers (61 disk full, 57 I/O error, 70 no right, ...); a row that would take
// the file past the format's 2 GB limit with 61 and a German text that says so.
// A row that fails is not written at all, and finish() may still be called: the
// file then holds every row added before the failure.
class JetWriter {
public:
    // The largest file Jet opens.
    static constexpr std::int64_t maxFileBytes = std::int64_t{2} * 1024 * 1024 * 1024;

    // `fd` is an empty file open for writing; the writer does not own or close
    // it. `fileLimit` is the size the file may not pass (tests lower it).
    explicit JetWriter(int fd, std::int64_t fileLimit = maxFileBytes);
    ~JetWriter();
    JetWriter(const JetWriter&) = delete;
    JetWriter& operator=(const JetWriter&) = delete;

    // Defines a user table and returns its number (0 for the first, then 1,
    // 2, ...). Throws 3001 for an unusable definition (no columns or more than
    // 255, a Text size outside 0..255, an auto-increment column that is not a
    // Long, a duplicate column name) or a table the catalogue's pages cannot
    // hold any more, 3010 for a table name given before, 3125 for a table name
    // the catalogue index cannot hold (it takes ASCII letters except k, w, x
    // and z, and digits, up to 64) or an empty column name or one longer than
    // 64 characters, 5 after finish.
    std::size_t createTable(std::string name, std::vector<ColumnSpec> columns);

    // Adds one row to `table`, the values in column order (missing trailing
    // values are NULL). A NULL in an auto-increment column takes the next
    // number; a Number there is kept and raises the counter when higher. Text
    // longer than 255 characters in a Text column is cut to 255, a memo longer
    // than the format stores (MaxMemoUnits) is cut there, and a row that
    // would pass the engine's 4,060 bytes has its longest texts cut until it
    // fits; every cut is recorded (cutCells). Throws 13 for text in a Long
    // column or a number in a Text/Memo column, 5 for a table that does not
    // exist or after finish.
    void addRow(std::size_t table, std::span<const CellValue> row);

    // Writes everything that is not written yet: the open data and long-value
    // pages, the table definitions, the usage maps, the catalogue and page 0.
    // Without createTable the file holds the catalogue alone. Later addRow
    // calls throw 5; a second finish after a successful one does nothing, after
    // a failed one it tries again.
    void finish();

    // The longest memo the format stores, in UTF-16 units: its length field
    // has 23 bits for the bytes, two bytes a unit and three more where the
    // text starts with U+FEFF.
    static constexpr std::size_t MaxMemoUnits = 4194302;

    std::int64_t rowCount(std::size_t table) const;
    // The first cells cut (at most cutCellLimit of them), in the order their
    // rows were added; cutCount() counts all of them.
    const std::vector<CutCell>& cutCells() const;
    std::int64_t cutCount() const;
    static constexpr std::size_t cutCellLimit = 10000;
    // The last number given to the table's auto-increment column (0 before
    // the first row).
    std::int32_t lastAutoNumber(std::size_t table) const;
    // The file's size in bytes so far.
    std::int64_t fileBytes() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quarnel::jet
