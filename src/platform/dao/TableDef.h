#pragma once

#include "platform/dao/DaoError.h"
#include "platform/dao/Field.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarnel::dao {

// Whether two table or field names name the same thing. Both engines compare
// names without regard to the case of the ASCII letters ("Name" and "NAME"
// are one column); every other character counts as it is.
bool sameName(std::string_view a, std::string_view b);

// The Fields of a table definition, in the order they were appended.
class FieldList {
public:
    // Takes the field over. A field without a name (3001), a name appended
    // before by sameName (3191) or a text size outside 0..255 (3001) is refused.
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

} // namespace quarnel::dao
