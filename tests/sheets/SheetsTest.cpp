#include "export/CsvExport.h"
#include "export/ExcelExport.h"
#include "export/TextExport.h"
#include "export/XlsxExport.h"

#include "CommandOutput.h"
#include "FailingSink.h"
#include "ScriptedHost.h"
#include "SheetReaders.h"
#include "TempDir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarnel::test {
namespace {

const std::string Fixture = QUARNEL_FIXTURES "/umlauts_and_formulas.ged";
const std::string Sample = QUARNEL_SOURCE_DIR "/samples/familie.ged";

const std::vector<std::string> AllLabels = {
    "Index",     "Nachname", "Vorname",    "Geburtsdatum", "Geburtsort", "Taufdatum",
    "Taufort",   "Todesdatum", "Todesort", "Beruf",        "Geschlecht", "Family-Index",
    "Anmerkungen", "Quellen"};

// umlauts_and_formulas.ged with every box, as a cell holds it.
const Rows FixtureRows = {
    AllLabels,
    {"I1", "Größer", "Jürgen", "1850-03-03", "Łódź; Polen", "", "", "", "",
     "=HYPERLINK(\"http://example.org\";\"Klick\")", "Männlich", "F1",
     "Er sagte \"Grüß Gott\"; dann ging er. Zweite Zeile", "+49 Kirchenbuch"},
    {"I2", "-Fremd", "北京", "", "", "ABT 1852", "@Heimat", "1901-01-12", "𝔊otha", "-Weberin",
     "Weiblich", "", "", ""},
    {"I3", "Øster", "Ærø", "", "", "", "", "", "", "@Bäcker", "", "", "=1+1", ""},
};

// The same rows as CSV holds them: a value that a spreadsheet would take for
// a formula starts with an apostrophe.
Rows guarded(Rows rows) {
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::string& cell : rows[r])
            if (!cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos)
                cell = "'" + cell;
    return rows;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A GED file in `dir` of `count` individuals, each with `lines`.
std::string manyIndividuals(const TempDir& dir, int count, const std::string& lines) {
    std::string ged = dir.file("viele.ged");
    std::string text = "0 HEAD\n";
    for (int i = 1; i <= count; ++i)
        text += "0 @I" + std::to_string(i) + "@ INDI\n" + lines;
    writeFile(ged, text + "0 TRLR\n");
    return ged;
}

// Every box of an individual's own fields (1 to 10): the family tree's
// boxes have tests of their own.
FieldSelection allBoxes() {
    FieldSelection fields;
    for (int box = 1; box < FieldSelection::ParentsBox; ++box)
        fields.set(box);
    return fields;
}

// The text file's rows: its lines split at "#", the last empty field gone.
Rows textFileRows(const std::string& path) {
    std::string text = readFile(path);
    Rows rows;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find("\r\n", from);
        std::string line = text.substr(from, end - from);
        from = end + 2;
        std::vector<std::string> row;
        for (std::size_t at = 0;;) {
            std::size_t hash = line.find('#', at);
            if (hash == std::string::npos) {
                if (at < line.size()) row.push_back(line.substr(at));
                break;
            }
            row.push_back(line.substr(at, hash - at));
            at = hash + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

struct SheetRun {
    explicit SheetRun(const std::string& name) : out(dir.file(name)) { host.fields = allBoxes(); }
    RunOutcome xlsx(const std::string& ged) {
        XlsxTarget target(out);
        return runExport(host, {ged, out}, target);
    }
    RunOutcome xls(const std::string& ged) {
        auto target = excelTarget(host, out);
        return runExport(host, {ged, out}, *target);
    }
    RunOutcome csv(const std::string& ged, char separator = ';') {
        CsvTarget target(out, separator);
        return runExport(host, {ged, out}, target);
    }
    TempDir dir;
    std::string out;
    ScriptedHost host;
};

// ---- .xlsx

TEST(XlsxExport, EveryCellOfTheFixtureAndTheFinishOfTheXls) {
    SheetRun run("quirks.xlsx");
    ASSERT_EQ(run.xlsx(Fixture), RunOutcome::Completed);
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 3 Datensätze exportiert");
    std::string book = readSheets("xlsx " + shellWord(run.out));
    EXPECT_EQ(member(book, "rows"), json(FixtureRows));
    // Every cell text, none a formula; Arial 8, the date columns as text,
    // rows 12 points high, the used area printed, panes frozen at B2.
    EXPECT_EQ(member(book, "types"), "[\"s\"]");
    EXPECT_EQ(member(book, "fonts"), "[\"Arial 8\"]");
    EXPECT_EQ(member(book, "textColumns"), "[3, 5, 7]");
    EXPECT_EQ(member(book, "rowHeights"), "[12.0]");
    EXPECT_EQ(member(book, "freeze"), "\"B2\"");
    EXPECT_EQ(member(book, "printArea"), "[\"$A$1:$N$4\"]");
    EXPECT_EQ(member(book, "name"), "\"Tabelle1\"");
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text, "Excel-Datei jetzt öffnen ?");
    EXPECT_TRUE(run.host.opened.empty());
}

TEST(XlsxExport, ColumnsFitTheirWidestText) {
    SheetRun run("quirks.xlsx");
    ASSERT_EQ(run.xlsx(Fixture), RunOutcome::Completed);
    std::string widths = member(readSheets("xlsx " + shellWord(run.out)), "widths");
    // "Index" and "I1" fit a narrow column, the note a wide one.
    double index = std::stod(widths.substr(1));
    double note = std::stod(widths.substr(widths.rfind(", ", widths.rfind(", ") - 1) + 2));
    EXPECT_GT(index, 3);
    EXPECT_LT(index, 8);
    EXPECT_GT(note, 30) << widths;
}

TEST(XlsxExport, YesOpensTheSavedWorkbook) {
    SheetRun run("quirks.xlsx");
    run.host.answers = {mb::AnswerYes};
    ASSERT_EQ(run.xlsx(Fixture), RunOutcome::Completed);
    EXPECT_EQ(run.host.opened, std::vector<std::string>{run.out});
}

// A cell holds 32,767 UTF-16 units: a longer note is cut there, a character
// outside the plane (two units) kept whole, and the cut counted.
TEST(XlsxExport, ACellPastItsLimitIsCutAndCounted) {
    SheetRun run("lang.xlsx");
    std::string ged = run.dir.file("lang.ged");
    writeFile(ged, "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n1 NOTE " +
                       std::string(32766, 'n') + "𝔊𝔊\n0 TRLR\n");
    ASSERT_EQ(run.xlsx(ged), RunOutcome::Completed);
    EXPECT_EQ(run.host.lastStatus(),
              "Ausgabedatei : 1 Datensätze exportiert, 1 Zelle auf 32.767 Zeichen gekürzt");
    std::string rows = member(readSheets("xlsx " + shellWord(run.out)), "rows");
    EXPECT_NE(rows.find("\"" + std::string(32766, 'n') + "\""), std::string::npos);
}

// A sheet holds its header and RowsPerSheet - 1 rows; the rest go on to
// "Tabelle2", … each with the header and the finish. (The full sheet of
// 1,048,575 individuals is made by make bench.)
TEST(XlsxTable, RowsPastASheetGoOnToFurtherSheetsWithTheirHeader) {
    TempDir dir;
    std::string path = dir.file("weiter.xlsx");
    {
        spreadsheet::xlsx::XlsxWorkbook book(path, dir.path(), path);
        auto& table = book.addTable(spreadsheet::xlsx::tabelleName, 3);
        std::vector<spreadsheet::xlsx::TableColumn> columns = {{"Index", false},
                                                                {"Geburtsdatum", true}};
        table.begin(columns);
        for (int i = 1; i <= 5; ++i) {
            std::vector<std::string> row = {"I" + std::to_string(i), "18" + std::to_string(i)};
            std::vector<std::string_view> cells(row.begin(), row.end());
            table.addRow(cells);
        }
        table.finish();
        book.close();
        EXPECT_EQ(table.sheetCount(), 3);
        EXPECT_EQ(table.rows(), 5);
    }
    std::string book = readSheets("xlsx " + shellWord(path));
    const std::string header = json(std::vector<std::string>{"Index", "Geburtsdatum"});
    for (auto [name, rows, area] :
         std::vector<std::tuple<std::string, Rows, std::string>>{
             {"Tabelle1", {{"Index", "Geburtsdatum"}, {"I1", "181"}, {"I2", "182"}}, "$A$1:$B$3"},
             {"Tabelle2", {{"Index", "Geburtsdatum"}, {"I3", "183"}, {"I4", "184"}}, "$A$1:$B$3"},
             {"Tabelle3", {{"Index", "Geburtsdatum"}, {"I5", "185"}}, "$A$1:$B$2"}}) {
        std::string sheet = "{\"name\": " + json(name) + ", \"rows\": " + json(rows);
        EXPECT_NE(book.find(sheet), std::string::npos) << name << "\n" << book;
        EXPECT_NE(book.find("\"printArea\": [\"" + area + "\"]"), std::string::npos) << name;
    }
    EXPECT_EQ(member(book, "active"), "\"Tabelle1\"");
}

// A second table (the families) is a sheet of its own, written by the same
// code as the individuals'.
TEST(XlsxExport, AFurtherTableIsASheetOfItsOwn) {
    SheetRun run("familien.xlsx");
    struct WithFamilies : XlsxTarget {
        using XlsxTarget::XlsxTarget;
        void finish(ExportSteps& steps) override {
            std::vector<TableColumn> columns = {{"FamilienNr", false}, {"Heiratsdatum", true}};
            Table& families = addTable([](int n) { return "Familien" + std::to_string(n); },
                                       columns);
            std::vector<std::string_view> cells = {"F1", "1875-05-02"};
            addRow(families, cells, columns, 1);
            XlsxTarget::finish(steps);
        }
    } target(run.out);
    ASSERT_EQ(runExport(run.host, {Fixture, run.out}, target), RunOutcome::Completed);
    std::string book = readSheets("xlsx " + shellWord(run.out));
    EXPECT_NE(book.find("{\"name\": \"Familien1\", \"rows\": [[\"FamilienNr\", \"Heiratsdatum\"], "
                        "[\"F1\", \"1875-05-02\"]]"),
              std::string::npos)
        << book;
    EXPECT_EQ(member(book, "name"), "\"Tabelle1\"");
}

// kill -9 half-way: the old file stays, or there is none, and no temporary
// file of the library or of ours is left in the folder.
TEST(XlsxExport, AKilledRunLeavesTheOldFileOrNothingAndNoStrayFile) {
    TempDir gedDir;
    std::string ged = manyIndividuals(gedDir, 3000, "1 NAME Anna /Schmidt/\n");
    for (bool existing : {false, true}) {
        SheetRun run("familie.xlsx");
        if (existing) writeFile(run.out, "alte Datei");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            run.host.answers = {mb::AnswerYes};
            run.host.onProgressText = [&](const std::string&) {
                if (run.host.progress.size() == 2000) ::kill(::getpid(), SIGKILL);
            };
            run.xlsx(ged);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << existing;
        std::vector<std::string> left = namesIn(run.dir.path());
        EXPECT_EQ(left, existing ? std::vector<std::string>{"familie.xlsx"}
                                 : std::vector<std::string>{})
            << existing;
        if (existing) {
            EXPECT_EQ(readFile(run.out), "alte Datei");
        }
    }
}

// The unnamed files of `folder` that process `pid` holds open: the
// workbook's while it is written is one, and a second one while the library
// writes the zip into it through /proc.
int unnamedFilesOpen(pid_t pid, const std::string& folder) {
    int count = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.starts_with(folder + "/#") && target.ends_with(" (deleted)")) ++count;
    }
    return count;
}

