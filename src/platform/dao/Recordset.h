#pragma once

#include "platform/dao/FieldValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::dao {

// A table cursor from Database::OpenRecordset that adds rows: AddNew, assign
// the Value of fields by name, Update, which hands the row to the engine. The
// engine's cursor supplies how a row is stored (addRow) and when the cursor
// is open; the rules of the calls are the same for every engine.
class Recordset {
public:
    virtual ~Recordset();

    // The field named `name` (case-sensitive); 3265 when the table has none.
    RecordsetField& Fields(std::string_view name);

    // Starts a new row with every field NULL.
    void AddNew();
    // Adds the row, with the engine's error where it refuses it (3315 for a
    // zero-length text where the field forbids it, 61 for a full disk). On
    // failure nothing of the row is stored, its values stay and Update may
    // be called again; 3020 without a pending AddNew.
    void Update();

    // The bookmark (the row's number in its table, from 1) of the row added
    // last; 3021 before the first.
    std::int64_t LastModified() const;
    // The row the cursor stands on; setting it moves the cursor there (3159
    // for a bookmark never handed out: the cursor only adds rows).
    std::int64_t Bookmark() const { return current; }
    void Bookmark(std::int64_t bookmark);

    // Every later call raises 3420.
    void Close();

protected:
    Recordset(std::string table, std::vector<RecordsetField> fields);
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    const std::string& tableName() const { return table; }

    // The engine's part. isOpen is false once the cursor or its database is
    // closed. addRow stores the row of `fields` and returns its bookmark, or
    // throws and stores nothing of it. release lets go of what the cursor
    // holds of the engine.
    virtual bool isOpen() const = 0;
    virtual std::int64_t addRow(const std::vector<RecordsetField>& fields) = 0;
    virtual void release() = 0;

private:
    void requireOpen() const;

    std::string table;
    std::vector<RecordsetField> fields;
    bool adding = false;
    std::int64_t lastModified = 0;
    std::int64_t current = 0;
};

} // namespace quarnel::dao
