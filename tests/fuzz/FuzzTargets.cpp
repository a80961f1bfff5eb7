#include "FuzzTargets.h"

#include "CollectedRecords.h"
#include "FailingSink.h"
#include "JetPageChecker.h"
#include "JsonText.h"
#include "ScriptedHost.h"
#include "export/SqliteExport.h"
#include "export/ExcelExport.h"
#include "export/TextExport.h"
#include "ged/ExtractDatum.h"
#include "ged/ParallelScan.h"
#include "ged/RecordScanner.h"
#include "platform/jet/Workspace.h"
#include "runtime/LineReader.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"
#include "runtime/TextDecoder.h"
#include "runtime/Unicode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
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
            test::appendJsonString(json, rows[r][c]);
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
    // A date grows by at most three bytes ("1 JAN 5" -> "0005-01-01", "TO 5"
    // -> "TO 0005") and takes at least four and a blank.
    require(result.size() <= value.size() + 3 * ((value.size() + 4) / 5), "date grew");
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

// ---- Jet file ------------------------------------------------------------------

// The table of the Jet target: an autonumber, a Long, texts of 10 (refusing
// the zero-length text), 50 and 255 characters, so many that a row can pass
// what a page holds, and two memos.
struct JetColumnSpec {
    const char* name;
    dao::FieldType type;
    int size;
    bool allowZeroLength;
};
constexpr std::array<JetColumnSpec, 13> jetColumns = {{
    {"Zahl", dao::FieldType::Long, 0, true},
    {"Kurz", dao::FieldType::Text, 10, false},
    {"Name", dao::FieldType::Text, 255, true},
    {"Ort", dao::FieldType::Text, 0, true},
    {"Notiz", dao::FieldType::Memo, 0, true},
    {"Quelle", dao::FieldType::Memo, 0, true},
    {"Vorname", dao::FieldType::Text, 255, true},
    {"GebOrt", dao::FieldType::Text, 0, true},
    {"TaufOrt", dao::FieldType::Text, 0, true},
    {"TodOrt", dao::FieldType::Text, 0, true},
    {"Beruf", dao::FieldType::Text, 0, true},
    {"Titel", dao::FieldType::Text, 0, true},
    {"Zusatz", dao::FieldType::Text, 0, true},
}};
constexpr std::size_t MaxJetText = 255;
constexpr std::size_t MaxJetValue = 256 << 10;

// A record's values: NULL, a number, or a text.
struct JetValue {
    bool null = true;
    std::int32_t number = 0;
    std::string text;
};
using JetRecord = std::array<JetValue, jetColumns.size()>;

// Records separated by 0x1E, their fields (jetColumns order) by 0x1F. An
// empty field is NULL, a field of the one byte 01 the zero-length text; a
// field 02 k t is t repeated 37 (k + 1) times, so that short inputs make memos
// of many pages; other bytes are decoded as the line reader does. A Long takes
// up to four bytes little-endian.
std::vector<JetRecord> jetRecords(Input data) {
    std::vector<JetRecord> records;
    TextDecoder decoder;
    std::string scratch;
    for (std::string_view chunk : splitAt(asText(data), '\x1E')) {
        JetRecord& record = records.emplace_back();
        std::vector<std::string_view> fields = splitAt(chunk, '\x1F');
        for (std::size_t i = 0; i < fields.size() && i < record.size(); ++i) {
            std::string_view f = fields[i];
            JetValue& v = record[i];
            if (f.empty()) continue;
            v.null = false;
            if (jetColumns[i].type == dao::FieldType::Long) {
                std::uint32_t n = 0;
                for (std::size_t k = 0; k < f.size() && k < 4; ++k)
                    n |= static_cast<std::uint32_t>(static_cast<unsigned char>(f[k])) << (8 * k);
                v.number = static_cast<std::int32_t>(n);
            } else if (f == "\x01") {
                v.text.clear();
            } else if (f.size() >= 2 && f[0] == '\x02') {
                std::string_view piece = decoder.decode(f.substr(2), scratch);
                std::size_t times = 37 * (static_cast<unsigned char>(f[1]) + std::size_t{1});
                for (std::size_t k = 0; k < times && v.text.size() + piece.size() <= MaxJetValue; ++k)
                    v.text += piece;
            } else {
                v.text = decoder.decode(f, scratch);
            }
        }
        if (records.size() == 200) break;
    }
    return records;
}

