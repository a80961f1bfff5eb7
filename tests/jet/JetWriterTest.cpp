// Our Jet 4 writer, checked by readers we did not write: npm's mdb-reader and
// mdbtools (mdb-json, mdb-export, mdb-prop, mdb-sql, mdb-schema), and the
// catalogue against a database the engine itself made (../shared/jet4).

#include "platform/jet/JetWriter.h"

#include "CommandOutput.h"
#include "JsonText.h"
#include "TempDir.h"
#include "platform/jet/JetIndexLeaf.h"
#include "platform/jet/JetPageFile.h"
#include "platform/jet/JetText.h"
#include "platform/jet/JetUsageMap.h"
#include "runtime/RuntimeError.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

using quarnel::RuntimeError;
using namespace quarnel::jet;
using namespace quarnel::test;

namespace {

const std::string readerDir = std::string(QUARNEL_SOURCE_DIR) + "/tests/jet/reader";
const std::string sharedJet4 =
    std::filesystem::path(QUARNEL_SOURCE_DIR).parent_path().string() + "/shared/jet4";

// A cell as the test means it: NULL, a number or a UTF-8 text.
using Cell = std::variant<std::monostate, std::int32_t, std::string>;
using Row = std::vector<Cell>;

const Cell null{};

std::vector<ColumnSpec> genealogie() {
    auto text = [](const char* name, int size, bool allowZeroLength = true) {
        return ColumnSpec{name, ColumnKind::Text, size, false, allowZeroLength};
    };
    return {
        {"DatensatzNr", ColumnKind::Long, 0, true, true},
        text("IndexNr", 10, false),
        text("Nachname", 0, false),
        text("Vorname", 0),
        text("GebDatum", 10),
        text("GebOrt", 0),
        text("TaufDatum", 10),
        text("TaufOrt", 0),
        text("TodDatum", 10),
        text("TodOrt", 0),
        text("Beruf", 0),
        text("Geschlecht", 9),
        text("Family", 10),
        {"Notiz", ColumnKind::Memo, 0, false, true},
        {"Quelle", ColumnKind::Memo, 0, false, true},
    };
}

// A row of Genealogie: record number and the cells that are set by column
// index; the rest NULL.
Row person(std::int32_t nr, std::map<int, Cell> cells) {
    Row row(15);
    row[0] = nr;
    for (auto& [column, value] : cells)
        row[column] = value;
    return row;
}

std::vector<CellValue> cellValues(const Row& row) {
    std::vector<CellValue> values(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (auto n = std::get_if<std::int32_t>(&row[i])) {
            values[i].kind = CellValue::Kind::Number;
            values[i].number = *n;
        } else if (auto s = std::get_if<std::string>(&row[i])) {
            values[i].kind = CellValue::Kind::Text;
            values[i].text = *s;
        }
    }
    return values;
}

struct Written {
    std::int64_t rows = 0; // of the first table
    std::vector<CutCell> cuts;
    std::int64_t cutCount = 0;
    std::optional<RuntimeError> error; // the first error addRow raised
};

// One table to write: its name, columns and rows.
struct TableRows {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::vector<Row> rows;
};

// Writes the tables into a new database at `path` through the writer, their
// rows taken in turns; stops adding at the first error but always finishes
// the file.
Written writeTables(const std::string& path, const std::vector<TableRows>& tables,
                    std::int64_t limit = JetWriter::maxFileBytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    Written result;
    {
        JetWriter writer(fd, limit);
        for (const TableRows& t : tables)
            writer.createTable(t.name, t.columns);
        try {
            for (std::size_t r = 0;; ++r) {
                bool any = false;
                for (std::size_t t = 0; t < tables.size(); ++t) {
                    if (r >= tables[t].rows.size()) continue;
                    any = true;
                    std::vector<CellValue> values = cellValues(tables[t].rows[r]);
                    writer.addRow(t, values);
                }
                if (!any) break;
            }
        } catch (const RuntimeError& e) {
            result.error = e;
        }
        writer.finish();
        result.rows = writer.rowCount(0);
        result.cuts = writer.cutCells();
        result.cutCount = writer.cutCount();
    }
    ::close(fd);
    return result;
}

// Writes `rows` into a new database at `path` with the one table Genealogie.
Written writeDatabase(const std::string& path, const std::vector<Row>& rows,
                      std::int64_t limit = JetWriter::maxFileBytes,
                      std::vector<ColumnSpec> columns = genealogie()) {
    return writeTables(path, {{"Genealogie", std::move(columns), rows}}, limit);
}

// The rows as the readers should return them, as JSON.
std::string expectedJson(const std::vector<Row>& rows) {
    std::string out = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r ? ",\n[" : "[";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c) out += ",";
            if (auto n = std::get_if<std::int32_t>(&rows[r][c]))
                out += std::to_string(*n);
            else if (auto s = std::get_if<std::string>(&rows[r][c]))
                out += jsonString(*s);
            else
                out += "null";
        }
        out += "]";
    }
    return out + "]";
}

