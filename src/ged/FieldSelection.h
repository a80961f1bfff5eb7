#pragma once

#include "GEDRecord.h"

#include <span>
#include <string>

namespace quarnel {

// Which field groups an export writes: the ten check boxes GEDCheck(1) to
// GEDCheck(10), read at the moment each record is written. Box n stands for the
// fields fieldsOf(n), written in box order.
class FieldSelection {
public:
    static constexpr int BoxCount = 10;

    // The window's default: boxes 1, 2, 3, 4, 5 and 8.
    static FieldSelection defaults();

    bool has(int box) const { return box >= 1 && box <= BoxCount && (boxes_ >> (box - 1) & 1u); }
    void set(int box, bool selected = true);

    bool operator==(const FieldSelection&) const = default;

private:
    unsigned boxes_ = 0; // bit n-1 for box n
};

using RecordField = std::string_view RecordView::*;

// The record fields of box 1..10, in the order they are written.
std::span<const RecordField> fieldsOf(int box);

} // namespace quarnel