// The most bytes a record's row can take: the fixed part, a text's units two
// bytes each and three of the mark before a text starting with U+FEFF, a memo
// its header and at most 64 bytes kept in the row.
constexpr std::size_t MaxRowBytes = 4080;
constexpr std::size_t EngineRowLimit = 4060;
std::size_t mostRowBytes(const JetRecord& record) {
    // Column count, Nr and Zahl, an offset per variable column and the end,
    // variable count, null mask.
    std::size_t bytes = 2 + 8 + 2 * jetColumns.size() + 2 + 2;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i].null) continue;
        if (jetColumns[i].type == dao::FieldType::Memo) {
            bytes += 12 + 64;
        } else if (jetColumns[i].type == dao::FieldType::Text) {
            std::u16string units;
            utf8ToUtf16(record[i].text, units);
            bytes += 2 * cutUnits(units, MaxJetText) + 3;
        }
    }
    return bytes;
}

// The file's rows as they should read back: the autonumber, then each value,
// a Text cut to 255 UTF-16 units without splitting a pair.
// The writer keeps a leading U+FEFF only where no unit of the text has a low
// byte 00: the engine's readers take every such byte after FF FE for a switch
// of the compression mode. Elsewhere it stands in U+2060 (word joiner) for it.
void asTheWriterStoresIt(std::u16string& units) {
    if (!units.empty() && units[0] == 0xFEFF &&
        std::any_of(units.begin(), units.end(), [](char16_t u) { return (u & 0xFF) == 0; }))
        units[0] = 0x2060;
}

std::vector<test::JetCell> expectedJetRow(const JetRecord& record, std::int32_t number) {
    std::vector<test::JetCell> row{number};
    for (std::size_t i = 0; i < record.size(); ++i) {
        const JetValue& v = record[i];
        if (v.null) {
            row.emplace_back();
        } else if (jetColumns[i].type == dao::FieldType::Long) {
            row.emplace_back(v.number);
        } else {
            std::u16string units;
            utf8ToUtf16(v.text, units);
            if (jetColumns[i].type == dao::FieldType::Text)
                units.resize(cutUnits(units, MaxJetText));
            asTheWriterStoresIt(units);
            row.emplace_back(std::move(units));
        }
    }
    return row;
}

std::string describeCell(const test::JetCell& cell) {
    if (std::holds_alternative<std::monostate>(cell)) return "NULL";
    if (const auto* n = std::get_if<std::int32_t>(&cell)) return std::to_string(*n);
    const std::u16string& units = std::get<std::u16string>(cell);
    std::string text = utf16ToUtf8(units.substr(0, 60));
    return "\"" + text + (units.size() > 60 ? "…" : "") + "\" (" + std::to_string(units.size()) +
           " units)";
}

// The rows as tests/jet/reader/compare.mjs expects them: arrays of null, a
// number or a text.
std::string jsonOfRows(const std::vector<std::vector<test::JetCell>>& rows) {
    std::string json = "[";
    for (const auto& row : rows) {
        json += json.size() > 1 ? ",\n[" : "[";
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) json += ",";
            if (std::holds_alternative<std::monostate>(row[c]))
                json += "null";
            else if (const auto* n = std::get_if<std::int32_t>(&row[c]))
                json += std::to_string(*n);
            else
                test::appendJsonString(json, utf16ToUtf8(std::get<std::u16string>(row[c])));
        }
        json += "]";
    }
    return json + "]\n";
}

// Whether a row holds a text that starts with U+FEFF and has a unit whose
// low byte is 00: the engine's reader takes that byte for a switch of the
// compressed form, and today's writer does not yet avoid the form there.

// What the database objects took: the rows as they should read back, the
// records behind them, and the cells the file reports as cut.
struct JetWritten {
    std::vector<std::vector<test::JetCell>> rows;
    std::vector<const JetRecord*> records;
    std::set<std::pair<std::int64_t, int>> cuts;
};

// Adds one record; false when Update refused it, as the engine would.
bool addJetRecord(jet::Recordset& rows, const JetRecord& record) {
    rows.AddNew();
    for (std::size_t i = 0; i < record.size(); ++i) {
        dao::FieldValue& value = rows.Fields(jetColumns[i].name).Value;
        if (record[i].null)
            value = dao::Null;
        else if (jetColumns[i].type == dao::FieldType::Long)
            value = record[i].number;
        else
            value = dao::borrow(record[i].text);
    }
    // The engine's answers to a zero-length text the field forbids and to a
    // row past the page: the row is not added.
    const bool forbiddenEmpty = !record[1].null && record[1].text.empty();
    int raised = 0;
    try {
        rows.Update();
    } catch (const RuntimeError& e) {
        raised = e.number();
        require(raised == 3315 || raised == 3047,
                "Update raised " + std::to_string(raised) + ": " + e.description());
    }
    require((raised == 3315) == forbiddenEmpty, "3315 without a zero-length text, or none");
    require(raised != 3047 || mostRowBytes(record) > MaxRowBytes, "3047 for a row that fits a page");
    return raised == 0;
}

