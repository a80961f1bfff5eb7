#include "platform/sqlite/Recordset.h"

#include "platform/sqlite/SqliteError.h"

#include <sqlite3.h>

namespace quarnel::sqlite {

void FieldValue::requireText() const {
    if (numeric) throw engineError(err::TypeMismatch, {});
}

FieldValue& FieldValue::operator=(std::string_view value) {
    requireText();
    // clear and append: the capacity stays, and no overlap check as in assign.
    copy.clear();
    copy.append(value);
    kind = Kind::Text;
    isBorrowed = false;
    return *this;
}

FieldValue& FieldValue::operator=(BorrowedText value) {
    requireText();
    kind = Kind::Text;
    borrowed = value.text;
    isBorrowed = true;
    return *this;
}

FieldValue& FieldValue::operator=(std::int32_t value) {
    kind = Kind::Number;
    number = value;
    return *this;
}

FieldValue& FieldValue::operator=(NullValue) {
    kind = Kind::Null;
    return *this;
}

void Recordset::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Recordset::Recordset(sqlite3* connection, std::string table, std::vector<RecordsetField> fields,
                     sqlite3_stmt* insert)
    : connection(connection), table(std::move(table)), fields(std::move(fields)),
      boundNull(this->fields.size(), true), insert(insert) {}

Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

void Recordset::requireOpen() const {
    if (!insert) throw engineError(err::ObjectClosed, "Recordset " + table);
}

RecordsetField& Recordset::Fields(std::string_view name) {
    requireOpen();
    for (RecordsetField& field : fields)
        if (field.Name == name) return field;
    throw engineError(err::ItemNotFound, name);
}

void Recordset::AddNew() {
    requireOpen();
    for (RecordsetField& field : fields)
        field.Value = Null;
    adding = true;
}

void Recordset::bindRow() {
    sqlite3_stmt* statement = insert.get();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldValue& value = fields[i].Value;
        int index = static_cast<int>(i) + 1;
        bool isNull = value.kind == FieldValue::Kind::Null;
        if (isNull && boundNull[i]) continue;
        int rc = SQLITE_OK;
        switch (value.kind) {
        case FieldValue::Kind::Null:
            rc = sqlite3_bind_null(statement, index);
            break;
        case FieldValue::Kind::Number:
            rc = sqlite3_bind_int64(statement, index, value.number);
            break;
        case FieldValue::Kind::Text: {
            // The text stays untouched until the step is done: no copy. An
            // empty view may have no data at all, which SQLite would bind as
            // NULL: an empty text stays a text.
            std::string_view text = value.text();
            rc = sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                                     SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK) throw engineError(connection, rc);
        boundNull[i] = isNull;
    }
}

void Recordset::Update() {
    requireOpen();
    if (!adding) throw engineError(err::UpdateWithoutAddNew, table);
    bindRow();
    int rc = sqlite3_step(insert.get());
    if (rc != SQLITE_DONE) {
        RuntimeError failure = engineError(connection, rc);
        sqlite3_reset(insert.get());
        throw failure;
    }
    sqlite3_reset(insert.get());
    adding = false;
    lastModified = sqlite3_last_insert_rowid(connection);
}

std::int64_t Recordset::LastModified() const {
    requireOpen();
    if (lastModified == 0) throw engineError(err::NoCurrentRecord, table);
    return lastModified;
}

void Recordset::Bookmark(std::int64_t bookmark) {
    requireOpen();
    // The cursor only adds rows: its bookmarks are rowids up to the last one.
    if (bookmark <= 0 || bookmark > lastModified)
        throw engineError(err::InvalidBookmark, std::to_string(bookmark));
    current = bookmark;
}

void Recordset::Close() {
    insert.reset();
    adding = false;
}

} // namespace quarnel::sqlite
