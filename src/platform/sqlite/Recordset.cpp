#include "platform/sqlite/Recordset.h"

#include "platform/sqlite/SqliteError.h"

#include <sqlite3.h>

namespace quarnel::sqlite {

void Recordset::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Recordset::Recordset(sqlite3* connection, std::string table,
                     std::vector<dao::RecordsetField> fields, sqlite3_stmt* insert)
    : dao::Recordset(std::move(table), fields), connection(connection),
      boundNull(fields.size(), true), insert(insert) {}

void Recordset::bindRow(const std::vector<dao::RecordsetField>& fields) {
    sqlite3_stmt* statement = insert.get();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dao::FieldValue& value = fields[i].Value;
        int index = static_cast<int>(i) + 1;
        bool isNull = value.isNull();
        if (isNull && boundNull[i]) continue;
        int rc = SQLITE_OK;
        switch (value.kind()) {
        case dao::FieldValue::Kind::Null:
            rc = sqlite3_bind_null(statement, index);
            break;
        case dao::FieldValue::Kind::Number:
            rc = sqlite3_bind_int64(statement, index, value.number());
            break;
        case dao::FieldValue::Kind::Text: {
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

std::int64_t Recordset::addRow(const std::vector<dao::RecordsetField>& fields) {
    bindRow(fields);
    int rc = sqlite3_step(insert.get());
    if (rc != SQLITE_DONE) {
        RuntimeError failure = engineError(connection, rc);
        sqlite3_reset(insert.get());
        throw failure;
    }
    sqlite3_reset(insert.get());
    return sqlite3_last_insert_rowid(connection);
}

} // namespace quarnel::sqlite
