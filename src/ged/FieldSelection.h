#pragma once

#include "GEDRecord.h"

#include <span>
#include <string>

namespace quarnel {

// Which field groups an export writes: the twelve check boxes GEDCheck(1) to
// GEDCheck(12). Boxes 1 to 10 are read at the moment each record is written;
// box n stands for the fields fieldsOf(n), written in box order. Boxes 11
// (the parents' columns) and 12 (the family table) shape the tables and the
// reading of the file, and so count as they were when the run began.
class FieldSelection {
public:
    static constexpr int BoxCount = 12;
    static constexpr int ParentsBox = 11;  // Eltern, Vater, Mutter of each individual
    static constexpr int FamiliesBox = 12; // the table of the family records

    // The window's default: boxes 1, 2, 3, 4, 5 and 8.
    static FieldSelection defaults();

    bool has(int box) const { return box >= 1 && box <= BoxCount && (boxes_ >> (box - 1) & 1u); }
    void set(int box, bool selected = true);

    bool operator==(const FieldSelection&) const = default;

private:
    unsigned boxes_ = 0; // bit n-1 for box n
};

using RecordField = std::string_view RecordView::*;

// The record fields of box 1..12, in the order they are written; box 12 has
// none, it writes a table of its own.
std::span<const RecordField> fieldsOf(int box);

} // namespace quarnel
