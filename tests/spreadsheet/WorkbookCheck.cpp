#include "WorkbookCheck.h"

#include "JsonText.h"
#include "TempDir.h"

namespace quarnel::test {

namespace {

const std::string Python = "/usr/bin/python3";
const std::string Here = QUARNEL_SPREADSHEET_TESTS;

std::string toJson(const ExpectedWorkbook& book) {
    std::string out = "{\"sheets\": [";
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        const ExpectedSheet& sheet = book.sheets[s];
        if (s) out += ", ";
        out += "{\"name\": ";
        appendJsonString(out, sheet.name);
        out += ", \"rows\": [";
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            out += r ? ",\n[" : "\n[";
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                if (c) out += ", ";
                appendJsonString(out, sheet.rows[r][c]);
            }
            out += ']';
        }
        out += "], \"textColumns\": [";
        for (std::size_t i = 0; i < sheet.textColumns.size(); ++i)
            out += (i ? ", " : "") + std::to_string(sheet.textColumns[i]);
        out += "], \"finished\": ";
        out += sheet.finished ? "true}" : "false}";
    }
    out += "]";
    if (book.activeSheet) out += ", \"activeSheet\": " + std::to_string(*book.activeSheet);
    out += ", \"sstContinue\": ";
    out += book.sstContinue ? "true}" : "false}";
    return out;
}

::testing::AssertionResult verdict(const CommandResult& result) {
    if (result.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "checker exit status " << result.status << ":\n"
                                         << result.output;
}

} // namespace

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

::testing::AssertionResult workbookMatches(const std::string& path,
                                           const ExpectedWorkbook& expected) {
    std::string json = path + ".expected.json";
    writeFile(json, toJson(expected));
    return verdict(runCommand(Python + " " + shellQuoted(Here + "/check_workbook.py") + " " +
                              shellQuoted(path) + " " + shellQuoted(json)));
}

::testing::AssertionResult compoundFileHolds(const std::string& path, const std::string& stream) {
    std::string raw = path + ".stream";
    writeFile(raw, stream);
    return verdict(runCommand(Python + " " + shellQuoted(Here + "/check_stream.py") + " " +
                              shellQuoted(path) + " " + shellQuoted(raw)));
}

} // namespace quarnel::test
