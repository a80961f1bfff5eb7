#pragma once

#include "platform/sqlite/Field.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarnel::sqlite {

// The Fields of a table definition, in the order they were appended.
class FieldList {
public:
    // Takes the field over. A field without a name, a name appended before or a
    // text size outside 0..255 is refused with a run-time error.
    void Append(Field field);

    std::size_t Count() const { return fields.size(); }
    const Field& operator[](std::size_t index) const { return fields[index]; }
    auto begin() const { return fields.begin(); }
    auto end() const { return fields.end(); }

private:
    std::vector<Field> fields;
};

// A table definition from Database::CreateTableDef. It exists only in memory
// until it is appended to the database's TableDefs, which creates the table.
class TableDef {
public:
    explicit TableDef(std::string name) : Name(std::move(name)) {}

    std::string Name;
    FieldList Fields;
};

// The CREATE TABLE statement for a definition: Long as INTEGER, Text as
// VARCHAR(Size, 50 when 0), Memo as TEXT, AllowZeroLength = false as
// CHECK(column <> ''); names quoted; nothing else.
std::string createTableSql(const TableDef& table);

// name in double quotes, inner double quotes doubled: an SQL identifier.
std::string quoteIdentifier(std::string_view name);

} // namespace quarnel::sqlite
