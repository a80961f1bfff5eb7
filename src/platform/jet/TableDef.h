#pragma once

#include "platform/jet/Field.h"
#include "platform/jet/JetWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarnel::jet {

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

// The writer's columns for a definition: Long, Text (Size, 0 for the
// engine's default) and Memo, the auto-increment bit and AllowZeroLength.
std::vector<ColumnSpec> columnSpecsOf(const TableDef& table);

} // namespace quarnel::jet
