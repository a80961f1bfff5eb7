#pragma once

#include "ged/FieldSelection.h"
#include "ged/GEDRecord.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace quarnel {

// One column of a table as the spreadsheet formats and CSV write it: its
// header label and whether it holds dates, formatted as text so that a date
// stays the text written.
struct TableColumn {
    std::string_view label;
    bool textFormat;
};

// The individuals' columns of the workbooks and of CSV: the workbook's
// labels, one column per record field, in box order.
struct PersonColumn {
    std::string_view label;
    int box;
    RecordField field;
    bool date;
};

inline constexpr std::array<PersonColumn, 17> personColumns = {{
    {"Index", 1, &RecordView::IndexNr, false},
    {"Nachname", 2, &RecordView::Nachname, false},
    {"Vorname", 2, &RecordView::Vorname, false},
    {"Geburtsdatum", 3, &RecordView::GebDatum, true},
    {"Geburtsort", 3, &RecordView::GebOrt, false},
    {"Taufdatum", 4, &RecordView::TaufDatum, true},
    {"Taufort", 4, &RecordView::TaufOrt, false},
    {"Todesdatum", 5, &RecordView::TodDatum, true},
    {"Todesort", 5, &RecordView::TodOrt, false},
    {"Beruf", 6, &RecordView::Beruf, false},
    {"Geschlecht", 7, &RecordView::Geschlecht, false},
    {"Family-Index", 8, &RecordView::Family, false},
    {"Anmerkungen", 9, &RecordView::Notiz, false},
    {"Quellen", 10, &RecordView::Quelle, false},
    {"Eltern-Index", 11, &RecordView::Eltern, false},
    {"Vater", 11, &RecordView::Vater, false},
    {"Mutter", 11, &RecordView::Mutter, false},
}};

// The columns of a selection and the cells of a record in them: what a
// table target writes for each individual.
class PersonRows {
public:
    // The columns of the selected boxes, in order.
    std::span<const TableColumn> columnsFor(const FieldSelection& fields) {
        select(fields);
        return header_;
    }
    // The record's cells in the columns of `fields`; valid until the next call.
    std::span<const std::string_view> cellsOf(const RecordView& record,
                                              const FieldSelection& fields) {
        select(fields);
        for (std::size_t i = 0; i < chosen_.size(); ++i)
            cells_[i] = record.*(chosen_[i]->field);
        return cells_;
    }
    // The column of cell i, as cellsOf last gave it.
    const PersonColumn& column(std::size_t i) const { return *chosen_[i]; }

private:
    // The selection is read for every record but seldom changes.
    void select(const FieldSelection& fields) {
        if (!chosen_.empty() && fields == selected_) return;
        chosen_.clear();
        header_.clear();
        for (const PersonColumn& column : personColumns) {
            if (!fields.has(column.box)) continue;
            chosen_.push_back(&column);
            header_.push_back({column.label, column.date});
        }
        cells_.assign(chosen_.size(), {});
        selected_ = fields;
    }

    FieldSelection selected_;
    std::vector<const PersonColumn*> chosen_;
    std::vector<TableColumn> header_;
    std::vector<std::string_view> cells_;
};

} // namespace quarnel
