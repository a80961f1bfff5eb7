#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quarnel::sqlite {

// The value of no assignment: the column stays NULL.
struct NullValue {};
inline constexpr NullValue Null{};

// A text handed to a field without a copy: it must stay unchanged until the
// row's Update is done (or the field gets another value).
struct BorrowedText {
    std::string_view text;
};
inline BorrowedText borrow(std::string_view text) {
    return {text};
}

// The Value of one field of the row being added. Assigning a text copies it
// into the field (its memory is kept from row to row), unless it is borrowed;
// Update hands the value to SQLite as a bound parameter, never as part of a
// statement.
class FieldValue {
public:
    FieldValue& operator=(std::string_view text); // 13 on a Long field
    FieldValue& operator=(BorrowedText borrowed); // 13 on a Long field
    FieldValue& operator=(std::int32_t number);
    FieldValue& operator=(NullValue);

    bool isNull() const { return kind == Kind::Null; }

private:
    friend class Recordset;
    friend class Database;
    enum class Kind { Null, Number, Text };
    void requireText() const;
    std::string_view text() const { return isBorrowed ? borrowed : std::string_view(copy); }

    Kind kind = Kind::Null;
    bool numeric = false; // the column is a Long field
    std::int64_t number = 0;
    std::string copy;
    std::string_view borrowed;
    bool isBorrowed = false;
};

// A field of the cursor: its column name and the Value of the row being added.
struct RecordsetField {
    std::string Name;
    FieldValue Value;
};

// A table cursor from Database::OpenRecordset that adds rows: AddNew, assign
// the Value of fields by name, Update. One prepared INSERT serves every row.
// It must be closed (or destroyed) before its database.
class Recordset {
public:
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    // The field named `name` (case-sensitive); 3265 when the table has none.
    RecordsetField& Fields(std::string_view name);

    // Starts a new row with every field NULL.
    void AddNew();
    // Adds the row. On failure the row's values stay and Update may be called
    // again; 3020 without a pending AddNew.
    void Update();

    // The bookmark (SQLite rowid) of the row added last; 3021 before the first.
    std::int64_t LastModified() const;
    // The row the cursor stands on; setting it moves the cursor there.
    std::int64_t Bookmark() const { return current; }
    void Bookmark(std::int64_t bookmark);

    // Releases the prepared statement; every later call raises 3420.
    void Close();

private:
    friend class Database;
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    Recordset(sqlite3* connection, std::string table, std::vector<RecordsetField> fields,
              sqlite3_stmt* insert);
    void requireOpen() const;
    void bindRow();

    sqlite3* connection = nullptr;
    std::string table;
    std::vector<RecordsetField> fields;
    // Parameters still bound to NULL from the row before: SQLite keeps a
    // binding from row to row, so these need no new one. A byte each: a bit
    // vector's shifting and masking cost more on every row than it saves.
    std::vector<char> boundNull;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> insert;
    bool adding = false;
    std::int64_t lastModified = 0;
    std::int64_t current = 0;
};

} // namespace quarnel::sqlite
