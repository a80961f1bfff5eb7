#pragma once

#include "platform/dao/TableDef.h"

#include <string>
#include <string_view>

namespace quarnel::sqlite {

// The CREATE TABLE statement for a definition: Long as INTEGER, Text as
// VARCHAR(Size, 50 when 0), Memo as TEXT, AllowZeroLength = false as
// CHECK(column <> ''); names quoted; nothing else. Size is declared and not
// enforced: a longer value is stored whole. AutoIncrement is kept in the
// definition only: the column is a plain INTEGER that takes the value
// assigned to it, with no key behind it.
std::string createTableSql(const dao::TableDef& table);

// name in double quotes, inner double quotes doubled: an SQL identifier.
std::string quoteIdentifier(std::string_view name);

} // namespace quarnel::sqlite
