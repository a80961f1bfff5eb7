#pragma once

#include "platform/jet/JetWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::jet {

class DatabaseFile;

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
// into the field (its memory is kept from row to row), unless it is borrowed.
class FieldValue {
public:
    FieldValue& operator=(std::string_view text); // 13 on a Long field
    FieldValue& operator=(BorrowedText borrowed); // 13 on a Long field
    FieldValue& operator=(std::int32_t number);   // 13 on a Text or Memo field
    FieldValue& operator=(NullValue);

    bool isNull() const { return kind == Kind::Null; }

private:
    friend class Recordset;
    friend class Database;
    enum class Kind { Null, Number, Text };
    std::string_view text() const { return isBorrowed ? borrowed : std::string_view(copy); }

    Kind kind = Kind::Null;
    bool numeric = false; // the column is a Long field
    std::int32_t number = 0;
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
// the Value of fields by name, Update, which hands the row to the file.
class Recordset {
public:
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    // The field named `name` (case-sensitive); 3265 when the table has none.
    RecordsetField& Fields(std::string_view name);

    // Starts a new row with every field NULL.
    void AddNew();
    // Adds the row: 3315 for a zero-length text where the field forbids it,
    // or the writer's error (61 for a full disk or a file at its 2 GB). On
    // failure nothing of the row is in the file, its values stay and Update
    // may be called again; 3020 without a pending AddNew.
    void Update();

    // The bookmark (the row's number, from 1) of the row added last; 3021
    // before the first.
    std::int64_t LastModified() const;
    // The row the cursor stands on; setting it moves the cursor there.
    std::int64_t Bookmark() const { return current; }
    void Bookmark(std::int64_t bookmark);

    // Every later call raises 3420.
    void Close();

private:
    friend class Database;
    Recordset(std::shared_ptr<DatabaseFile> file, std::size_t tableNumber, std::string table,
              std::vector<RecordsetField> fields, std::vector<bool> forbidsZeroLength);
    void requireOpen() const;

    std::shared_ptr<DatabaseFile> file;
    std::size_t tableNumber; // in the file's order of creation
    std::string table;
    std::vector<RecordsetField> fields;
    std::vector<bool> forbidsZeroLength;
    std::vector<CellValue> row; // kept from row to row
    bool adding = false;
    std::int64_t lastModified = 0;
    std::int64_t current = 0;
};

} // namespace quarnel::jet
