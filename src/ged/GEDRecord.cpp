#include "FieldSelection.h"
#include "GEDRecord.h"

#include <array>

namespace quarnel {

namespace {

constexpr std::array<std::string GEDRecord::*, 14> everyField = {
    &GEDRecord::IndexNr, &GEDRecord::Nachname, &GEDRecord::Vorname,    &GEDRecord::GebDatum,
    &GEDRecord::GebOrt,  &GEDRecord::TaufDatum, &GEDRecord::TaufOrt,   &GEDRecord::TodDatum,
    &GEDRecord::TodOrt,  &GEDRecord::Beruf,    &GEDRecord::Geschlecht, &GEDRecord::Family,
    &GEDRecord::Notiz,   &GEDRecord::Quelle,
};

} // namespace

void GEDRecord::clear() {
    for (auto field : everyField) (this->*field).clear();
}

void GEDRecord::swap(GEDRecord& other) noexcept {
    for (auto field : everyField) (this->*field).swap(other.*field);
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
    static constexpr std::array<RecordField, 14> order = {
        &GEDRecord::IndexNr,   &GEDRecord::Nachname, &GEDRecord::Vorname,
        &GEDRecord::GebDatum,  &GEDRecord::GebOrt,   &GEDRecord::TaufDatum,
        &GEDRecord::TaufOrt,   &GEDRecord::TodDatum, &GEDRecord::TodOrt,
        &GEDRecord::Beruf,     &GEDRecord::Geschlecht, &GEDRecord::Family,
        &GEDRecord::Notiz,     &GEDRecord::Quelle,
    };
    // First field and field count of each box.
    static constexpr std::array<std::pair<int, int>, 10> boxes = {{
        {0, 1}, {1, 2}, {3, 2}, {5, 2}, {7, 2}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1},
    }};
    if (box < 1 || box > FieldSelection::BoxCount) return {};
    auto [first, count] = boxes[box - 1];
    return std::span<const RecordField>(order).subspan(first, count);
}

} // namespace quarnel