// kill -9 while the library writes the workbook at the end: the old file
// stays whole and nothing else is left.
TEST(XlsxExport, AKilledSaveLeavesTheOldFile) {
    TempDir gedDir;
    std::string ged =
        manyIndividuals(gedDir, 60000, "1 NAME Anna Maria /Schmidt/\n1 BIRT\n2 PLAC Köln\n");
    SheetRun run("familie.xlsx");
    writeFile(run.out, "alte Datei");
    TempDir temporary; // the library's, apart from the output's folder
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        run.host.answers = {mb::AnswerYes};
        run.xlsx(ged);
        ::_exit(0);
    }
    bool caught = false;
    for (int status = 0; !caught && ::waitpid(child, &status, WNOHANG) == 0;) {
        if (unnamedFilesOpen(child, run.dir.path()) >= 2) {
            ::kill(child, SIGKILL);
            caught = true;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(caught) << "the save ended before it was caught";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<std::string> left = namesIn(run.dir.path());
    EXPECT_EQ(left, std::vector<std::string>{"familie.xlsx"});
    EXPECT_EQ(readFile(run.out), "alte Datei");
}

// A run that ends early (SIGINT in ged-export, "Abbrechen") puts no workbook
// in place: the old file stays, and the library's temporary files go.
TEST(XlsxExport, ARunEndedEarlyLeavesTheOldFileAndNothingElse) {
    struct StoppingHost : ScriptedHost {
        bool stopRequested() override { return ++asked > 2; }
        int asked = 0;
    };
    TempDir dir;
    std::string out = dir.file("familie.xlsx");
    writeFile(out, "alte Datei");
    StoppingHost host;
    host.fields = allBoxes();
    host.answers = {mb::AnswerYes};
    XlsxTarget target(out);
    EXPECT_EQ(runExport(host, {Fixture, out}, target), RunOutcome::Cancelled);
    EXPECT_EQ(readFile(out), "alte Datei");
    std::vector<std::string> left = namesIn(dir.path());
    EXPECT_EQ(left, std::vector<std::string>{"familie.xlsx"});
    EXPECT_EQ(host.lastStatus(),
              "Ausgabedatei : 0 Datensätze exportiert (die Ausgabedatei ist unverändert)");
}

TEST(XlsxExport, NoKeepsTheOldFileYesReplacesItOnlyWhenComplete) {
    for (bool yes : {false, true}) {
        SheetRun run("familie.xlsx");
        writeFile(run.out, "alte Datei");
        run.host.answers = {yes ? mb::AnswerYes : mb::AnswerNo};
        EXPECT_EQ(run.xlsx(Fixture), yes ? RunOutcome::Completed : RunOutcome::NotRun);
        EXPECT_EQ(readFile(run.out) == "alte Datei", !yes);
        EXPECT_EQ(run.host.messages.at(0).text, "Existierende Datei überschreiben ?");
    }
}

// ---- CSV

struct CsvCase {
    const char* name;
    char separator;
};

class CsvSeparator : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvSeparator, EveryCellOfTheFixtureGuardedAndQuoted) {
    SheetRun run("quirks.csv");
    ASSERT_EQ(run.csv(Fixture, GetParam().separator), RunOutcome::Completed);
    std::string file =
        readSheets("csv " + shellWord(run.out) + " " + shellWord(std::string(1, GetParam().separator)));
    EXPECT_EQ(member(file, "rows"), json(guarded(FixtureRows)));
    EXPECT_EQ(member(file, "bom"), "true");
    EXPECT_EQ(member(file, "crlf"), "true");
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 3 Datensätze exportiert");
}

