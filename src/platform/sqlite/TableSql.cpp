#include "platform/sqlite/TableSql.h"

namespace quarnel::sqlite {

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

std::string declaredType(const dao::Field& field) {
    switch (field.Type) {
    case dao::FieldType::Long:
        return "INTEGER";
    case dao::FieldType::Text:
        return "VARCHAR(" + std::to_string(field.Size > 0 ? field.Size : dao::DefaultTextSize) +
               ")";
    case dao::FieldType::Memo:
        return "TEXT";
    }
    return "TEXT";
}

std::string columnSql(const dao::Field& field) {
    std::string name = quoteIdentifier(field.Name);
    std::string sql = name + " " + declaredType(field);
    bool isText = field.Type == dao::FieldType::Text || field.Type == dao::FieldType::Memo;
    // Compared with '' rather than through length(): length() needs a
    // NUL-terminated copy of every value and stops at a NUL byte inside one.
    // NULL passes either way.
    if (isText && !field.AllowZeroLength) sql += " CHECK(" + name + " <> '')";
    return sql;
}

} // namespace

std::string createTableSql(const dao::TableDef& table) {
    std::string sql = "CREATE TABLE " + quoteIdentifier(table.Name) + " (";
    const char* separator = "\n  ";
    for (const dao::Field& field : table.Fields) {
        sql += separator;
        sql += columnSql(field);
        separator = ",\n  ";
    }
    sql += "\n)";
    return sql;
}

} // namespace quarnel::sqlite
