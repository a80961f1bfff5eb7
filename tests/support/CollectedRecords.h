#pragma once

// A record handler that keeps every call the scanner makes of it, so that
// tests can compare scans.

#include "ged/RecordScanner.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel::test {

struct CollectedRecords : RecordHandler {
    int starts = 0;
    std::size_t recordsBeforeStart = 0; // records handed on before firstRecord
    std::vector<GEDRecord> records;
    std::vector<std::int32_t> numbers;
    std::vector<bool> lasts;
    std::vector<GEDFamily> families;

    void firstRecord() override {
        ++starts;
        recordsBeforeStart = records.size();
    }
    void record(RecordView& r, std::int32_t number, bool last) override {
        records.push_back(copyOf(r));
        numbers.push_back(number);
        lasts.push_back(last);
    }
    void family(FamilyView& f) override { families.push_back(copyOf(f)); }
};

} // namespace quarnel::test