INSTANTIATE_TEST_SUITE_P(Sheets, CsvSeparator,
                         ::testing::Values(CsvCase{"Semikolon", ';'}, CsvCase{"Komma", ','}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cell of the sample in both formats is the field as the text file
// writes it.
TEST(SheetExports, TheSampleHoldsTheFieldsOfTheTextFile) {
    SheetRun text("familie.txt");
    TextTarget textTarget(text.out);
    ASSERT_EQ(runExport(text.host, {Sample, text.out}, textTarget), RunOutcome::Completed);
    Rows rows = textFileRows(text.out);
    rows[0] = AllLabels;
    SheetRun book("familie.xlsx");
    ASSERT_EQ(book.xlsx(Sample), RunOutcome::Completed);
    EXPECT_EQ(member(readSheets("xlsx " + shellWord(book.out)), "rows"), json(rows));
    SheetRun csv("familie.csv");
    ASSERT_EQ(csv.csv(Sample), RunOutcome::Completed);
    EXPECT_EQ(member(readSheets("csv " + shellWord(csv.out) + " ';'"), "rows"), json(guarded(rows)));
}

// Values no GED line can hold (line breaks) reach both writers from a
// further table: quoted in CSV, kept in the workbook.
const Rows LineBreakRows = {
    {"Index", "Notiz"},
    {"F1", "Zeile 1\r\nZeile 2"},
    {"F2", "nur\nLF; und \"Zitat\""},
    {"F3", "nur\rCR"},
    {"F4", "\tTab am Anfang"},
};

// `rows` below the header {"Index", "Notiz"} as a CSV file with ";",
// flushed where the export flushes.
void writeCsvTable(const std::string& path, const Rows& rows) {
    FileSink sink(path, FileSink::Mode::Create);
    CsvTable table(sink, ';');
    std::vector<TableColumn> columns = {{"Index", false}, {"Notiz", false}};
    table.header(columns);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<std::string_view> cells(rows[r].begin(), rows[r].end());
        table.row(cells);
        if (table.writer().wantsFlush()) table.writer().flush();
    }
    table.writer().flush();
    sink.close();
}

TEST(SheetWriters, SeparatorQuoteCrAndLfInValues) {
    TempDir dir;
    std::string csvPath = dir.file("zeilen.csv");
    writeCsvTable(csvPath, LineBreakRows);
    std::string file = readSheets("csv " + shellWord(csvPath) + " ';'");
    EXPECT_EQ(member(file, "rows"), json(guarded(LineBreakRows)));
    EXPECT_EQ(member(file, "crlf"), "true");

    std::string xlsxPath = dir.file("zeilen.xlsx");
    {
        spreadsheet::xlsx::XlsxWorkbook book(xlsxPath, dir.path(), xlsxPath);
        auto& table = book.addTable(spreadsheet::xlsx::tabelleName);
        std::vector<spreadsheet::xlsx::TableColumn> columns = {{"Index", false}, {"Notiz", false}};
        table.begin(columns);
        for (std::size_t r = 1; r < LineBreakRows.size(); ++r) {
            std::vector<std::string_view> cells(LineBreakRows[r].begin(), LineBreakRows[r].end());
            table.addRow(cells);
        }
        table.finish();
        book.close();
    }
    EXPECT_EQ(member(readSheets("xlsx " + shellWord(xlsxPath)), "rows"), json(LineBreakRows));
}

// A row of a long value is written from where the value lies (not copied
// into the row): quoted, its quotes doubled and guarded as a short one is.
TEST(SheetWriters, LongValuesInTheCsvFile) {
    // A long run between two quotes: held, with the quotes around it doubled.
    std::string quoted = "Er sagte \"" + std::string(LineWriter::heldFrom + 10, 'j') + "\"; ja";
    std::string umlauts;
    while (umlauts.size() <= LineWriter::heldFrom)
        umlauts += "ä";
    const Rows rows = {
        {"Index", "Notiz"},
        {"F1", quoted},
        {"F2", "=" + std::string(LineWriter::heldFrom, 'w')},
        {"F3", umlauts},
        {"F4", "kurz"},
    };
    TempDir dir;
    std::string csvPath = dir.file("lang.csv");
    writeCsvTable(csvPath, rows);
    EXPECT_EQ(member(readSheets("csv " + shellWord(csvPath) + " ';'"), "rows"),
              json(guarded(rows)));
}

TEST(CsvExport, AFurtherTableGoesToAFileOfItsOwn) {
    SheetRun run("familie.csv");
    struct WithFamilies : CsvTarget {
        using CsvTarget::CsvTarget;
        void finish(ExportSteps& steps) override {
            std::vector<TableColumn> columns = {{"FamilienNr", false}, {"Heiratsdatum", true}};
            CsvTable& families = addTable("-Familien", columns, steps);
            std::vector<std::string_view> cells = {"F1", "1875-05-02"};
            addRow(families, cells, steps);
            CsvTarget::finish(steps);
        }
    } target(run.out);
    ASSERT_EQ(runExport(run.host, {Fixture, run.out}, target), RunOutcome::Completed);
    EXPECT_EQ(readFile(run.dir.file("familie-Familien.csv")),
              "\xEF\xBB\xBF"
              "FamilienNr;Heiratsdatum\r\nF1;1875-05-02\r\n");
    EXPECT_EQ(siblingName("/a.b/familie", "-Familien"), "/a.b/familie-Familien");
}

// As the text file: a full disk ends the run, and the file keeps its whole
// rows, no torn one, which the message counts.
TEST(CsvExport, DiskFullIsFatalAndKeepsWholeRows) {
    TempDir dir;
    std::string ged = manyIndividuals(dir, 5000, "1 NAME Anna /Schmidt; \"Meier\"/\n");
    ScriptedHost host;
    FailingSink sink(100000, err::DiskFull);
    CsvTarget target(sink);
    EXPECT_EQ(runExport(host, {ged, dir.file("aus.csv")}, target), RunOutcome::Fatal);
    EXPECT_TRUE(host.ended);
    EXPECT_GT(sink.bytes.size(), 99000u);
    EXPECT_TRUE(sink.bytes.ends_with("\r\n"));
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = sink.bytes.find("\r\n", at)) != std::string::npos; at += 2)
        ++rows;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Fehler Nummer 61 in Modul Export_Csv Datenträger voll (die Ausgabedatei enthält " +
                  formatGrouped(static_cast<std::int64_t>(rows) - 1) +
                  " vollständige Datensätze: „" + dir.file("aus.csv") + "“)");
}

