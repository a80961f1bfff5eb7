#pragma once

// Runs the independent checkers (check_workbook.py, check_stream.py) under
// /usr/bin/python3 and turns their verdict into a test assertion.

#include "CommandOutput.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::test {

struct ExpectedSheet {
    std::string name;
    std::vector<std::vector<std::string>> rows; // every cell's text; "" is blank
    std::vector<int> textColumns;               // columns (from 0) formatted "@"
    bool finished = true; // Arial 8, fitted widths, 12-point rows, panes, print area
};

struct ExpectedWorkbook {
    std::vector<ExpectedSheet> sheets;
    std::optional<int> activeSheet;
    bool sstContinue = false; // the shared strings continue in CONTINUE records
};

// The workbook at `path` as the readers see it, against `expected`.
::testing::AssertionResult workbookMatches(const std::string& path,
                                           const ExpectedWorkbook& expected);

// The compound file at `path` holds exactly one stream "Workbook" whose bytes
// are `stream`.
::testing::AssertionResult compoundFileHolds(const std::string& path, const std::string& stream);

std::string shellQuoted(const std::string& s);

} // namespace quarnel::test
