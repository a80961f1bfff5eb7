#include "FuzzTargets.h"

#include "CollectedRecords.h"
#include "FailingSink.h"
#include "ScriptedHost.h"
#include "export/SqliteExport.h"
#include "export/ExcelExport.h"
#include "export/TextExport.h"
#include "ged/ExtractDatum.h"
#include "ged/ParallelScan.h"
#include "ged/RecordScanner.h"
#include "runtime/LineReader.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"
#include "runtime/TextDecoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace quarnel::fuzz {

namespace {

namespace fs = std::filesystem;

std::string_view asText(Input data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

void require(bool condition, const std::string& what) {
    if (!condition) throw Finding(what);
}

// An anonymous file in memory holding the bytes, opened by its /proc path, so
// that the reader reads it like any other file.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("ged", MFD_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("memfd_create");
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) throw std::runtime_error("memfd write");
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// A folder for the files of one process, on a memory file system where there
// is one (SQLite syncs every commit), removed at exit.
const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "quarnel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratchFolder(), ec);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// Replaces the line ends CR LF, CR and LF by LF.
std::string normalisedLineEnds(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool isPlainAscii(std::string_view s) {
    for (char c : s)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::vector<std::string_view> splitAt(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// ---- records from bytes ------------------------------------------------------

// The fields of a record in GEDRecord order: the column order of the database.
constexpr const auto& recordFields = everyField<std::string>;

struct Records {
    FieldSelection fields;
    std::uint8_t options = 0; // free bits for the target
    std::vector<GEDRecord> list;
};

// Byte 0: boxes 3 to 10 (boxes 1 and 2 are always selected, as in the
// window); byte 1: options; then records separated by 0x1E, their fields
// (GEDRecord order) by 0x1F. Field bytes are decoded as the line reader does,
// since the scanner only ever sees decoded text.
Records decodeRecords(Input data) {
    Records r;
    r.fields.set(1);
    r.fields.set(2);
    if (data.size() >= 1)
        for (int box = 3; box <= FieldSelection::BoxCount; ++box)
            r.fields.set(box, (data[0] >> (box - 3)) & 1);
    if (data.size() >= 2) r.options = data[1];
    if (data.size() <= 2) return r;
    TextDecoder decoder;
    std::string scratch;
    for (std::string_view chunk : splitAt(asText(data.subspan(2)), '\x1E')) {
        GEDRecord& record = r.list.emplace_back();
        std::vector<std::string_view> values = splitAt(chunk, '\x1F');
        for (std::size_t i = 0; i < values.size() && i < recordFields.size(); ++i)
            record.*recordFields[i] = decoder.decode(values[i], scratch);
        if (r.list.size() == 200) break;
    }
    return r;
}

// Drives a target through its actions the way the export run does, without
// a GED file: open, start action, record actions, end action, completion.
// False when the target raised a run-time error (which the run would show).
bool runTarget(ExportTarget& target, test::ScriptedHost& host, const Records& records) {
    ExportSteps steps(host);
    try {
        target.open(steps);
        target.begin(records.fields, steps);
        std::int32_t number = 0;
        for (const GEDRecord& record : records.list)
            target.write(viewOf(record), ++number, records.fields, steps);
        target.finish(steps);
        target.afterCompletion(host, steps);
        return true;
    } catch (const RuntimeError&) {
        target.abandon();
        return false;
    } catch (const RunCancelled&) {
        target.abandon();
        return false;
    }
}

// A cell's text: valid UTF-8 cut to at most 32,767 UTF-16 units, never
// inside a character.
std::string_view cellText(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        if (units > 32767) return s.substr(0, i);
        i += length;
    }
    return s;
}

// ---- scanner ---------------------------------------------------------------

using Collected = test::CollectedRecords;

// ---- workbook expectations ---------------------------------------------------

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The cells the workbook should hold: the header labels and, per record, the
// fields of the selected boxes 1 to 8.
std::string expectedCells(const Records& records) {
    static constexpr std::array<std::array<std::string_view, 2>, 8> labels = {{
        {"Index", {}},
        {"Nachname", "Vorname"},
        {"Geburtsdatum", "Geburtsort"},
        {"Taufdatum", "Taufort"},
        {"Todesdatum", "Todesort"},
        {"Beruf", {}},
        {"Geschlecht", {}},
        {"Family-Index", {}},
    }};
    std::vector<std::vector<std::string_view>> rows(1);
    for (int box = 1; box <= 8; ++box)
        if (records.fields.has(box))
            for (std::string_view label : labels[box - 1])
                if (!label.empty()) rows[0].push_back(label);
    for (const GEDRecord& record : records.list) {
        auto& row = rows.emplace_back();
        RecordView view = viewOf(record);
        for (int box = 1; box <= 8; ++box)
            if (records.fields.has(box))
                for (RecordField field : fieldsOf(box))
                    row.push_back(cellText(view.*field));
    }
    std::string json = "{\"sheet\": \"Tabelle1\", \"rows\": [";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        json += r ? ",\n [" : "\n [";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c) json += ", ";
            appendJsonString(json, rows[r][c]);
        }
        json += ']';
    }
    json += "]}\n";
    return json;
}