JetWritten writeJetFile(const fs::path& path, const std::vector<JetRecord>& records) {
    JetWritten written;
    jet::Workspace workspace;
    jet::Database db = workspace.CreateDatabase(path.string(), dao::GeneralLocale, 0);
    dao::TableDef table = db.CreateTableDef("Genealogie");
    table.Fields.Append({"Nr", dao::FieldType::Long, 0, dao::FieldAttribute::AutoIncrement, false});
    for (const JetColumnSpec& c : jetColumns)
        table.Fields.Append({c.name, c.type, c.size, 0, c.allowZeroLength});
    db.TableDefs().Append(table);
    jet::Recordset rows = db.OpenRecordset("Genealogie");
    for (const JetRecord& record : records) {
        if (!addJetRecord(rows, record)) continue;
        written.records.push_back(&record);
        written.rows.push_back(expectedJetRow(record, static_cast<std::int32_t>(written.rows.size()) + 1));
    }
    for (const jet::CutText& cut : db.cutTexts(0))
        written.cuts.insert({cut.row, cut.column});
    require(db.cutCount() == static_cast<std::int64_t>(written.cuts.size()), "cuts miscounted");
    rows.Close();
    db.Close();
    return written;
}

// Each cell must read back as written, a Text cut at 255 units. A text
// longer than that must be reported cut; so may a text of a row that could
// pass the engine's row limit, which may be cut further to fit, but never
// within a pair.
void compareJetRows(const test::JetCheck& check, const JetWritten& written) {
    require(check.rows.size() == written.rows.size(),
            std::to_string(check.rows.size()) + " rows read back of " +
                std::to_string(written.rows.size()));
    for (std::size_t r = 0; r < written.rows.size(); ++r) {
        const bool rowMayBeCut = mostRowBytes(*written.records[r]) > EngineRowLimit;
        for (std::size_t c = 0; c < written.rows[r].size(); ++c) {
            const test::JetCell& got = check.rows[r][c];
            const test::JetCell& want = written.rows[r][c];
            const std::string where = "row " + std::to_string(r + 1) + ", column " + std::to_string(c);
            const bool reported = written.cuts.count({static_cast<std::int64_t>(r) + 1, static_cast<int>(c)});
            if (c > 0 && jetColumns[c - 1].type == dao::FieldType::Text) {
                const JetValue& v = (*written.records[r])[c - 1];
                std::u16string units;
                utf8ToUtf16(v.text, units);
                const bool longer = !v.null && units.size() > MaxJetText;
                require(longer || !reported || rowMayBeCut, where + " reported cut");
                require(!longer || reported, where + " cut without a report");
            }
            if (got == want) continue;
            const auto* gotText = std::get_if<std::u16string>(&got);
            const auto* wantText = std::get_if<std::u16string>(&want);
            require(reported && rowMayBeCut && gotText && wantText && wantText->starts_with(*gotText) &&
                        cutUnits(*wantText, gotText->size()) == gotText->size(),
                    where + " holds " + describeCell(got) + " instead of " + describeCell(want));
        }
    }
}

void jetFile(Input data) {
    const std::vector<JetRecord> records = jetRecords(data);
    fs::path path = scratchFolder() / "fuzz.mdb";
    fs::remove(path);
    const JetWritten written = writeJetFile(path, records);
    static const test::JetRules rules = test::allEngineRules();
    const test::JetCheck check = test::checkJetFile(path.string(), rules);
    if (!check.problems.empty()) throw Finding("Jet file: " + check.problems.front());
    compareJetRows(check, written);
    // For the other readers: the cells as read back here, which are the cells
    // written or, in a row past the engine's size, the cuts just checked.
    if (const char* keep = std::getenv("QUARNEL_FUZZ_OUTPUTS")) {
        static std::atomic<int> counter = 0;
        fs::path stem = fs::path(keep) / ("jet-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(++counter));
        fs::copy_file(path, stem.string() + ".mdb", fs::copy_options::overwrite_existing);
        std::ofstream(stem.string() + ".json", std::ios::binary) << jsonOfRows(check.rows);
    }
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