TEST(CsvExport, NoIndividualsLeavesNoFile) {
    SheetRun run("leer.csv");
    std::string ged = run.dir.file("leer.ged");
    writeFile(ged, "0 HEAD\n0 TRLR\n");
    EXPECT_EQ(run.csv(ged), RunOutcome::NoIndividuals);
    EXPECT_FALSE(std::filesystem::exists(run.out));
}

// ---- LibreOffice, in two calls for every file

TEST(SheetExports, LibreOfficeReadsTheWorkbookAndTheCsvFile) {
    if (runCommand("command -v soffice").status != 0) GTEST_SKIP() << "no LibreOffice";
    SheetRun book("quirks.xlsx");
    ASSERT_EQ(book.xlsx(Fixture), RunOutcome::Completed);
    SheetRun csv("quirks.csv");
    ASSERT_EQ(csv.csv(Fixture), RunOutcome::Completed);
    // The .xls of the same file, and one whose shared strings hold a text
    // twice (a long text is not looked for again).
    SheetRun xls("umlaute.xls");
    ASSERT_EQ(xls.xls(Fixture), RunOutcome::Completed);
    const std::string longText(300, 'x');
    std::string twice = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 3; ++i)
        twice += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Lang/\n1 OCCU " + longText +
                 "ä\n";
    writeFile(xls.dir.file("lang.ged"), twice + "0 TRLR\n");
    SheetRun repeated("lang.xls");
    ASSERT_EQ(repeated.xls(xls.dir.file("lang.ged")), RunOutcome::Completed);
    std::string read = readSheets("libreoffice " + shellWord(book.dir.path()) + " " +
                                  shellWord(book.out) + " " + shellWord(csv.out) + " " +
                                  shellWord(xls.out) + " " + shellWord(repeated.out));
    EXPECT_NE(read.find("\"quirks.xlsx\": [{\"name\": \"Tabelle1\", \"rows\": " +
                        json(FixtureRows) + "}]"),
              std::string::npos)
        << read;
    // The columns split, the umlauts right, no value taken for a formula.
    EXPECT_NE(read.find("\"quirks.csv\": {\"rows\": " + json(guarded(FixtureRows)) +
                        ", \"formulas\": []}"),
              std::string::npos)
        << read;
    // The .xls has no notes and sources.
    Rows xlsRows = FixtureRows;
    for (auto& row : xlsRows)
        row.resize(12);
    EXPECT_NE(read.find("\"umlaute.xls\": [{\"name\": \"Tabelle1\", \"rows\": " + json(xlsRows) +
                        "}]"),
              std::string::npos)
        << read;
    Rows lang = {{AllLabels.begin(), AllLabels.begin() + 12}};
    for (int i = 1; i <= 3; ++i)
        lang.push_back({"I" + std::to_string(i), "Lang", "Anna", "", "", "", "", "", "",
                        longText + "ä", "", ""});
    EXPECT_NE(read.find("\"lang.xls\": [{\"name\": \"Tabelle1\", \"rows\": " + json(lang) + "}]"),
              std::string::npos)
        << read;
}