// Runs the three readers over the table and compares every cell.
CommandResult compareWithReaders(const TempDir& dir, const std::string& db,
                                 const std::vector<Row>& expected,
                                 const std::string& table = "Genealogie") {
    std::string json = dir.file("expected.json");
    writeFile(json, expectedJson(expected));
    return runCommand("node " + readerDir + "/compare.mjs '" + db + "' " + table + " '" + json +
                      "'");
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string readBytes(const std::string& path) {
    return readFile(path);
}

std::uint32_t u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// One row of a data page, by page and row number.
std::string pageRow(const std::string& file, std::uint32_t page, unsigned row) {
    const std::size_t base = std::size_t{page} * 4096;
    const std::size_t start = u16(file, base + 14 + 2 * row) & 0x1FFF;
    const std::size_t end = row == 0 ? 4096 : u16(file, base + 14 + 2 * (row - 1)) & 0x1FFF;
    return file.substr(base + start, end - start);
}

// The first map row's type byte of the usage map a TDEF pointer names.
int mapType(const std::string& file, std::uint32_t pointer) {
    return static_cast<std::uint8_t>(pageRow(file, pointer >> 8, pointer & 0xFF)[0]);
}

// What mdb-sql prints for one query, without header, footer or surrounding
// blank lines.
std::string sql(const std::string& db, const std::string& query) {
    std::string out =
        commandOutput("printf '%s\\ngo\\n' '" + query + "' | mdb-sql -HFP '" + db + "'");
    const auto first = out.find_first_not_of('\n');
    const auto last = out.find_last_not_of('\n');
    return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

struct Case {
    const char* name;
    std::vector<Row> rows;
};

std::vector<Case> readerCases() {
    const std::string latin62 = repeat("x", 62);     // 64 bytes compressed: inline
    const std::string latin63 = repeat("y", 63);     // 65 bytes: a long-value row
    const std::string latin1024 = repeat("ä", 1024); // still compressed
    const std::string ucs2040 = repeat("Ж", 2040);   // 4080 bytes: one long-value row
    const std::string ucs2041 = repeat("Ж", 2041);   // 4082 bytes: a chain
    const std::string chain = repeat("Quelle über viele Seiten. ", 800);
    return {
        {"umlauts",
         {person(1, {{1, Cell{"I1"}},
                     {2, Cell{"Müller"}},
                     {3, Cell{"Jürgen Ömer"}},
                     {5, Cell{"Görlitz"}},
                     {10, Cell{"Bäcker"}},
                     {11, Cell{"männlich"}},
                     {13, Cell{"Straße, Größe: ß"}}}),
          person(2,
                 {{1, Cell{"I2"}}, {2, Cell{"Éluard"}}, {3, Cell{"Zoë"}}, {14, Cell{"ÄÖÜäöüß"}}})}},
        {"text outside Latin-1",
         {person(1, {{1, Cell{"I1"}},
                     {2, Cell{"Łódź"}},
                     {3, Cell{"Ἀθῆναι"}},
                     {4, Cell{"中文"}},
                     {5, Cell{"€ 5"}},
                     {6, Cell{"😀 Emoji"}},
                     {13, Cell{"Notiz mit 中文 und 😀"}}}),
          person(2, {{1, Cell{"I2"}},
                     {2, Cell{"\xEF\xBB\xBF"
                              "Bom"}},
                     {3, Cell{"Čapek"}}})}},
        {"memo boundaries",
         {person(1, {{1, Cell{"I1"}}, {2, Cell{"A"}}, {13, Cell{latin62}}, {14, Cell{latin63}}}),
          person(2, {{1, Cell{"I2"}},
                     {2, Cell{"B"}},
                     {13, Cell{latin1024}},
                     {14, Cell{latin1024 + "ö"}}}),
          person(3, {{1, Cell{"I3"}}, {2, Cell{"C"}}, {13, Cell{ucs2040}}, {14, Cell{ucs2041}}}),
          person(4,
                 {{1, Cell{"I4"}}, {2, Cell{"D"}}, {13, Cell{chain}}, {14, Cell{chain + "中"}}})}},
        {"NULLs and empty texts",
         {person(1, {{3, Cell{""}}, {4, Cell{""}}, {13, Cell{""}}, {14, Cell{}}}),
          person(2, {{1, Cell{"I2"}}, {2, Cell{"Nur Name"}}}),
          person(
              3,
              {{1, Cell{"I3"}}, {2, Cell{"X"}}, {3, Cell{""}}, {13, Cell{"n"}}, {14, Cell{""}}})}},
    };
}

class JetWriterReaders : public testing::TestWithParam<Case> {};

TEST_P(JetWriterReaders, EveryCellReadsBackInAllReaders) {
    TempDir dir;
    const std::string db = dir.file("out.mdb");
    Written written = writeDatabase(db, GetParam().rows);
    ASSERT_FALSE(written.error) << written.error->description();
    CommandResult result = compareWithReaders(dir, db, GetParam().rows);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("mdb-reader: "), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JetWriterReaders, testing::ValuesIn(readerCases()),
                         [](const auto& info) {
                             std::string n;
                             for (char c : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// 20,000 generated people: many data and long-value pages, usage maps in the
// reference form.
std::vector<Row> generatedPeople(int count) {
    std::vector<Row> rows;
    const char* names[] = {"Müller", "Schmidt", "Weiß", "Łukasz", "Öztürk", "Nguyễn"};
    for (int i = 1; i <= count; ++i) {
        std::map<int, Cell> cells = {
            {1, Cell{"I" + std::to_string(i)}},
            {2, Cell{names[i % 6]}},
            {3, i % 7 == 0 ? Cell{""} : Cell{"Vorname " + std::to_string(i)}},
            {4, Cell{std::to_string(1 + i % 28) + ".03.18" + std::to_string(10 + i % 90)}},
            {11, i % 2 ? Cell{"männlich"} : Cell{"weiblich"}},
        };
        if (i % 3 == 0)
            cells[13] = Cell{"Notiz " + repeat("abc ", static_cast<std::size_t>(i % 40))};
        if (i % 50 == 0) cells[14] = Cell{repeat("Quelle " + std::to_string(i) + "; ", 500)};
        if (i % 11 == 0) cells[14] = Cell{""};
        rows.push_back(person(i, cells));
    }
    return rows;
}

TEST(JetWriter, TwentyThousandPeopleReadBackAndUseReferenceMaps) {
    TempDir dir;
    const std::string db = dir.file("big.mdb");
    const std::vector<Row> rows = generatedPeople(20000);
    Written written = writeDatabase(db, rows);
    ASSERT_FALSE(written.error);
    CommandResult result = compareWithReaders(dir, db, rows);
    EXPECT_EQ(result.status, 0) << result.output;

    const std::string file = readBytes(db);
    ASSERT_GT(file.size() / 4096, 1000u);
    // The table's own usage map (TDEF 0x37) and the first memo column's map
    // cover more than 512 pages, so they are stored by reference.
    const std::uint32_t tdef = 19 * 4096;
    EXPECT_EQ(mapType(file, u32(file, tdef + 0x37)), 1);

    EXPECT_EQ(sql(db, "select count(*) from Genealogie"), "20000");
    EXPECT_EQ(sql(db, "select IndexNr, Nachname from Genealogie where DatensatzNr = 12345"),
              "I12345\tŁukasz");
}

TEST(JetWriter, LongTextIsCutTo255CharactersAndCounted) {
    TempDir dir;
    const std::string db = dir.file("cut.mdb");
    const std::string longName = repeat("Ä", 300);
    const std::string longPlace = repeat("中", 256);
    std::vector<Row> rows = {
        person(1, {{1, Cell{"I1"}}, {2, Cell{longName}}}),
        person(2, {{1, Cell{"I2"}}, {2, Cell{"Kurz"}}, {5, Cell{longPlace}}}),
        person(3, {{1, Cell{"I3"}}, {2, Cell{repeat("b", 255)}}}),
        // The cut does not split a character of two UTF-16 units.
        person(4, {{1, Cell{"I4"}}, {2, Cell{"V"}}, {3, Cell{repeat("a", 254) + "😀"}}})};
    Written written = writeDatabase(db, rows);
    ASSERT_FALSE(written.error);
    ASSERT_EQ(written.cutCount, 3);
    ASSERT_EQ(written.cuts.size(), 3u);
    EXPECT_EQ(written.cuts[0].row, 1);
    EXPECT_EQ(written.cuts[0].column, 2);
    EXPECT_EQ(written.cuts[1].row, 2);
    EXPECT_EQ(written.cuts[1].column, 5);
    EXPECT_EQ(written.cuts[2].row, 4);
    EXPECT_EQ(written.cuts[2].column, 3);
    // Each cut says what it kept: the pair at the cut goes whole.
    EXPECT_EQ(written.cuts[0].limit, 255u);
    EXPECT_EQ(written.cuts[2].limit, 254u);

    rows[0][2] = repeat("Ä", 255);
    rows[1][5] = repeat("中", 255);
    rows[3][3] = repeat("a", 254);
    CommandResult result = compareWithReaders(dir, db, rows);
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST(JetWriter, TextSizesWidenToTheLongestValue) {
    TempDir dir;
    const std::string db = dir.file("sizes.mdb");
    // GebDatum asks for 10 and gets a 40-character value; Vorname keeps the
    // engine default 50; Nachname's 300 characters stop at 255.
    writeDatabase(db, {person(1, {{1, Cell{"I1"}},
                                  {2, Cell{repeat("n", 300)}},
                                  {4, Cell{repeat("d", 40)}},
                                  {3, Cell{"kurz"}}})});
    std::string schema = commandOutput("mdb-schema '" + db + "' 2>/dev/null");
    EXPECT_NE(schema.find("[GebDatum]\t\t\tText (40)"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[Vorname]\t\t\tText (50)"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[Nachname]\t\t\tText (255)"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[TaufDatum]\t\t\tText (10)"), std::string::npos) << schema;
    EXPECT_NE(schema.find("[Geschlecht]\t\t\tText (9)"), std::string::npos) << schema;
}

// AllowZeroLength of every column of `table` as mdb-prop lists it.
std::map<std::string, std::string> allowZeroLengthOf(const std::string& db,
                                                     const std::string& table) {
    std::string props = commandOutput("mdb-prop '" + db + "' " + table);
    std::map<std::string, std::string> allow;
    std::string column;
    std::size_t pos = 0;
    while (pos < props.size()) {
        std::size_t end = props.find('\n', pos);
        std::string line = props.substr(pos, end - pos);
        pos = end == std::string::npos ? props.size() : end + 1;
        if (line.rfind("name: ", 0) == 0) column = line.substr(6);
        if (line.find("AllowZeroLength: ") != std::string::npos)
            allow[column] = line.substr(line.find(": ") + 2);
    }
    return allow;
}

std::map<std::string, std::string> expectedAllowZeroLength(const std::vector<ColumnSpec>& columns) {
    std::map<std::string, std::string> expected;
    for (const ColumnSpec& c : columns)
        if (c.kind != ColumnKind::Long) expected[c.name] = c.allowZeroLength ? "yes" : "no";
    return expected;
}

TEST(JetWriter, ColumnsCarryAllowZeroLength) {
    TempDir dir;
    const std::string db = dir.file("props.mdb");
    writeDatabase(db, {person(1, {{1, Cell{"I1"}}, {2, Cell{"N"}}})});
    EXPECT_EQ(allowZeroLengthOf(db, "Genealogie"), expectedAllowZeroLength(genealogie()));
}

// Rows of a few bytes: a page still holds no more than 255 of them, as a row
// pointer has one byte for the row.
TEST(JetWriter, SmallRowsStopAt255APage) {
    TempDir dir;
    const std::string db = dir.file("small.mdb");
    std::vector<Row> rows;
    for (std::int32_t i = 1; i <= 1000; ++i)
        rows.push_back(Row{i * 7});
    Written written = writeDatabase(db, rows, JetWriter::maxFileBytes,
                                    {{"Zahl", ColumnKind::Long, 0, false, true}});
    ASSERT_FALSE(written.error);
    const std::string file = readBytes(db);
    int dataPages = 0;
    for (std::size_t page = 22; page < file.size() / 4096; ++page) {
        if (file[page * 4096] != 1 || u32(file, page * 4096 + 4) != 19) continue;
        ++dataPages;
        EXPECT_LE(u16(file, page * 4096 + 12), 255) << "page " << page;
    }
    EXPECT_EQ(dataPages, 4);
    std::string json = dir.file("expected.json");
    writeFile(json, expectedJson(rows));
    CommandResult result =
        runCommand("node " + readerDir + "/compare.mjs '" + db + "' Genealogie '" + json + "'");
    EXPECT_EQ(result.status, 0) << result.output;
}

// ---- the catalogue against the engine's own empty database --------------------

class JetWriterCatalogue : public testing::TestWithParam<int> {};

bool haveCatalogueComparison() {
    return std::filesystem::exists(sharedJet4 + "/reference/emptyJet4.mdb") &&
           std::filesystem::exists(sharedJet4 + "/verify/catalog.mjs");
}

// The catalogue of `db` compared with the engine's own empty database.
CommandResult catalogueDiff(const TempDir& dir, const std::string& db) {
    // catalog_diff runs verify/catalog.mjs beside a node_modules with mdb-reader.
    const std::string verify = dir.file("verify");
    if (!std::filesystem::exists(verify)) {
        std::filesystem::create_directory(verify);
        std::filesystem::copy_file(sharedJet4 + "/verify/catalog.mjs", verify + "/catalog.mjs");
        std::filesystem::create_directory_symlink(readerDir + "/node_modules",
                                                  verify + "/node_modules");
    }
    return runCommand("JETPROBE_VERIFY='" + verify + "' python3 " + sharedJet4 +
                      "/catalog_diff.py '" + sharedJet4 + "/reference/emptyJet4.mdb' '" + db + "'");
}

TEST_P(JetWriterCatalogue, MatchesTheEngineMadeReference) {
    if (!haveCatalogueComparison()) GTEST_SKIP() << "no " << sharedJet4;
    TempDir dir;
    const std::string db = dir.file("out.mdb");
    if (GetParam() < 0) {
        // A database closed before any table was made: the catalogue alone.
        int fd = ::open(db.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        JetWriter(fd).finish();
        ::close(fd);
        EXPECT_EQ(commandOutput("mdb-tables -1 '" + db + "'"), "");
    } else {
        writeDatabase(db, generatedPeople(GetParam()));
    }
    CommandResult diff = catalogueDiff(dir, db);
    EXPECT_EQ(diff.status, 0) << diff.output;
    if (GetParam() < 0) return;
    // The user table's own lines, which the comparison only shows: the column
    // flags and misc fields as the engine writes them for a user's table.
    auto line = [&](const std::string& key) {
        std::size_t at = diff.output.find(" " + key + "  ");
        return at == std::string::npos ? std::string()
                                       : diff.output.substr(at, diff.output.find('\n', at) - at);
    };
    EXPECT_NE(line("Genealogie").find("Flags=00000000 Owner=admin(0301) LvProp=yes"),
              std::string::npos);
    EXPECT_NE(line("Genealogie tdef").find("increment=1 last_auto=" + std::to_string(GetParam())),
              std::string::npos);
    EXPECT_NE(line("Genealogie.DatensatzNr").find("long flags=07 x=00 misc=09040000"),
              std::string::npos);
    EXPECT_NE(line("Genealogie.Nachname").find("text flags=02 x=01 misc=09040000"),
              std::string::npos);
    EXPECT_NE(line("Genealogie.Notiz").find("memo flags=02 x=00 misc=09040000"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, JetWriterCatalogue, testing::Values(-1, 0, 600));

std::vector<ColumnSpec> familien() {
    return {
        {"FamilienNr", ColumnKind::Long, 0, true, true},
        {"Mann", ColumnKind::Text, 10, false, false},
        {"Frau", ColumnKind::Text, 10, false, true},
        {"Heirat", ColumnKind::Text, 0, false, true},
        {"Notiz", ColumnKind::Memo, 0, false, true},
    };
}

// A second table gets everything the first has: its definition, usage maps,
// catalogue row, permissions, properties and long-value pages of its own, with
// rows of both tables written in turns.
TEST(JetWriter, TwoTablesReadBackWithEverythingTheFirstHas) {
    TempDir dir;
    const std::string db = dir.file("zwei.mdb");
    std::vector<Row> people = generatedPeople(3000);
    std::vector<Row> families;
    for (std::int32_t i = 1; i <= 1500; ++i) {
        Row f{i, "I" + std::to_string(2 * i - 1), "I" + std::to_string(2 * i), null, null};
        if (i % 4 == 0) f[3] = "1" + std::to_string(i % 10) + ".05.1890 in Görlitz";
        if (i % 5 == 0) f[4] = repeat("Ehe Nr. " + std::to_string(i) + " – Trauzeugen Ж; ", i % 400);
        families.push_back(f);
    }
    Written written = writeTables(db, {{"Genealogie", genealogie(), people},
                                       {"Familien", familien(), families}});
    ASSERT_FALSE(written.error) << written.error->description();

    CommandResult read = compareWithReaders(dir, db, people);
    EXPECT_EQ(read.status, 0) << read.output;
    read = compareWithReaders(dir, db, families, "Familien");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(sql(db, "select count(*) from Familien"), "1500");
    EXPECT_EQ(allowZeroLengthOf(db, "Genealogie"), expectedAllowZeroLength(genealogie()));
    EXPECT_EQ(allowZeroLengthOf(db, "Familien"), expectedAllowZeroLength(familien()));

    // Each table: a catalogue row owned by admin under Tables, and the two
    // permissions the Tables container passes on.
    std::string objects = commandOutput("mdb-export -H -b hex '" + db + "' MSysObjects");
    std::string aces = commandOutput("mdb-export -H -b hex '" + db + "' MSysACEs");
    for (const char* name : {"Genealogie", "Familien"}) {
        const std::size_t at = objects.find(std::string(",251658241,\"") + name + "\",1,");
        ASSERT_NE(at, std::string::npos) << name << "\n" << objects;
        const std::string id = objects.substr(objects.rfind('\n', at) + 1,
                                              at - objects.rfind('\n', at) - 1);
        EXPECT_NE(aces.find(id + ",\"07E8\",983294,0"), std::string::npos) << name << aces;
        EXPECT_NE(aces.find(id + ",\"06E8\",1048319,0"), std::string::npos) << name << aces;
    }
    const std::string schema = commandOutput("mdb-schema '" + db + "' 2>/dev/null");
    EXPECT_NE(schema.find("[Heirat]\t\t\tText (50)"), std::string::npos) << schema;

    if (!haveCatalogueComparison()) return;
    CommandResult diff = catalogueDiff(dir, db);
    EXPECT_EQ(diff.status, 0) << diff.output;
    EXPECT_NE(diff.output.find("Familien.Notiz"), std::string::npos) << diff.output;
}

// Page 1's first map has a bit for every page of the file, as Access grows it:
// 512 pages at least, then in steps of 256. Every page of the file is used,
// every page after it up to the map's end free; its second map (released
// pages) is empty. Files of one-column rows, 255 to a page, are sized to the
// page.
class GlobalMap : public testing::TestWithParam<std::size_t> {};

TEST_P(GlobalMap, CoversEveryPageOfTheFile) {
    const std::size_t wanted = GetParam();
    TempDir dir;
    const std::string db = dir.file("maps.mdb");
    const std::vector<ColumnSpec> number = {{"Zahl", ColumnKind::Long, 0, false, true}};
    // The data pages follow the catalogue's 19 and the table's 3; a table of
    // more than 512 pages adds a bitmap page for each of its two maps.
    std::string file;
    for (std::size_t dataPages = wanted > 24 ? wanted - 24 : 0;
         dataPages <= wanted - 22 && file.size() != wanted * 4096; ++dataPages) {
        std::vector<Row> rows(dataPages * 255, Row{std::int32_t{7}});
        writeDatabase(db, rows, JetWriter::maxFileBytes, number);
        file = readBytes(db);
    }
    ASSERT_EQ(file.size(), wanted * 4096);
    ASSERT_EQ(u32(file, 4096 + 4), 1u) << "page 1 belongs to no table";
    const std::string freeMap = pageRow(file, 1, 0);
    const std::size_t covered = std::max<std::size_t>(512, (wanted + 255) / 256 * 256);
    ASSERT_EQ(freeMap.size(), 5 + covered / 8);
    EXPECT_EQ(freeMap.substr(0, 5), std::string(5, '\0'));
    std::size_t wrong = 0;
    for (std::size_t page = 0; page < covered; ++page) {
        const bool free = static_cast<std::uint8_t>(freeMap[5 + page / 8]) >> (page % 8) & 1;
        if (free != (page >= wanted)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(pageRow(file, 1, 1), std::string(69, '\0'));
    EXPECT_EQ(sql(db, "select count(*) from Genealogie"),
              std::to_string(u32(file, 19 * 4096 + 0x10)));
}

INSTANTIATE_TEST_SUITE_P(Pages, GlobalMap, testing::Values(22, 511, 512, 1925));

// The key bytes of the engine's catalogue names, as its own index pages hold
// them, must be what our encoder writes.
TEST(JetWriter, NameKeysMatchTheEngineIndexPages) {
    const std::string reference = sharedJet4 + "/reference/emptyJet4.mdb";
    if (!std::filesystem::exists(reference)) GTEST_SKIP() << "no " << reference;
    const std::string leaf = readBytes(reference).substr(7 * 4096, 4096);
    for (const char16_t* name :
         {u"Tables", u"Databases", u"Relationships", u"MSysDb", u"MSysObjects", u"MSysACEs",
          u"MSysQueries", u"MSysRelationships"}) {
        std::vector<std::uint8_t> key;
        ASSERT_TRUE(appendTextKey(key, name));
        std::string bytes(key.begin(), key.end());
        EXPECT_NE(leaf.find(bytes), std::string::npos);
    }
}

// Every catalogue row is found through both MSysObjects indexes, under the
// key the format gives it.
TEST(JetWriter, EveryCatalogueRowIsReachableThroughBothIndexes) {
    TempDir dir;
    const std::string db = dir.file("index.mdb");
    writeDatabase(db, {person(1, {{1, Cell{"I1"}}, {2, Cell{"N"}}})});
    const std::string file = readBytes(db);

    // The MSysObjects TDEF names its two real indexes' columns and leaf pages.
    const std::size_t tdef = 2 * 4096;
    const std::uint32_t columns = u16(file, tdef + 0x2D);
    const std::uint32_t reals = u32(file, tdef + 0x33);
    std::size_t pos = tdef + 0x3F + 12 * reals + 25 * columns;
    for (std::uint32_t i = 0; i < columns; ++i)
        pos += 2 + u16(file, pos);
    std::map<std::string, std::uint32_t> leafOf; // "0" = Id, "1,2" = ParentId+Name
    for (std::uint32_t i = 0; i < reals; ++i, pos += 52) {
        std::string cols;
        for (int k = 0; k < 10 && u16(file, pos + 4 + 3 * k) != 0xFFFF; ++k)
            cols += (k ? "," : "") + std::to_string(u16(file, pos + 4 + 3 * k));
        leafOf[cols] = u32(file, pos + 38);
    }
    ASSERT_TRUE(leafOf.count("0") && leafOf.count("1,2"));

    // Entries of a leaf page, split at the marks of its bitmask.
    auto entries = [&](std::uint32_t page) {
        std::set<std::string> out;
        const std::size_t base = std::size_t{page} * 4096;
        EXPECT_EQ(static_cast<std::uint8_t>(file[base]), 4);
        std::size_t start = 0;
        for (std::size_t bit = 1; bit < (0x1E0 - 0x1B) * 8; ++bit) {
            if (static_cast<std::uint8_t>(file[base + 0x1B + bit / 8]) >> (bit % 8) & 1) {
                out.insert(file.substr(base + 0x1E0 + start, bit - start));
                start = bit;
            }
        }
        return out;
    };
    const std::set<std::string> byId = entries(leafOf["0"]);
    const std::set<std::string> byParentName = entries(leafOf["1,2"]);

    // Walk the data rows of MSysObjects: page 17 holds them all.
    const std::uint32_t dataPage = 17;
    const unsigned count = u16(file, dataPage * 4096 + 12);
    ASSERT_EQ(count, 9u);
    ASSERT_EQ(byId.size(), count);
    ASSERT_EQ(byParentName.size(), count);
    std::set<std::string> names;
    for (unsigned r = 0; r < count; ++r) {
        const std::string row = pageRow(file, dataPage, r);
        const auto id = static_cast<std::int32_t>(u32(row, 2));
        const auto parent = static_cast<std::int32_t>(u32(row, 6));
        // Name is the first variable column: from its offset to the next one.
        const std::size_t trailer = row.size() - 3 - 2;
        const std::size_t nameStart = u16(row, trailer - 2);
        const std::size_t nameEnd = u16(row, trailer - 4);
        std::u16string name;
        for (std::size_t i = nameStart; i < nameEnd; i += 2)
            name += static_cast<char16_t>(u16(row, i));
        std::string pointer = {'\0', '\0', static_cast<char>(dataPage), static_cast<char>(r)};

        std::vector<std::uint8_t> key;
        appendLongKey(key, id);
        EXPECT_TRUE(byId.count(std::string(key.begin(), key.end()) + pointer)) << "Id " << id;
        key.clear();
        appendLongKey(key, parent);
        ASSERT_TRUE(appendTextKey(key, name));
        EXPECT_TRUE(byParentName.count(std::string(key.begin(), key.end()) + pointer))
            << "row " << r;
        names.insert(std::string(name.begin(), name.end()));
        if (name == u"Genealogie") {
            // Its properties (LvProp, variable column 8) are a long value on a
            // long-value page (flag 0x40), not kept inside the row.
            const std::size_t propStart = u16(row, trailer - 2 * 9);
            const std::size_t propEnd = u16(row, trailer - 2 * 10);
            ASSERT_EQ(propEnd - propStart, 12u);
            EXPECT_EQ(u32(row, propStart) >> 30, 1u);
            const std::uint32_t pointer = u32(row, propStart + 4);
            EXPECT_EQ(file.substr(std::size_t{pointer >> 8} * 4096 + 4, 4), "LVAL");
            EXPECT_EQ(pageRow(file, pointer >> 8, pointer & 0xFF).substr(0, 4),
                      std::string("MR2\0", 4));
        }
    }
    EXPECT_TRUE(names.count("Genealogie"));
    EXPECT_TRUE(names.count("MSysObjects"));
}

// The table is owned by admin and carries the grants the Tables container
// passes on: admin (as its creator) F00FE, Users FFEFF. SIDs are stored XOR
// the file's mask 04 E9: admin 03 01 as 07 E8, Users 02 01 as 06 E8.
TEST(JetWriter, TheTableHasItsOwnerAndPermissions) {
    TempDir dir;
    const std::string db = dir.file("aces.mdb");
    writeDatabase(db, {});
    std::set<std::string> tableAces;
    std::string aces = commandOutput("mdb-export -H -b hex '" + db + "' MSysACEs");
    for (std::size_t pos = 0, end; pos < aces.size(); pos = end + 1) {
        end = aces.find('\n', pos);
        if (end == std::string::npos) end = aces.size();
        if (aces.compare(pos, 3, "19,") == 0) tableAces.insert(aces.substr(pos, end - pos));
    }
    EXPECT_EQ(tableAces, (std::set<std::string>{"19,\"07E8\",983294,0", "19,\"06E8\",1048319,0"}))
        << aces;
    std::string objects = commandOutput("mdb-export -H -b hex '" + db + "' MSysObjects");
    EXPECT_NE(objects.find("19,251658241,\"Genealogie\",1,"), std::string::npos) << objects;
    EXPECT_NE(objects.find("\"07E8\",0,"), std::string::npos) << objects;
}

TEST(JetWriter, KeysSortAsTheirValues) {
    struct KeyCase {
        std::int32_t value;
        std::vector<std::uint8_t> key;
    };
    // Long keys: 7F, then the value big-endian with the sign bit flipped.
    for (const KeyCase& c : std::vector<KeyCase>{{2, {0x7F, 0x80, 0, 0, 2}},
                                                 {0x0F000001, {0x7F, 0x8F, 0, 0, 1}},
                                                 {-1, {0x7F, 0x7F, 0xFF, 0xFF, 0xFF}},
                                                 {0x10000000, {0x7F, 0x90, 0, 0, 0}}}) {
        std::vector<std::uint8_t> key;
        appendLongKey(key, c.value);
        EXPECT_EQ(key, c.key) << c.value;
    }
    // Text keys: case does not matter; names with characters outside the
    // table are refused rather than given a wrong key.
    std::vector<std::uint8_t> upper, lower, other;
    ASSERT_TRUE(appendTextKey(upper, u"GENEALOGIE"));
    ASSERT_TRUE(appendTextKey(lower, u"genealogie"));
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper, (std::vector<std::uint8_t>{0x7F, 0x55, 0x51, 0x62, 0x51, 0x4A, 0x5E, 0x64,
                                                0x55, 0x59, 0x51, 0x01, 0x00}));
    EXPECT_FALSE(appendTextKey(other, u"Stammbaum_1"));
    EXPECT_FALSE(appendTextKey(other, u"Kinder"));
    EXPECT_FALSE(appendTextKey(other, u"Zeugen"));
}

// ---- the layout as the engine writes it ------------------------------------------
// What mdb-reader gives for a JavaScript expression over `rows`, the rows of
// Genealogie, as JSON.
std::string mdbReaderEval(const TempDir& dir, const std::string& db, const std::string& expression) {
    if (!std::filesystem::exists(dir.file("node_modules")))
        std::filesystem::create_directory_symlink(readerDir + "/node_modules",
                                                  dir.file("node_modules"));
    writeFile(dir.file("eval.mjs"),
              "import MDBReader from 'mdb-reader';\nimport {readFileSync} from 'node:fs';\n"
              "const r = new MDBReader(readFileSync(process.argv[2]));\n"
              "const rows = r.getTable('Genealogie').getData();\n"
              "process.stdout.write(JSON.stringify(" + expression + "));\n");
    return commandOutput("node " + dir.file("eval.mjs") + " '" + db + "'");
}

// The pages a usage-map row names: inline (a start page and its bits) or by
// reference (bitmap pages of 32,736 pages each).
std::set<std::uint32_t> mapPages(const std::string& file, std::uint32_t pointer) {
    const std::string row = pageRow(file, pointer >> 8, pointer & 0xFF);
    std::set<std::uint32_t> pages;
    auto bitsOf = [&](const std::string& bits, std::uint32_t base) {
        for (std::size_t i = 0; i < bits.size() * 8; ++i)
            if (static_cast<std::uint8_t>(bits[i / 8]) >> (i % 8) & 1)
                pages.insert(base + static_cast<std::uint32_t>(i));
    };
    if (row[0] == 0) {
        bitsOf(row.substr(5), u32(row, 1));
    } else {
        for (std::uint32_t slot = 0; 1 + 4 * slot + 4 <= row.size(); ++slot)
            if (std::uint32_t page = u32(row, 1 + 4 * slot))
                bitsOf(file.substr(std::size_t{page} * 4096 + 4, 4096 - 4), slot * 32736);
    }
    return pages;
}

// The owned and free map pointers of each long-value column of a TDEF, by
// column number.
std::map<unsigned, std::pair<std::uint32_t, std::uint32_t>> longValueMaps(const std::string& file,
                                                                          std::uint32_t tdef) {
    const std::size_t base = std::size_t{tdef} * 4096;
    const std::uint32_t columns = u16(file, base + 0x2D);
    const std::uint32_t logicals = u32(file, base + 0x2F);
    const std::uint32_t reals = u32(file, base + 0x33);
    std::size_t pos = base + 0x3F + 12 * reals + 25 * columns;
    for (std::uint32_t i = 0; i < columns; ++i)
        pos += 2 + u16(file, pos);
    pos += 52 * reals + 28 * logicals;
    for (std::uint32_t i = 0; i < logicals; ++i)
        pos += 2 + u16(file, pos);
    std::map<unsigned, std::pair<std::uint32_t, std::uint32_t>> maps;
    for (; u16(file, pos) != 0xFFFF; pos += 10)
        maps[u16(file, pos)] = {u32(file, pos + 2), u32(file, pos + 6)};
    return maps;
}

// Every row of the pages that belong to the table of TDEF `tdef`.
std::vector<std::string> tableRows(const std::string& file, std::uint32_t tdef) {
    std::vector<std::string> rows;
    for (std::uint32_t page = 0; page < file.size() / 4096; ++page) {
        const std::size_t base = std::size_t{page} * 4096;
        if (file[base] != 1 || u32(file, base + 4) != tdef) continue;
        for (unsigned r = 0; r < u16(file, base + 12); ++r)
            rows.push_back(pageRow(file, page, r));
    }
    return rows;
}

// The bytes of variable column `index` of a row with `columns` columns.
std::string variableCell(const std::string& row, unsigned columns, unsigned index) {
    const std::size_t trailer = row.size() - (columns + 7) / 8 - 2;
    const unsigned count = u16(row, trailer);
    const std::size_t start = u16(row, trailer - 2 * (index + 1));
    const std::size_t end = u16(row, trailer - 2 * (index + 2));
    return index < count ? row.substr(start, end - start) : std::string();
}

std::vector<Row> rowsWithMemos() {
    // 1,908 Cyrillic characters are 3,816 bytes, the most the engine keeps on
    // one long-value page; 1,909 and 2,041 make a chain.
    const std::vector<std::string> memos = {
        repeat("Ж", 1908), repeat("Ж", 1909), repeat("Ж", 2041), repeat("Жx", 2600),
        repeat("ö", 700),  repeat("n", 30),   repeat("Ж", 1500), repeat("Ж", 1200)};
    std::vector<Row> rows;
    for (std::int32_t i = 1; i <= 90; ++i) {
        std::map<int, Cell> cells = {{1, Cell{"I" + std::to_string(i)}}, {2, Cell{"N"}}};
        const std::string& memo = memos[static_cast<std::size_t>(i) % memos.size()];
        const std::string& other = memos[static_cast<std::size_t>(i * 5 + 3) % memos.size()];
        if (i <= 30) cells[13] = Cell{memo};
        else if (i <= 60) cells[14] = Cell{memo};
        else {
            cells[13] = Cell{memo};
            cells[14] = Cell{other};
        }
        rows.push_back(person(i, cells));
    }
    return rows;
}

// Each memo column owns its long-value pages and lists only them; single-page
// values and chain rows keep within the engine's sizes; every value is found
// where its row points and is as long as its row says.
TEST(JetWriterLayout, EachMemoColumnOwnsItsLongValuePagesInTheEnginesSizes) {
    TempDir dir;
    const std::string db = dir.file("memos.mdb");
    const std::vector<Row> rows = rowsWithMemos();
    ASSERT_FALSE(writeDatabase(db, rows).error);
    CommandResult read = compareWithReaders(dir, db, rows);
    EXPECT_EQ(read.status, 0) << read.output;

    const std::string file = readBytes(db);
    const auto maps = longValueMaps(file, 19);
    ASSERT_EQ(maps.size(), 2u);
    const std::set<std::uint32_t> notes = mapPages(file, maps.at(13).first);
    const std::set<std::uint32_t> sources = mapPages(file, maps.at(14).first);
    std::set<std::uint32_t> lval;
    for (std::uint32_t page = 22; page < file.size() / 4096; ++page)
        if (file[page * 4096] == 1 && file.substr(page * 4096 + 4, 4) == "LVAL") lval.insert(page);
    std::size_t inBoth = 0, inNone = 0;
    for (std::uint32_t page : lval) {
        inBoth += notes.count(page) && sources.count(page);
        inNone += !notes.count(page) && !sources.count(page);
    }
    EXPECT_EQ(inBoth, 0u);
    EXPECT_EQ(inNone, 0u);
    EXPECT_EQ(notes.size() + sources.size(), lval.size());
    for (auto [column, pair] : maps)
        for (std::uint32_t page : mapPages(file, pair.second))
            EXPECT_TRUE(mapPages(file, pair.first).count(page)) << "free page " << page;

    std::size_t singles = 0, chains = 0;
    for (const std::string& row : tableRows(file, 19)) {
        EXPECT_LE(row.size(), 4060u);
        for (unsigned column : {13u, 14u}) {
            const std::string cell = variableCell(row, 15, column - 1);
            if (cell.size() < 12) continue;
            const std::uint32_t length = u32(cell, 0) & 0x3FFFFFFF;
            const unsigned form = u32(cell, 0) >> 30;
            const std::set<std::uint32_t>& owned = column == 13 ? notes : sources;
            std::uint32_t pointer = u32(cell, 4);
            if (form == 2) continue; // kept in the row
            if (form == 1) {
                ++singles;
                EXPECT_LE(length, 3816u);
                EXPECT_TRUE(owned.count(pointer >> 8));
                EXPECT_EQ(pageRow(file, pointer >> 8, pointer & 0xFF).size(), length);
                continue;
            }
            ++chains;
            EXPECT_GT(length, 3816u);
            std::size_t total = 0;
            for (; pointer != 0; ) {
                EXPECT_TRUE(owned.count(pointer >> 8)) << "chain page " << (pointer >> 8);
                const std::string piece = pageRow(file, pointer >> 8, pointer & 0xFF);
                EXPECT_LE(piece.size(), 4076u);
                total += piece.size() - 4;
                pointer = u32(piece, 0);
            }
            EXPECT_EQ(total, length);
        }
    }
    EXPECT_GT(singles, 20u);
    EXPECT_GT(chains, 20u);
}

// A row holds at most the engine's 4,060 bytes: one of exactly 4,060 is kept
// whole; one that would pass it has its longest texts cut, each named with
// the characters it kept, and the rows after it go on.
TEST(JetWriterLayout, RowsStayWithinTheEnginesRowSize) {
    TempDir dir;
    const std::string db = dir.file("rows.mdb");
    const std::string full = repeat("Ж", 255); // 510 bytes
    // 40 bytes of row around the values: 7 texts of 510 bytes and one of 450
    // make 4,060.
    std::map<int, Cell> exact;
    for (int c = 1; c <= 7; ++c)
        exact[c] = Cell{full};
    exact[8] = Cell{repeat("Ж", 225)};
    std::map<int, Cell> twoOver = exact;
    twoOver[8] = Cell{repeat("Ж", 226)};
    std::map<int, Cell> farOver;
    for (int c = 1; c <= 12; ++c)
        farOver[c] = Cell{full};
    farOver[13] = Cell{repeat("n", 60)};
    std::vector<Row> rows = {person(1, exact), person(2, twoOver), person(3, farOver),
                             person(4, {{1, Cell{"I4"}}, {2, Cell{"Danach"}}})};
    Written written = writeDatabase(db, rows);
    ASSERT_FALSE(written.error) << written.error->description();
    EXPECT_EQ(written.rows, 4);

    std::map<std::int64_t, std::map<int, std::size_t>> cut;
    for (const CutCell& c : written.cuts)
        cut[c.row][c.column] = c.limit;
    EXPECT_EQ(written.cutCount, static_cast<std::int64_t>(written.cuts.size()));
    EXPECT_EQ(cut.count(1), 0u);
    // Two bytes over: the first of the longest texts gives up one character.
    EXPECT_EQ(cut[2], (std::map<int, std::size_t>{{1, 254}}));
    // Far over: the twelve texts are cut evenly, the memo kept (on a page of
    // its own now).
    ASSERT_EQ(cut[3].size(), 12u);
    std::size_t shortest = 255, longest = 0;
    for (auto [column, limit] : cut[3]) {
        shortest = std::min(shortest, limit);
        longest = std::max(longest, limit);
    }
    EXPECT_LE(longest - shortest, 1u);
    EXPECT_LT(longest, 200u);
    EXPECT_EQ(cut.count(4), 0u);

    for (auto& [row, columns] : cut)
        for (auto [column, limit] : columns)
            rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] =
                repeat("Ж", limit);
    CommandResult read = compareWithReaders(dir, db, rows);
    EXPECT_EQ(read.status, 0) << read.output;
    std::vector<std::size_t> sizes;
    for (const std::string& row : tableRows(readBytes(db), 19))
        sizes.push_back(row.size());
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], 4060u);
    EXPECT_EQ(sizes[1], 4060u);
    EXPECT_LE(sizes[2], 4060u);
}

// A text's stored form around the eight-byte words its ASCII is measured
// in: a NUL or a byte past 7F anywhere in a word or in the bytes after the
// last whole one ends the plain run there, a Latin-1 pair between runs keeps
// the text compressed, and a cut counts units, never bytes.
TEST(JetWriterLayout, TextIsMeasuredAsStoredAroundItsWords) {
    using std::string_literals::operator""s;
    struct Case {
        std::string in;
        std::size_t maxUnits, compressLimit;
        std::size_t units, bytes;
        bool compressed, cut;
    };
    const Case cases[] = {
        {"", 255, 255, 0, 0, false, false},
        {"a", 255, 255, 1, 3, true, false},
        {"abcdefg", 255, 255, 7, 9, true, false},
        {"abcdefgh", 255, 255, 8, 10, true, false},
        {"abcdefghi", 255, 255, 9, 11, true, false},
        {"ab\0cd"s, 255, 255, 5, 10, false, false},
        {"abcdefg\0"s, 255, 255, 8, 16, false, false},
        {"abcdefgh\0"s, 255, 255, 9, 18, false, false},
        {"abcdefghijklmno\0"s, 255, 255, 16, 32, false, false},
        {"M\u00fcller", 255, 255, 6, 8, true, false},
        {"Gr\u00f6\u00dfe M\u00fcllerstra\u00dfe", 255, 255, 18, 20, true, false},
        {"abc\x80", 255, 255, 4, 8, false, false},
        {"abcdefghij\u20ac", 255, 255, 11, 22, false, false},
        {"abcdefghij", 255, 255, 10, 12, true, false},
        {"abcdefghij", 4, 255, 4, 6, true, true},
        {"abcdefghij", 9, 255, 9, 11, true, true},
        {"a\u00fcb", 2, 255, 2, 4, true, true},
        {"abc", 255, 2, 3, 6, false, false},
    };
    for (const Case& c : cases) {
        text::Stored stored;
        text::measure(c.in, c.maxUnits, c.compressLimit, stored);
        SCOPED_TRACE(testing::PrintToString(c.in) + " to " + std::to_string(c.maxUnits));
        EXPECT_EQ(stored.units, c.units);
        EXPECT_EQ(stored.bytes, c.bytes);
        EXPECT_EQ(stored.compressed, c.compressed);
        EXPECT_EQ(stored.cut, c.cut);
    }
}

// Text starting with U+FEFF: stored so that no reader takes it for the
// compressed form. Where it also holds a unit whose low byte is 00 (NUL, Ā,
// 一, U+1F600 whose second unit is DE00) no stored form that starts with FF FE
// can hold it, and the first character is stored as U+2060 WORD JOINER.
TEST(JetWriterLayout, TextStartingWithTheByteOrderMarkReadsBack) {
    struct Case {
        std::string value;
        std::string readBack;
    };
    const std::string feff = "\xEF\xBB\xBF", joiner = "\xE2\x81\xA0";
    const std::vector<Case> cases = {
        {feff + "Āb", joiner + "Āb"},
        {feff + "一家", joiner + "一家"},
        {feff + "😀 Bild", joiner + "😀 Bild"},
        {feff + "Ж", feff + "Ж"},
        {feff + "ab", feff + "ab"},
        {feff, feff},
        {"Ā一😀", "Ā一😀"},
    };
    std::vector<Row> rows, expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto nr = static_cast<std::int32_t>(i + 1);
        rows.push_back(person(nr, {{1, Cell{cases[i].value}}, {13, Cell{cases[i].value}},
                                   {14, Cell{cases[i].value + repeat("Ж", 2000)}}}));
        expected.push_back(person(nr, {{1, Cell{cases[i].readBack}}, {13, Cell{cases[i].readBack}},
                                       {14, Cell{cases[i].readBack + repeat("Ж", 2000)}}}));
    }
    TempDir dir;
    const std::string db = dir.file("bom.mdb");
    ASSERT_FALSE(writeDatabase(db, rows).error);
    CommandResult read = compareWithReaders(dir, db, expected);
    EXPECT_EQ(read.status, 0) << read.output;

    // NUL after U+FEFF: mdbtools ends a text at NUL, so mdb-reader alone.
    const std::string withNul = feff + std::string("a\0b", 3);
    const std::string nulDb = dir.file("nul.mdb");
    ASSERT_FALSE(writeDatabase(nulDb, {person(1, {{1, Cell{withNul}}})}).error);
    EXPECT_EQ(mdbReaderEval(dir, nulDb, "rows[0].IndexNr"), "\"" + joiner + "a\\u0000b\"");
}

// A memo longer than the format's length field holds is cut there and
// counted; mdb-reader reads it whole, mdbtools (which prints at most the first
// 200,000 characters of a memo) its start.
TEST(JetWriterLayout, AMemoPastTheFormatsLengthIsCut) {
    TempDir dir;
    const std::string db = dir.file("gross.mdb");
    std::vector<Row> rows = {person(1, {{1, Cell{"I1"}}, {13, Cell{std::string(8388608, 'n')}}}),
                             person(2, {{1, Cell{"I2"}}, {13, Cell{"kurz"}}})};
    Written written = writeDatabase(db, rows);
    ASSERT_FALSE(written.error);
    ASSERT_EQ(written.cutCount, 1);
    EXPECT_EQ(written.cuts[0].row, 1);
    EXPECT_EQ(written.cuts[0].column, 13);
    EXPECT_EQ(written.cuts[0].limit, JetWriter::MaxMemoUnits);
    EXPECT_EQ(mdbReaderEval(dir, db,
                            "[rows[0].Notiz.length, rows[0].Notiz.replace(/n/g, ''), rows[1].Notiz]"),
              "[" + std::to_string(JetWriter::MaxMemoUnits) + ",\"\",\"kurz\"]");
    const std::string csv = commandOutput("mdb-export -H '" + db + "' Genealogie");
    EXPECT_EQ(csv.substr(0, 14), "1,\"I1\",,,,,,,,");
    EXPECT_NE(csv.find(",\"" + std::string(100000, 'n')), std::string::npos);
    EXPECT_NE(csv.find("2,\"I2\",,,,,,,,,,,,\"kurz\","), std::string::npos);
}

// A file past 32,000 pages (128 MB) has page 1's free-pages map by reference:
// bitmap pages of 32,736 pages each at the end of the file, every page of the
// file clear, the pages after it set up to the last bitmap page's end.
TEST(JetWriterLayout, TheGlobalMapOfALargeFileIsStoredByReference) {
    TempDir dir;
    const std::string path = dir.file("gross.mdb");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    JetPageFile file(fd, JetWriter::maxFileBytes);
    constexpr std::uint32_t used = 40000; // never written: the file stays sparse
    for (std::uint32_t p = 0; p < used; ++p)
        file.allocate();
    const std::vector<std::uint8_t> row = globalFreeMap(file);
    file.flush(); // the page file gathers the bitmap pages, which follow one another
    ::close(fd);
    ASSERT_EQ(file.pageCount(), used + 2);
    ASSERT_EQ(row.size(), 69u);
    EXPECT_EQ(row[0], 1);
    const std::string bytes = readBytes(path);
    std::size_t wrong = 0;
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
        const std::uint32_t page = static_cast<std::uint32_t>(row[1 + 4 * slot]) |
                                   static_cast<std::uint32_t>(row[2 + 4 * slot]) << 8 |
                                   static_cast<std::uint32_t>(row[3 + 4 * slot]) << 16;
        EXPECT_EQ(page, used + slot);
        EXPECT_EQ(bytes[std::size_t{page} * 4096], 5) << "a bitmap page";
        for (std::uint32_t i = 0; i < 32736; ++i) {
            const bool free =
                static_cast<std::uint8_t>(bytes[std::size_t{page} * 4096 + 4 + i / 8]) >> (i % 8) & 1;
            wrong += free != (slot * 32736 + i >= used + 2);
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(std::string(row.begin() + 9, row.end()), std::string(60, '\0'));
    EXPECT_EQ(globalMapPages(32000), 0u);
    EXPECT_EQ(globalMapPages(32001), 1u);
    // Two bitmap pages cover 65,472 pages, themselves among them.
    EXPECT_EQ(globalMapPages(32736 * 2 - 2), 2u);
    EXPECT_EQ(globalMapPages(32736 * 2 - 1), 3u);
}

// Tables are added while the catalogue's one page for rows, permissions and
// each index holds them; the next is refused with 3001 and the file keeps
// every table made before.
TEST(JetWriterLayout, TablesUpToWhatTheCatalogueHolds) {
    TempDir dir;
    const std::string db = dir.file("viele.mdb");
    int fd = ::open(db.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> names;
    std::optional<RuntimeError> refused;
    {
        JetWriter writer(fd);
        const std::string letters = "abcdefghijlmnopqrstuvy";
        try {
            for (std::size_t i = 0; i < 200; ++i) {
                std::string name = "Tabelle" + std::string(1, letters[i / letters.size()]) +
                                   std::string(1, letters[i % letters.size()]);
                writer.createTable(name, {{"Nr", ColumnKind::Long, 0, true, true},
                                          {"Text", ColumnKind::Text, 0, false, true}});
                names.push_back(name);
                CellValue row[2] = {{}, {CellValue::Kind::Text, 0, name}};
                writer.addRow(names.size() - 1, row);
            }
        } catch (const RuntimeError& e) {
            refused = e;
        }
        writer.finish();
    }
    ::close(fd);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number(), 3001);
    EXPECT_GT(names.size(), 30u) << names.size();
    std::string listed = commandOutput("mdb-tables -1 '" + db + "'");
    std::string expected;
    for (const std::string& name : names)
        expected += name + "\n";
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(sql(db, "select Text from " + names.back()), names.back());
    if (!haveCatalogueComparison()) return;
    CommandResult diff = catalogueDiff(dir, db);
    EXPECT_EQ(diff.status, 0) << diff.output;
}

// ---- failures -----------------------------------------------------------------

TEST(JetWriter, RowPastTheSizeLimitIsRefusedAndTheFileStaysValid) {
    TempDir dir;
    const std::string db = dir.file("limit.mdb");
    const std::vector<Row> rows = generatedPeople(2000);
    // 60 pages: the catalogue and a few dozen pages of rows.
    Written written = writeDatabase(db, rows, 60 * 4096);
    ASSERT_TRUE(written.error);
    EXPECT_EQ(written.error->number(), 61);
    EXPECT_NE(written.error->description().find("2 GB"), std::string::npos);
    ASSERT_GT(written.rows, 0);
    ASSERT_LT(written.rows, 2000);
    EXPECT_LE(std::filesystem::file_size(db), 60u * 4096);

    std::vector<Row> kept(rows.begin(), rows.begin() + written.rows);
    CommandResult result = compareWithReaders(dir, db, kept);
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST(JetWriter, FullDiskRaises61) {
    int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    JetWriter writer(fd);
    writer.createTable("Genealogie", genealogie());
    std::vector<CellValue> row(15);
    try {
        for (int i = 0; i < 1000; ++i)
            writer.addRow(0, row);
        writer.finish();
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 61);
    }
    ::close(fd);
}

TEST(JetWriter, MisuseRaisesTheEngineNumbers) {
    struct Misuse {
        const char* name;
        std::function<void(JetWriter&)> call;
        int number;
    };
    const std::vector<Misuse> cases = {
        {"row before the table", [](JetWriter& w) { w.addRow(0, {}); }, 5},
        {"row for a table not made",
         [](JetWriter& w) {
             w.createTable("Genealogie", genealogie());
             w.addRow(1, {});
         },
         5},
        {"a table name twice",
         [](JetWriter& w) {
             w.createTable("Genealogie", genealogie());
             w.createTable("GENEALOGIE", genealogie());
         },
         3010},
        {"name outside the key table", [](JetWriter& w) { w.createTable("Kinder", genealogie()); },
         3125},
        {"no columns", [](JetWriter& w) { w.createTable("Genealogie", {}); }, 3001},
        {"text size 256",
         [](JetWriter& w) {
             w.createTable("Genealogie", {{"A", ColumnKind::Text, 256}});
         },
         3001},
        {"duplicate column",
         [](JetWriter& w) {
             w.createTable("Genealogie", {{"A", ColumnKind::Long}, {"a", ColumnKind::Text}});
         },
         3001},
        {"text in a Long",
         [](JetWriter& w) {
             w.createTable("Genealogie", genealogie());
             CellValue v{CellValue::Kind::Text, 0, "x"};
             w.addRow(0, {&v, 1});
         },
         13},
        {"row after finish",
         [](JetWriter& w) {
             w.createTable("Genealogie", genealogie());
             w.finish();
             w.addRow(0, {});
         },
         5},
    };
    for (const Misuse& m : cases) {
        TempDir dir;
        int fd = ::open(dir.file("x.mdb").c_str(), O_WRONLY | O_CREAT, 0644);
        JetWriter writer(fd);
        try {
            m.call(writer);
            ADD_FAILURE() << m.name << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), m.number) << m.name;
        }
        ::close(fd);
    }
}

} // namespace
