#pragma once

#include "ExportHost.h"
#include "platform/spreadsheet/Utf16.h"
#include "runtime/NumberFormat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// A workbook cell holds at most 32,767 UTF-16 units: a longer text is cut
// there rather than lose the workbook, and each cut is remembered, so that
// the completion text counts them and the host names each one.
class CellCuts {
public:
    static constexpr std::size_t MaxCellUnits = 32767;

    // The value as the cell takes it. `column` is the header label; it must
    // outlive this object.
    std::string_view cut(std::string_view value, std::int64_t record, std::string_view column) {
        // A UTF-8 text of at most that many bytes has at most that many units.
        if (value.size() <= MaxCellUnits) return value;
        std::size_t keep = spreadsheet::utf8PrefixOfUnits(value, MaxCellUnits);
        if (keep == value.size()) return value;
        cuts_.push_back({record, column});
        return value.substr(0, keep);
    }

    // Names each cut to the host and returns what the completion text adds
    // (", 2 Zellen auf 32.767 Zeichen gekürzt"), or nothing.
    std::string report(ExportHost& host) const {
        if (cuts_.empty()) return {};
        for (const Cut& cut : cuts_)
            host.valueCut(cut.record, cut.column, MaxCellUnits);
        std::string note = ", ";
        appendGrouped(note, static_cast<std::int64_t>(cuts_.size()));
        note += cuts_.size() == 1 ? " Zelle" : " Zellen";
        return note + " auf 32.767 Zeichen gekürzt";
    }

private:
    struct Cut {
        std::int64_t record;
        std::string_view column;
    };
    std::vector<Cut> cuts_;
};

} // namespace quarnel