// ---- ged-export

struct CommandCase {
    const char* name;
    std::string arguments;
    int status;
    std::string output; // the file's first line, or what stderr starts with
};

class GedExportSheets : public ::testing::TestWithParam<CommandCase> {};

TEST_P(GedExportSheets, FormatsAndSeparator) {
    TempDir dir;
    std::string out = dir.file("aus");
    CommandResult result = runCommand(std::string(GED_EXPORT) + " --yes --output " + shellWord(out) +
                                      " " + GetParam().arguments + " " + shellWord(Sample));
    EXPECT_EQ(result.status, GetParam().status) << result.output;
    if (result.status == 0) {
        std::string file = readFile(out);
        EXPECT_EQ(file.substr(0, GetParam().output.size()), GetParam().output);
    } else {
        EXPECT_EQ(result.output.substr(0, GetParam().output.size()), GetParam().output);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, GedExportSheets,
    ::testing::Values(
        CommandCase{"CsvSemikolon", "--format csv --fields 1,2", 0,
                    "\xEF\xBB\xBFIndex;Nachname;Vorname"},
        CommandCase{"CsvKomma", "--format csv --separator , --fields 1,2", 0,
                    "\xEF\xBB\xBFIndex,Nachname,Vorname"},
        CommandCase{"XlsxIstZip", "--format xlsx", 0, std::string("PK\x03\x04", 4)},
        CommandCase{"FalscherTrenner", "--format csv --separator x", 2,
                    "ged-export: Unbekannter Trenner: x"}),
    [](const auto& info) { return std::string(info.param.name); });


// ---- the family tree: box 11's columns and box 12's table

FieldSelection familyBoxes() {
    FieldSelection fields;
    for (int box : {1, 2, 8, 11, 12})
        fields.set(box);
    return fields;
}

const Rows SamplePersonsWithParents = {
    {"Index", "Nachname", "Vorname", "Family-Index", "Eltern-Index", "Vater", "Mutter"},
    {"I1", "Müller", "Johann Georg", "F1", "", "", ""},
    {"I2", "Schäfer", "Anna Maria", "F1", "", "", ""},
    {"I3", "Müller", "Friedrich", "F2", "F1", "I1", "I2"},
    {"I4", "Groß", "Elisabeth", "F2", "", "", ""},
    {"I5", "Müller", "Käthe", "", "F2", "I3", "I4"},
};

const Rows SampleFamilies = {
    {"Index", "Mann", "Frau", "Heiratsdatum", "Heiratsort", "Scheidungsdatum", "Kinder"},
    {"F1", "I1", "I2", "1875-05-08", "Köln", "", "I3"},
    {"F2", "I3", "I4", "1904-06-02", "Hamburg", "", "I5"},
};

// The part of the reader's answer from the sheet `name` on.
std::string sheetNamed(const std::string& book, const std::string& name) {
    std::size_t at = book.find("{\"name\": " + json(name));
    return at == std::string::npos ? "(no sheet " + name + ")" : book.substr(at);
}

// Eltern-Index, Vater and Mutter after the individuals' fields, and the sheet
// Familien after Tabelle1, its dates in text format, read back by openpyxl.
TEST(XlsxExport, TheParentsColumnsAndTheSheetFamilien) {
    SheetRun run("familie.xlsx");
    run.host.fields = familyBoxes();
    ASSERT_EQ(run.xlsx(Sample), RunOutcome::Completed);
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert, 2 Familien");
    std::string book = readSheets("xlsx " + shellWord(run.out));
    std::string persons = sheetNamed(book, "Tabelle1");
    std::string families = sheetNamed(book, "Familien");
    EXPECT_EQ(member(persons, "rows"), json(SamplePersonsWithParents));
    EXPECT_EQ(member(families, "rows"), json(SampleFamilies));
    EXPECT_EQ(member(families, "textColumns"), "[3, 5]");
    EXPECT_EQ(member(families, "printArea"), "[\"$A$1:$G$3\"]");
    EXPECT_LT(book.find("\"Tabelle1\""), book.find("\"Familien\""));
    EXPECT_EQ(member(book, "active"), "\"Tabelle1\"");
}

// The same columns in CSV, and the families in the file beside it with
// "-Familien" before the extension, read back by Python's csv module.
TEST(CsvExport, TheParentsColumnsAndTheFileFamilien) {
    SheetRun run("familie.csv");
    run.host.fields = familyBoxes();
    ASSERT_EQ(run.csv(Sample), RunOutcome::Completed);
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert, 2 Familien");
    std::string persons = readSheets("csv " + shellWord(run.out) + " ';'");
    std::string families = readSheets("csv " + shellWord(run.dir.file("familie-Familien.csv")) + " ';'");
    EXPECT_EQ(member(persons, "rows"), json(SamplePersonsWithParents));
    EXPECT_EQ(member(families, "rows"), json(SampleFamilies));
    EXPECT_EQ(member(families, "bom"), "true");
    EXPECT_EQ(member(families, "crlf"), "true");
    EXPECT_EQ(namesIn(run.dir.path()),
              (std::vector<std::string>{"familie-Familien.csv", "familie.csv"}));
}

// One question covers both CSV files: "Ja", and "Nein" with the warning's
// OK, replace both; "Abbrechen" leaves both as they are.
TEST(CsvExport, TheExistingFileQuestionCoversBothFiles) {
    struct Case {
        const char* name;
        bool personsThere;
        std::vector<int> answers;
        RunOutcome outcome;
    };
    const std::vector<int> yes{mb::AnswerYes};
    const std::vector<int> noOk{mb::AnswerNo, mb::AnswerOK};
    const std::vector<int> noCancel{mb::AnswerNo, mb::AnswerCancel};
    for (const auto& c : {
             Case{"both there, Ja", true, yes, RunOutcome::Completed},
             Case{"only the families' file there, Ja", false, yes, RunOutcome::Completed},
             Case{"both there, Nein, OK", true, noOk, RunOutcome::Completed},
             Case{"only the families' file there, Nein, OK", false, noOk, RunOutcome::Completed},
             Case{"both there, Nein, Abbrechen", true, noCancel, RunOutcome::NotRun},
             Case{"only the families' file there, Nein, Abbrechen", false, noCancel,
                  RunOutcome::NotRun},
         }) {
        SCOPED_TRACE(c.name);
        SheetRun run("familie.csv");
        run.host.fields = familyBoxes();
        const std::string familiesFile = run.dir.file("familie-Familien.csv");
        const std::string old = "alt\r\n";
        if (c.personsThere) writeFile(run.out, old);
        writeFile(familiesFile, old);
        run.host.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(run.csv(Sample), c.outcome);
        ASSERT_GE(run.host.messages.size(), 1u);
        EXPECT_EQ(run.host.messages[0].text, "Existierende Datei überschreiben ?");
        if (c.outcome == RunOutcome::NotRun) {
            EXPECT_EQ(readFile(familiesFile), old);
            EXPECT_EQ(std::filesystem::exists(run.out), c.personsThere);
            if (c.personsThere) EXPECT_EQ(readFile(run.out), old);
            continue;
        }
        EXPECT_EQ(member(readSheets("csv " + shellWord(familiesFile) + " ';'"), "rows"),
                  json(SampleFamilies));
        EXPECT_EQ(member(readSheets("csv " + shellWord(run.out) + " ';'"), "rows"),
                  json(SamplePersonsWithParents));
    }
}

// The families' file held by another run is not asked about nor touched,
// nor is the output.
TEST(CsvExport, AHeldFamiliesFileChangesNothing) {
    SheetRun run("familie.csv");
    run.host.fields = familyBoxes();
    const std::string familiesFile = run.dir.file("familie-Familien.csv");
    writeFile(familiesFile, "the other run's");
    writeFile(run.out, "old");
    int held = ::open(familiesFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RunOutcome outcome = run.csv(Sample);
    ::close(held);
    EXPECT_NE(outcome, RunOutcome::Completed);
    bool stillOpen = false;
    for (const ShownMessage& m : run.host.messages) {
        EXPECT_EQ(m.text.find("überschreiben"), std::string::npos) << "asked about a held file";
        stillOpen = stillOpen || m.text.find("noch geöffnet") != std::string::npos;
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(readFile(familiesFile), "the other run's");
    EXPECT_EQ(readFile(run.out), "old");
}

// Families without any individual leave neither file, nor a workbook.
TEST(SheetExports, FamiliesWithoutIndividualsLeaveNoFile) {
    for (const char* name : {"nur.csv", "nur.xlsx"}) {
        SCOPED_TRACE(name);
        SheetRun run(name);
        run.host.fields = familyBoxes();
        const std::string ged = run.dir.file("nur.ged");
        writeFile(ged, "0 HEAD\n0 @F1@ FAM\n1 HUSB @I1@\n0 TRLR\n");
        RunOutcome outcome = std::string(name).ends_with(".csv") ? run.csv(ged) : run.xlsx(ged);
        EXPECT_EQ(outcome, RunOutcome::NoIndividuals);
        EXPECT_EQ(namesIn(run.dir.path()), std::vector<std::string>{"nur.ged"});
    }
}

// After "Ja" the old files stay as they were until the run holds a row: a
// missing GED file and one without individuals leave them; a run with rows
// replaces both, and nothing else of the run is left in the folder.
TEST(CsvExport, TheOldFilesStayUntilTheFirstRow) {
    struct Case {
        const char* name;
        const char* ged; // nullptr: no GED file
        bool replaced;
    };
    for (const Case& c : {Case{"missing GED file", nullptr, false},
                          Case{"no individuals", "0 HEAD\n0 TRLR\n", false},
                          Case{"rows", "", true}}) {
        SCOPED_TRACE(c.name);
        SheetRun run("alt.csv");
        run.host.fields = familyBoxes();
        const std::string families = run.dir.file("alt-Familien.csv");
        writeFile(run.out, "alt\r\n");
        writeFile(families, "alt\r\n");
        std::string ged = run.dir.file("familie.ged");
        if (c.ged) writeFile(ged, *c.ged ? std::string(c.ged) : readFile(Sample));
        run.host.answers = {mb::AnswerYes};
        run.csv(ged);
        EXPECT_EQ(readFile(run.out) == "alt\r\n", !c.replaced);
        EXPECT_EQ(readFile(families) == "alt\r\n", !c.replaced);
        std::vector<std::string> names = namesIn(run.dir.path());
        std::erase(names, "familie.ged");
        EXPECT_EQ(names, (std::vector<std::string>{"alt-Familien.csv", "alt.csv"}));
    }
}

} // namespace
} // namespace quarnel::test
