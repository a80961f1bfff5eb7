#pragma once

// The small table the tests of the database objects write in every engine,
// and how they catch what a call raises.

#include "platform/dao/Database.h"
#include "platform/dao/DatabaseOptions.h"
#include "runtime/RuntimeError.h"

#include <functional>
#include <string>

namespace quarnel::test {

// The options the exports create their databases with.
inline constexpr int CreateOptions = dao::DatabaseOption::Version30 | dao::DatabaseOption::Encrypt;

inline dao::Field field(std::string name, dao::FieldType type, int size, bool allowZeroLength,
                        long attributes = 0) {
    dao::Field f;
    f.Name = std::move(name);
    f.Type = type;
    f.Size = size;
    f.AllowZeroLength = allowZeroLength;
    f.Attributes = attributes;
    return f;
}

// The error a call raises (number and description); number 0 when it raises none.
inline RuntimeError raisedError(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& e) {
        return e;
    }
    return RuntimeError(0, "");
}

inline int raised(const std::function<void()>& call) {
    return raisedError(call).number();
}

// The table Leute: Nr (long, auto-increment), Name (text 10, no zero-length),
// Ort (text, engine default size), Notiz (memo).
inline dao::TableDef leute(const dao::Database& db) {
    dao::TableDef table = db.CreateTableDef("Leute");
    table.Fields.Append(
        field("Nr", dao::FieldType::Long, 0, false, dao::FieldAttribute::AutoIncrement));
    table.Fields.Append(field("Name", dao::FieldType::Text, 10, false));
    table.Fields.Append(field("Ort", dao::FieldType::Text, 0, true));
    table.Fields.Append(field("Notiz", dao::FieldType::Memo, 0, true));
    return table;
}

} // namespace quarnel::test
