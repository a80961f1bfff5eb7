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

// A Text value that was cut to 255 characters: its 1-based row number and the
// index of its column.
struct CutCell {
    std::int64_t row;
    int column;
};

// Writes a Jet 4 database (the Access 2000-2003 file format) with the engine's
// own catalogue and one user table into an empty file.
//
// Rows are streamed: data and long-value pages are written as they fill, so
// memory stays bounded whatever the number of rows. The catalogue, the table
// definition (with the final text sizes), the usage maps and page 0 are written
// by finish(), over the rows added so far.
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

    // Defines the one user table; call exactly once, before any addRow.
    // Throws 3001 for an unusable definition (no columns or more than 255, a
    // Text size outside 0..255, an auto-increment column that is not a Long, a
    // duplicate column name), 3125 for a table name the catalogue index cannot
    // hold (it takes ASCII letters except k, w, x and z, and digits, up to 64) or an
    // empty column name or one longer than 64 characters.
    void createTable(std::string name, std::vector<ColumnSpec> columns);

    // Adds one row, the values in column order (missing trailing values are
    // NULL). A NULL in an auto-increment column takes the next number; a Number
    // there is kept and raises the counter when higher. Text longer than 255
    // characters in a Text column is cut to 255 and recorded (cutCells).
    // Throws 13 for text in a Long column or a number in a Text/Memo column,
    // 3047 for a row larger than a data page (about 4 KB after compression),
    // 5 before createTable or after finish.
    void addRow(std::span<const CellValue> row);

    // Writes everything that is not written yet: the open data and long-value
    // pages, the table definition, the usage maps, the catalogue and page 0.
    // Without createTable the file holds the catalogue alone. Later addRow
    // calls throw 5; a second finish after a successful one does nothing, after
    // a failed one it tries again.
    void finish();

    std::int64_t rowCount() const;
    // The first cells cut to 255 characters (at most cutCellLimit of them), in
    // row order; cutCount() counts all of them.
    const std::vector<CutCell>& cutCells() const;
    std::int64_t cutCount() const;
    static constexpr std::size_t cutCellLimit = 10000;
    // The last number given to the auto-increment column (0 before the first row).
    std::int32_t lastAutoNumber() const;
    // The file's size in bytes so far.
    std::int64_t fileBytes() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quarnel::jet
