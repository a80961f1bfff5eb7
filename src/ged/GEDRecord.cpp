#include "FieldSelection.h"
#include "GEDRecord.h"

#include <utility>

namespace quarnel {

GEDRecord copyOf(const RecordView& record) {
    GEDRecord copy;
    for (std::size_t i = 0; i < everyField<std::string>.size(); ++i)
        copy.*everyField<std::string>[i] = record.*everyField<std::string_view>[i];
    copy.NotizCut = record.NotizCut;
    copy.QuelleCut = record.QuelleCut;
    return copy;
}

RecordView viewOf(const GEDRecord& record) {
    RecordView view;
    for (std::size_t i = 0; i < everyField<std::string>.size(); ++i)
        view.*everyField<std::string_view>[i] = record.*everyField<std::string>[i];
    view.NotizCut = record.NotizCut;
    view.QuelleCut = record.QuelleCut;
    return view;
}

FieldSelection FieldSelection::defaults() {
    FieldSelection s;
    for (int box : {1, 2, 3, 4, 5, 8}) s.set(box);
    return s;
}

void FieldSelection::set(int box, bool selected) {
    if (box < 1 || box > BoxCount) return;
    unsigned bit = 1u << (box - 1);
    boxes_ = selected ? boxes_ | bit : boxes_ & ~bit;
}

std::span<const RecordField> fieldsOf(int box) {
    // First field and field count of each box.
    static constexpr std::array<std::pair<int, int>, 12> boxes = {{
        {0, 1}, {1, 2}, {3, 2}, {5, 2}, {7, 2}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1},
        {14, 3}, {17, 0},
    }};
    if (box < 1 || box > FieldSelection::BoxCount) return {};
    auto [first, count] = boxes[box - 1];
    return std::span<const RecordField>(everyField<std::string_view>).subspan(first, count);
}

} // namespace quarnel
