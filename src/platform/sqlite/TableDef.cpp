#include "platform/sqlite/TableDef.h"

#include "platform/sqlite/SqliteError.h"

#include <algorithm>

namespace quarnel::sqlite {

void FieldList::Append(Field field) {
    if (field.Name.empty()) throw engineError(err::InvalidArgument, "Feld ohne Namen");
    bool taken = std::any_of(fields.begin(), fields.end(),
                             [&](const Field& f) { return f.Name == field.Name; });
    if (taken) throw engineError(err::DuplicateName, field.Name);
    if (field.Type == FieldType::Text && (field.Size < 0 || field.Size > MaxTextSize))
        throw engineError(err::InvalidArgument,
                          "Feldgröße " + std::to_string(field.Size) + " von " + field.Name);
    fields.push_back(std::move(field));
}

std::string quoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace {

std::string declaredType(const Field& field) {
    switch (field.Type) {
    case FieldType::Long:
        return "INTEGER";
    case FieldType::Text:
        return "VARCHAR(" + std::to_string(field.Size > 0 ? field.Size : DefaultTextSize) + ")";
    case FieldType::Memo:
        return "TEXT";
    }
    return "TEXT";
}

std::string columnSql(const Field& field) {
    std::string name = quoteIdentifier(field.Name);
    std::string sql = name + " " + declaredType(field);
    bool isText = field.Type == FieldType::Text || field.Type == FieldType::Memo;
    // Compared with '' rather than through length(): length() needs a
    // NUL-terminated copy of every value and stops at a NUL byte inside one.
    // NULL passes either way.
    if (isText && !field.AllowZeroLength) sql += " CHECK(" + name + " <> '')";
    return sql;
}

} // namespace

std::string createTableSql(const TableDef& table) {
    std::string sql = "CREATE TABLE " + quoteIdentifier(table.Name) + " (";
    const char* separator = "\n  ";
    for (const Field& field : table.Fields) {
        sql += separator;
        sql += columnSql(field);
        separator = ",\n  ";
    }
    sql += "\n)";
    return sql;
}

} // namespace quarnel::sqlite
