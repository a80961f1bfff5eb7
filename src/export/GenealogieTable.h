#pragma once

#include "ged/FieldSelection.h"
#include "ged/GEDRecord.h"
#include "platform/dao/TableDef.h"
#include "runtime/Text.h"

#include <array>
#include <string>
#include <string_view>

namespace quarnel::genealogie {

// The table every database export writes, whatever engine is below it.
inline constexpr std::string_view TableName = "Genealogie";

// The column types, with the codes of the engine's object interface.
enum class ColumnType : int { Long = 4, Text = 10, Memo = 12 };

// One column of Genealogie: its definition and what a row writes into it.
struct Column {
    std::string_view name;
    ColumnType type;
    int size;           // declared text size; 0: the engine's default
    bool autoIncrement; // set instead of AllowZeroLength
    bool allowZeroLength;
    int box;           // the check box that writes it; 0: always written
    RecordField field; // the record field it takes
    bool trimmed;      // leading and trailing blanks removed first
};

// The table in column order, which is also box order. The columns of the
// parents' box are part of the table only when that box is ticked at the
// start of the run (hasColumn).
inline constexpr std::array<Column, 18> columns = {{
    {"DatensatzNr", ColumnType::Long, 0, true, false, 0, nullptr, false},
    {"IndexNr", ColumnType::Text, 10, false, false, 1, &RecordView::IndexNr, false},
    {"Nachname", ColumnType::Text, 0, false, false, 2, &RecordView::Nachname, false},
    {"Vorname", ColumnType::Text, 0, false, true, 2, &RecordView::Vorname, false},
    {"GebDatum", ColumnType::Text, 10, false, true, 3, &RecordView::GebDatum, false},
    {"GebOrt", ColumnType::Text, 0, false, true, 3, &RecordView::GebOrt, false},
    {"TaufDatum", ColumnType::Text, 10, false, true, 4, &RecordView::TaufDatum, false},
    {"TaufOrt", ColumnType::Text, 0, false, true, 4, &RecordView::TaufOrt, false},
    {"TodDatum", ColumnType::Text, 10, false, true, 5, &RecordView::TodDatum, false},
    {"TodOrt", ColumnType::Text, 0, false, true, 5, &RecordView::TodOrt, false},
    {"Beruf", ColumnType::Text, 0, false, true, 6, &RecordView::Beruf, false},
    {"Geschlecht", ColumnType::Text, 9, false, true, 7, &RecordView::Geschlecht, false},
    {"Family", ColumnType::Text, 10, false, true, 8, &RecordView::Family, false},
    {"Notiz", ColumnType::Memo, 0, false, true, 9, &RecordView::Notiz, true},
    {"Quelle", ColumnType::Memo, 0, false, true, 10, &RecordView::Quelle, true},
    {"Eltern", ColumnType::Text, 10, false, true, 11, &RecordView::Eltern, false},
    {"Vater", ColumnType::Text, 10, false, true, 11, &RecordView::Vater, false},
    {"Mutter", ColumnType::Text, 10, false, true, 11, &RecordView::Mutter, false},
}};

// Whether a run whose tables were chosen with `fields` has the column.
inline bool hasColumn(const Column& column, const FieldSelection& fields) {
    return column.box != FieldSelection::ParentsBox || fields.has(FieldSelection::ParentsBox);
}

// What a record puts into one of the text columns.
struct CellText {
    bool assigned; // false: the column's box is not selected, it stays NULL
    bool null;     // an empty value where zero-length text is forbidden
    std::string_view text;
};

inline CellText cellOf(const Column& column, const RecordView& record,
                       const FieldSelection& fields) {
    if (!fields.has(column.box)) return {false, true, {}};
    std::string_view value = record.*column.field;
    if (column.trimmed) value = text::Trim(value);
    // An individual without a name still gets its row.
    if (value.empty() && !column.allowZeroLength) return {true, true, {}};
    return {true, false, value};
}

// A column's definition through the database objects: a fresh field object
// with Name, Type, Size where the table gives one, then Attributes or
// AllowZeroLength, appended to the definition. Any column table of this
// shape (Genealogie, Familien) is defined by it.
template <class AnyColumn> void appendField(dao::TableDef& table, const AnyColumn& column) {
    dao::Field field;
    field.Name = column.name;
    field.Type = static_cast<dao::FieldType>(column.type);
    if (column.size > 0) field.Size = column.size;
    if (column.autoIncrement)
        field.Attributes = dao::FieldAttribute::AutoIncrement;
    else
        field.AllowZeroLength = column.allowZeroLength;
    table.Fields.Append(std::move(field));
}

// The table definition for a run whose tables were chosen with `fields`.
template <class Database>
dao::TableDef defineTable(const Database& db, const FieldSelection& fields) {
    dao::TableDef table = db.CreateTableDef(std::string(TableName));
    for (const Column& column : columns)
        if (hasColumn(column, fields)) appendField(table, column);
    return table;
}

} // namespace quarnel::genealogie