// ---- dates ---------------------------------------------------------------------

constexpr bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The groups of figures in s, each without its leading zeros (a year "0874"
// written for "874" is the same year), sorted.
std::vector<std::string_view> digitGroups(std::string_view s) {
    std::vector<std::string_view> groups;
    for (std::size_t i = 0; i < s.size();) {
        if (!isAsciiDigit(s[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && isAsciiDigit(s[end]))
            ++end;
        std::size_t first = i;
        while (first + 1 < end && s[first] == '0')
            ++first;
        groups.push_back(s.substr(first, end - first));
        i = end;
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

} // namespace

void lineReader(Input data) {
    std::string_view bytes = asText(data);
    MemoryFile file(bytes);
    LineReader reader(file.path());
    std::string joined;
    std::string_view line;
    std::size_t lines = 0;
    std::size_t lastBytesRead = 0;
    std::vector<std::string> all;
    while (reader.next(line)) {
        require(line.find_first_of("\r\n") == std::string_view::npos, "line end inside a line");
        require(isValidUtf8(line), "line is not UTF-8");
        require(reader.bytesRead() >= lastBytesRead, "bytesRead went back");
        lastBytesRead = reader.bytesRead();
        require(++lines <= bytes.size() + 1, "more lines than bytes");
        require(reader.lineNumber() == lines, "line number differs");
        if (lines > 1) joined += '\n';
        joined += line;
        all.emplace_back(line);
    }
    require(!reader.next(line), "a line after the end");
    if (isPlainAscii(bytes)) {
        std::string expected = normalisedLineEnds(bytes);
        if (!expected.empty() && expected.back() == '\n') expected.pop_back();
        require(joined == expected, "ASCII text changed on the way");
    }

    // With a limit of a few bytes: the lines up to it come as before, a
    // longer one that is not needed (here: level 3) as its head, and one
    // that is needed ends the reading with error 7.
    LineReader limited(file.path());
    const std::size_t limit = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 32;
    limited.setLineLimit(limit);
    limited.skipUnneeded([](std::string_view head) { return !head.starts_with("3 "); });
    std::size_t n = 0;
    try {
        while (limited.next(line)) {
            require(n < all.size(), "more lines with a limit");
            if (all[n].size() <= limit) require(line == all[n], "a line changed with a limit");
            ++n;
        }
        require(n == all.size(), "fewer lines with a limit");
    } catch (const RuntimeError& e) {
        require(e.number() == err::OutOfMemory, "another error than a line too long");
        require(n < all.size(), "a line too long after the last");
    }
}

void blockScan(Input data) {
    MemoryFile file(asText(data));
    std::size_t blockSize = data.empty() ? 1 : 1 + data[0] % 64;
    bool withNotes = data.empty() || (data[0] & 0x40) == 0;

    Collected lineByLine;
    {
        RecordScanner scanner(lineByLine, withNotes);
        LineReader reader(file.path());
        std::string_view line;
        while (reader.next(line))
            scanner.line(line);
        scanner.finish();
    }
    Collected inBlocks;
    LineReader reader(file.path());
    std::int32_t count = scanRecords(reader, inBlocks, withNotes, nullptr, blockSize);
    require(count == static_cast<std::int32_t>(inBlocks.records.size()), "count differs");
    require(inBlocks.starts == lineByLine.starts, "first-record calls differ");
    require(inBlocks.records == lineByLine.records, "records differ");
    require(inBlocks.numbers == lineByLine.numbers, "numbers differ");
    require(inBlocks.lasts == lineByLine.lasts, "last flags differ");
}

void recordScanner(Input data) {
    std::vector<std::string_view> lines = splitAt(asText(data), '\n');
    bool withNotes = data.empty() || (data[0] & 1) == 0;

    Collected fed;
    RecordScanner scanner(fed, withNotes);
    Collected stepped;
    RecordScanner steps(stepped, withNotes);
    std::size_t starts = 0;
    bool allUtf8 = true;
    for (std::string_view line : lines) {
        scanner.line(line);
        if (RecordScanner::IsRecordStart(line)) {
            steps.BeginRecord(line);
            ++starts;
        } else {
            steps.ApplyLine(line);
        }
        allUtf8 = allUtf8 && isValidUtf8(line);
    }
    scanner.finish();
    steps.finish();

    require(fed.records == stepped.records, "line() and the single steps disagree");
    require(fed.records.size() == starts, "not one record per record start");
    require(scanner.RecordCount() == static_cast<std::int32_t>(starts), "RecordCount is off");
    require(fed.starts == (starts > 0 ? 1 : 0), "start action not exactly once");
    for (std::size_t i = 0; i < fed.records.size(); ++i) {
        require(fed.numbers[i] == static_cast<std::int32_t>(i + 1), "records out of order");
        require(fed.lasts[i] == (i + 1 == fed.records.size()), "last flag on the wrong record");
        if (!allUtf8) continue;
        for (int box = 1; box <= FieldSelection::BoxCount; ++box)
            for (RecordField field : fieldsOf(box))
                require(isValidUtf8(viewOf(fed.records[i]).*field), "field is not UTF-8");
    }
}

void extractDatum(Input data) {
    std::string_view line = asText(data);
    std::string result = "vorher";
    Extract_Datum(line, result);
    if (text::Len(line) <= 7) {
        require(result.empty(), "short line gives a date");
        return;
    }
    std::string_view value = text::Mid(line, 8);
    // A date grows by at most three bytes ("1 JAN 5" -> "0005-01-01") and
    // takes at least seven and a blank.
    require(result.size() <= value.size() + 3 * ((value.size() + 1) / 8), "date grew");
    if (isValidUtf8(line)) require(isValidUtf8(result), "date is not UTF-8");
    require(result.find("@#") == std::string::npos, "escape left in \"" + result + "\"");
    for (std::size_t i = 0; i + 3 <= result.size(); ++i) {
        std::string_view three(result.data() + i, 3);
        bool glued = three[1] == '.' && ((isAsciiLetter(three[0]) && isAsciiDigit(three[2])) ||
                                         (isAsciiDigit(three[0]) && isAsciiLetter(three[2])));
        require(!glued || value.find(three) != std::string_view::npos,
                "figures glued to a word by a dot in \"" + result + "\"");
    }
    std::vector<std::string_view> before = digitGroups(value), after = digitGroups(result);
    require(std::includes(after.begin(), after.end(), before.begin(), before.end()),
            "figures lost in \"" + result + "\"");

    std::string same(line);
    Extract_Datum(same, same);
    require(same == result, "a line inside the result string gives another date");
}

void textExport(Input data) {
    Records records = decodeRecords(data);
    // Options: bits 0-2 the bytes per write, bits 3-7 the bytes the device
    // takes before it refuses with error 70 (0: never refuses).
    std::size_t chunk = 1 + (records.options & 7) * 97;
    std::size_t budget = (records.options >> 3) * 211;
    test::FailingSink sink(budget ? budget : SIZE_MAX, err::PermissionDenied, chunk);
    test::ScriptedHost host;
    host.onMessage = [&](const test::ShownMessage&) {
        sink.budget = budget;
        host.answers.push_back(mb::AnswerOK);
    };
    TextTarget target(sink);
    require(runTarget(target, host, records), "text export failed");

    static constexpr std::array<std::string_view, FieldSelection::BoxCount> labels = {
        "Index#",
        "Nachname#Vorname#",
        "Geburtsdatum#Gebortsort#",
        "Taufdatum#Taufort#",
        "Todesdatum#Todesort#",
        "Beruf#",
        "Geschlecht#",
        "Family#",
        "Anmerkungen#",
        "Quellen"};
    std::string expected;
    for (int box = 1; box <= FieldSelection::BoxCount; ++box)
        if (records.fields.has(box)) expected += labels[box - 1];
    expected += "\r\n";
    for (const GEDRecord& record : records.list) {
        RecordView view = viewOf(record);
        for (int box = 1; box <= FieldSelection::BoxCount; ++box)
            if (records.fields.has(box))
                for (RecordField field : fieldsOf(box)) {
                    // A # inside a value would shift the columns: U+FF03.
                    for (char c : view.*field)
                        c == '#' ? expected += "\uFF03" : expected += c;
                    expected += '#';
                }
        expected += "\r\n";
    }
    require(sink.bytes == expected, "text file differs from header and lines");
    require(target.recordsKept() == static_cast<std::int64_t>(records.list.size()),
            "records kept is off");
}

void accessExport(Input data) {
    Records records = decodeRecords(data);
    // The database table's rules through the SQLite engine, which reads the
    // rows back in this process.
    fs::path path = scratchFolder() / "fuzz.sqlite";
    fs::remove(path);
    test::ScriptedHost host;
    bool completed = false;
    {
        SqliteTarget target(path.string());
        completed = runTarget(target, host, records);
    }
    require(completed, "database export failed");

    // Which box writes each column, and whether it refuses an empty text.
    static constexpr std::array<int, 14> boxOf = {1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, 8, 9, 10};
    sqlite3* db = nullptr;
    require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
            "database cannot be opened");
    sqlite3_stmt* rows = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT DatensatzNr, IndexNr, Nachname, Vorname, GebDatum, GebOrt, "
                                "TaufDatum, TaufOrt, TodDatum, TodOrt, Beruf, Geschlecht, Family, "
                                "Notiz, Quelle FROM Genealogie ORDER BY DatensatzNr",
                                -1, &rows, nullptr);
    std::string problem = rc == SQLITE_OK ? "" : "table Genealogie cannot be read";
    std::size_t n = 0;
    while (problem.empty() && sqlite3_step(rows) == SQLITE_ROW) {
        if (n == records.list.size()) {
            problem = "more rows than records";
            break;
        }
        const GEDRecord& record = records.list[n++];
        if (sqlite3_column_int(rows, 0) != static_cast<int>(n)) problem = "DatensatzNr is off";
        // The parents' columns are not part of this table.
        for (std::size_t i = 0; i < boxOf.size() && problem.empty(); ++i) {
            int column = static_cast<int>(i) + 1;
            std::string_view value = record.*recordFields[i];
            if (i >= 12) value = text::Trim(value); // notes and sources
            bool refusesEmpty = i < 2;              // IndexNr, Nachname
            bool null = !records.fields.has(boxOf[i]) || (value.empty() && refusesEmpty);
            if (null) {
                if (sqlite3_column_type(rows, column) != SQLITE_NULL)
                    problem = "column " + std::to_string(column) + " should be NULL";
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
            int size = sqlite3_column_bytes(rows, column);
            std::string_view stored(text ? text : "", static_cast<std::size_t>(size));
            if (sqlite3_column_type(rows, column) != SQLITE_TEXT || stored != value)
                problem = "column " + std::to_string(column) + " holds \"" + std::string(stored) +
                          "\" instead of \"" + std::string(value) + "\"";
        }
    }
    if (problem.empty() && n != records.list.size()) problem = "rows missing";
    sqlite3_finalize(rows);
    sqlite3_close(db);
    require(problem.empty(), problem);
}

void excelExport(Input data) {
    Records records = decodeRecords(data);
    fs::path path = scratchFolder() / "fuzz.xls";
    fs::remove(path);
    test::ScriptedHost host;
    auto target = excelTarget(host, path.string());
    // A text longer than a cell holds is cut, and stops nothing.
    require(runTarget(*target, host, records), "workbook export failed");
    require(fs::file_size(path) > 0, "workbook not saved");
    if (const char* keep = std::getenv("QUARNEL_FUZZ_OUTPUTS")) {
        static std::atomic<int> counter = 0;
        fs::path stem = fs::path(keep) / ("workbook-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(++counter));
        fs::copy_file(path, stem.string() + ".xls", fs::copy_options::overwrite_existing);
        std::ofstream(stem.string() + ".json", std::ios::binary) << expectedCells(records);
    }
}

} // namespace quarnel::fuzz
