#pragma once

#include "GenealogieTable.h"
#include "SheetColumns.h"
#include "ged/FamilyRecord.h"
#include "platform/dao/FieldValue.h"
#include "platform/dao/TableDef.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::familien {

// The second table of a database export, one row per family record, written
// when the family box is ticked at the start of the run; its text file and
// its worksheet have the same columns but DatensatzNr.
inline constexpr std::string_view TableName = "Familien";

using genealogie::ColumnType;

// One column of Familien: its definition, its label in the text file's and
// the workbook's header, and what a family writes into it.
struct Column {
    std::string_view name;
    ColumnType type;
    int size; // declared text size; 0: the engine's default
    bool autoIncrement;
    bool allowZeroLength;
    std::string_view label; // empty: a database column only
    FamilyField field;      // the family field it takes
    bool date;              // a date column: text format in the workbook
};

inline constexpr std::array<Column, 8> columns = {{
    {"DatensatzNr", ColumnType::Long, 0, true, false, {}, nullptr, false},
    {"IndexNr", ColumnType::Text, 10, false, false, "Index", &FamilyView::IndexNr, false},
    {"Mann", ColumnType::Text, 10, false, true, "Mann", &FamilyView::Mann, false},
    {"Frau", ColumnType::Text, 10, false, true, "Frau", &FamilyView::Frau, false},
    {"HeiratDatum", ColumnType::Text, 10, false, true, "Heiratsdatum", &FamilyView::HeiratDatum, true},
    {"HeiratOrt", ColumnType::Text, 0, false, true, "Heiratsort", &FamilyView::HeiratOrt, false},
    {"ScheidDatum", ColumnType::Text, 10, false, true, "Scheidungsdatum", &FamilyView::ScheidDatum, true},
    {"Kinder", ColumnType::Memo, 0, false, true, "Kinder", &FamilyView::Kinder, false},
}};

// The columns a text file or a workbook writes: all but DatensatzNr.
inline constexpr std::size_t firstWritten = 1;

// The columns of the .xlsx workbook's and the CSV file's families, and a
// family's cells in them.
inline constexpr std::array<TableColumn, columns.size() - firstWritten> tableColumns = [] {
    std::array<TableColumn, columns.size() - firstWritten> table{};
    for (std::size_t i = firstWritten; i < columns.size(); ++i)
        table[i - firstWritten] = {columns[i].label, columns[i].date};
    return table;
}();

inline std::array<std::string_view, tableColumns.size()> cellsOf(const FamilyView& family) {
    std::array<std::string_view, tableColumns.size()> cells{};
    for (std::size_t i = firstWritten; i < columns.size(); ++i)
        cells[i - firstWritten] = family.*columns[i].field;
    return cells;
}

// What a family puts into one of the text columns: as for Genealogie, an
// empty value where zero-length text is forbidden is NULL.
inline genealogie::CellText cellOf(const Column& column, const FamilyView& family) {
    std::string_view value = family.*column.field;
    if (value.empty() && !column.allowZeroLength) return {true, true, {}};
    return {true, false, value};
}

// One row's values through the cursor's field values, in table order:
// DatensatzNr = number, then every text column, NULL or text borrowed from
// the family (which outlives the Update).
inline void assignRow(const std::array<dao::FieldValue*, columns.size()>& values,
                      const FamilyView& family, std::int64_t number) {
    *values[0] = static_cast<std::int32_t>(number);
    for (std::size_t i = 1; i < columns.size(); ++i) {
        genealogie::CellText cell = cellOf(columns[i], family);
        if (cell.null)
            *values[i] = dao::Null;
        else
            *values[i] = dao::borrow(cell.text);
    }
}

template <class Database> dao::TableDef defineTable(const Database& db) {
    dao::TableDef table = db.CreateTableDef(std::string(TableName));
    for (const Column& column : columns)
        genealogie::appendField(table, column);
    return table;
}

} // namespace quarnel::familien
