#pragma once

#include "ExportHost.h"
#include "ExportTarget.h"
#include "ged/FieldSelection.h"
#include "ged/GEDRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// A note or source longer than the scanner holds (RecordScanner::
// maxTextLength, 64 MiB) is cut as it is read, in every format: each such
// value is remembered, so that the completion text counts them as the
// formats count the values they cut, and the host names each one.
class TextCuts {
public:
    // Remembers the cut texts of record `number` that the boxes export.
    void note(const RecordView& record, std::int32_t number, const FieldSelection& fields);

    // Names each cut to the host, in the column as `target` names it, and
    // returns what the completion text adds (", 1 Wert auf 64 MiB gekürzt"),
    // or nothing.
    std::string report(ExportHost& host, const ExportTarget& target) const;

private:
    struct Cut {
        std::int64_t record;
        int box;
        std::size_t characters; // kept
    };
    std::vector<Cut> cuts_;
};

} // namespace quarnel
