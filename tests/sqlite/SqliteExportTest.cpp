#include "export/SqliteExport.h"

#include "FailingDisk.h"
#include "ScriptedHost.h"
#include "SqliteShell.h"
#include "TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quarnel;
using namespace quarnel::test;

namespace {

const std::string sample = std::string(QUARNEL_SOURCE_DIR) + "/samples/familie.ged";

// A GED file of the given lines after a header.
std::string gedOf(std::initializer_list<std::string_view> lines) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n";
    for (std::string_view line : lines)
        text.append(line).append("\n");
    return text + "0 TRLR\n";
}

FieldSelection boxes(std::initializer_list<int> selected) {
    FieldSelection fields;
    for (int box : selected)
        fields.set(box);
    return fields;
}

struct SqliteRun {
    TempDir dir;
    ScriptedHost host;
    ExportPaths paths{sample, dir.file("familie.sqlite")};
    std::int64_t kept = -1;

    SqliteRun() = default;
    explicit SqliteRun(const std::string& ged) {
        paths.GEDFilePath = dir.file("test.ged");
        writeFile(paths.GEDFilePath, ged);
    }
    RunOutcome go() {
        SqliteTarget target(paths.ExportFilePath);
        RunOutcome outcome = runExport(host, paths, target);
        kept = target.recordsKept();
        return outcome;
    }
    // The sqlite3 shell's answer, NULL shown as "NULL".
    std::string query(const std::string& sql) const {
        return sqliteShell(paths.ExportFilePath, ".nullvalue NULL\n" + sql);
    }
};

const std::string fatalPrefix = "Fehler Nummer ";

} // namespace

TEST(SqliteExport, WritesTheSampleInFileOrderWithItsStatusTexts) {
    SqliteRun run;
    run.go();
    EXPECT_EQ(run.query("SELECT * FROM Genealogie;"),
              "1|I1|Müller|Johann Georg|1850-01-12|Köln|1850-01-14|Köln, St. Gereon|1921-03-03|"
              "Düsseldorf|NULL|NULL|F1|NULL|NULL\n"
              "2|I2|Schäfer|Anna Maria|ABT 1852|Bonn|||1930-05|Köln|NULL|NULL|F1|NULL|NULL\n"
              "3|I3|Müller|Friedrich|1877-02-07|Köln|1877-02-11|Köln|||NULL|NULL|F2|NULL|NULL\n"
              "4|I4|Groß|Elisabeth|1880-08-23|Würzburg|||BEF 1950|Hamburg|NULL|NULL|F2|NULL|NULL\n"
              "5|I5|Müller|Käthe|1905-12-01|Hamburg-Altona|1905-12-24|Hamburg, St. Michaelis|||"
              "NULL|NULL||NULL|NULL\n");
    EXPECT_EQ(run.host.progress,
              (std::vector<std::string>{"Ausgabedatei : Exportiere Datensatz Nummer 1",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 2",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 3",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 4"}));
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert");
    EXPECT_TRUE(run.host.messages.empty());
    EXPECT_FALSE(run.host.exportEnabled);
    EXPECT_TRUE(run.host.endEnabled);
    EXPECT_FALSE(run.host.ended);
    EXPECT_FALSE(std::filesystem::exists(run.paths.ExportFilePath + "-journal"));
}

TEST(SqliteExport, TableGenealogieHasItsFifteenColumnsInOrder) {
    SqliteRun run;
    run.go();
    EXPECT_EQ(run.query(".schema Genealogie"),
              "CREATE TABLE IF NOT EXISTS \"Genealogie\" (\n"
              "  \"DatensatzNr\" INTEGER,\n"
              "  \"IndexNr\" VARCHAR(10) CHECK(\"IndexNr\" <> ''),\n"
              "  \"Nachname\" VARCHAR(50) CHECK(\"Nachname\" <> ''),\n"
              "  \"Vorname\" VARCHAR(50),\n"
              "  \"GebDatum\" VARCHAR(10),\n"
              "  \"GebOrt\" VARCHAR(50),\n"
              "  \"TaufDatum\" VARCHAR(10),\n"
              "  \"TaufOrt\" VARCHAR(50),\n"
              "  \"TodDatum\" VARCHAR(10),\n"
              "  \"TodOrt\" VARCHAR(50),\n"
              "  \"Beruf\" VARCHAR(50),\n"
              "  \"Geschlecht\" VARCHAR(9),\n"
              "  \"Family\" VARCHAR(10),\n"
              "  \"Notiz\" TEXT,\n"
              "  \"Quelle\" TEXT\n"
              ");\n");
    EXPECT_EQ(
        run.query("SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info('Genealogie');"),
        "0|DatensatzNr|INTEGER|0|0\n"
        "1|IndexNr|VARCHAR(10)|0|0\n"
        "2|Nachname|VARCHAR(50)|0|0\n"
        "3|Vorname|VARCHAR(50)|0|0\n"
        "4|GebDatum|VARCHAR(10)|0|0\n"
        "5|GebOrt|VARCHAR(50)|0|0\n"
        "6|TaufDatum|VARCHAR(10)|0|0\n"
        "7|TaufOrt|VARCHAR(50)|0|0\n"
        "8|TodDatum|VARCHAR(10)|0|0\n"
        "9|TodOrt|VARCHAR(50)|0|0\n"
        "10|Beruf|VARCHAR(50)|0|0\n"
        "11|Geschlecht|VARCHAR(9)|0|0\n"
        "12|Family|VARCHAR(10)|0|0\n"
        "13|Notiz|TEXT|0|0\n"
        "14|Quelle|TEXT|0|0\n");
    // One table, no index; the file was asked for with option 34.
    EXPECT_EQ(run.query("SELECT type || ' ' || name FROM sqlite_schema; PRAGMA user_version;"),
              "table Genealogie\n34\n");
}

TEST(SqliteExport, ThreeIndividualsGiveRowsOneToThreeWithTheirOwnIds) {
    SqliteRun run(gedOf({"0 @I7@ INDI", "1 NAME Anna /Schmidt/", "0 @I12@ INDI",
                         "1 NAME Karl /Meier/", "0 @F1@ FAM", "0 @I3@ INDI", "1 NAME Eva /Roth/"}));
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.query("SELECT DatensatzNr, IndexNr, Nachname FROM Genealogie;"),
              "1|I7|Schmidt\n2|I12|Meier\n3|I3|Roth\n");
    EXPECT_EQ(run.host.progress,
              (std::vector<std::string>{"Ausgabedatei : Exportiere Datensatz Nummer 1",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 2"}));
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 3 Datensätze exportiert");
    EXPECT_EQ(run.kept, 3);
}

TEST(SqliteExport, OnlyTheSelectedBoxesAreWrittenTheRestStaysNull) {
    const std::string ged =
        gedOf({"0 @I1@ INDI", "1 NAME Anna /Schmidt/", "1 SEX F", "1 BIRT", "2 DATE 3 MAR 1850",
               "2 PLAC Köln", "1 OCCU Näherin", "1 FAMS @F2@", "1 NOTE   Notiz mit Rand  ",
               "1 SOUR Kirchenbuch", "2 CONC  Bonn  "});
    const std::string sql = "SELECT quote(IndexNr), quote(Nachname), quote(GebDatum), "
                            "quote(TaufDatum), quote(Beruf), quote(Geschlecht), quote(Family), "
                            "quote(Notiz), quote(Quelle) FROM Genealogie;";
    struct Case {
        const char* name;
        FieldSelection fields;
        const char* row;
    };
    for (const Case& c : {
             Case{"defaults: 9 and 10 unselected", FieldSelection::defaults(),
                  "'I1'|'Schmidt'|'1850-03-03'|''|NULL|NULL|'F2'|NULL|NULL\n"},
             Case{"boxes 1 and 2", boxes({1, 2}),
                  "'I1'|'Schmidt'|NULL|NULL|NULL|NULL|NULL|NULL|NULL\n"},
             Case{"boxes 1, 2, 6, 7, 9, 10", boxes({1, 2, 6, 7, 9, 10}),
                  "'I1'|'Schmidt'|NULL|NULL|'Näherin'|'Weiblich'|NULL|'Notiz mit Rand'|"
                  "'Kirchenbuch Bonn'\n"},
         }) {
        SqliteRun run(ged);
        run.host.fields = c.fields;
        EXPECT_EQ(run.go(), RunOutcome::Completed) << c.name;
        EXPECT_EQ(run.query(sql), c.row) << c.name;
    }
}

TEST(SqliteExport, ExistingFileAndNoLeaveItAndRunNothingUntilYes) {
    SqliteRun run;
    writeFile(run.paths.ExportFilePath, "fremde Daten");
    run.host.answers = {mb::AnswerNo};
    EXPECT_EQ(run.go(), RunOutcome::NotRun);
    ASSERT_EQ(run.host.messages.size(), 2u);
    EXPECT_EQ(run.host.messages[0].text, "Existierende Datei überschreiben ?");
    EXPECT_EQ(run.host.messages[0].buttons, mb::YesNo);
    EXPECT_EQ(run.host.messages[0].title, "Quarnel");
    EXPECT_EQ(run.host.messages[1].text, "Bitte ändern Sie den Dateinamen ab, die Originaldatei "
                                         "wird ansonsten gnadenlos überschrieben !");
    EXPECT_EQ(run.host.messages[1].buttons, mb::OKCancel);
    EXPECT_EQ(run.host.messages[1].title, "Quarnel");
    EXPECT_EQ(run.host.nameBoxFocused, 1);
    EXPECT_TRUE(run.host.exportEnabled);
    EXPECT_TRUE(run.host.endEnabled);
    EXPECT_FALSE(run.host.ended);
    EXPECT_TRUE(run.host.statuses.empty());
    EXPECT_EQ(readFile(run.paths.ExportFilePath), "fremde Daten");

    // Exporting again and answering Yes replaces the file.
    run.host.messages.clear();
    run.host.answers = {mb::AnswerYes};
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.query("SELECT count(*) FROM Genealogie;"), "5\n");
}

TEST(SqliteExport, AnEmptyNameOrIdIsStoredAsNull) {
    SqliteRun run(gedOf({"0 @I1@ INDI", "1 SEX M", "0 @I2@ INDI", "1 NAME Karl //", "0 @I3@ INDI",
                         "1 NAME /Meier/"}));
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_TRUE(run.host.messages.empty());
    EXPECT_EQ(run.query("SELECT DatensatzNr, quote(Nachname), quote(Vorname) FROM Genealogie;"),
              "1|NULL|''\n2|NULL|'Karl'\n3|'Meier'|''\n");

    // The scanner always finds an id; a record without one gets its row too.
    TempDir dir;
    ScriptedHost host;
    std::string path = dir.file("leer.sqlite");
    {
        SqliteTarget target(path);
        ExportSteps steps(host);
        target.open(steps);
        GEDRecord record;
        record.Vorname = "Ohne Nummer";
        target.write(viewOf(record), 1, FieldSelection::defaults(), steps);
        target.finish(steps);
    }
    EXPECT_EQ(sqliteShell(path, "SELECT DatensatzNr, quote(IndexNr), quote(Nachname), Vorname "
                                "FROM Genealogie;"),
              "1|NULL|NULL|Ohne Nummer\n");
}

TEST(SqliteExport, ValuesLongerThanTheirColumnAreStoredWhole) {
    const std::string longId = "I123456789012345678901234567890";
    const std::string longPlace(120, 'K');
    SqliteRun run(gedOf({"0 @" + longId + "@ INDI", "1 NAME Anna /Schmidt/", "1 BIRT",
                         "2 PLAC " + longPlace, "1 FAMS @F98765432109876@"}));
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.query("SELECT IndexNr, GebOrt, Family FROM Genealogie;"),
              longId + "|" + longPlace + "|F98765432109876\n");
}

TEST(SqliteExport, ValuesThatLookLikeSqlAreStoredExactly) {
    const std::string given = "Robert'); DROP TABLE Genealogie;--";
    const std::string surname = "O'Brien \"Bobby\"";
    const std::string place = "; DROP TABLE Genealogie";
    const std::string note = "?1 :name @p $x %s \\' '' \"";
    SqliteRun run(gedOf({"0 @I1@ INDI", "1 NAME " + given + " /" + surname + "/", "1 BIRT",
                         "2 PLAC " + place, "1 NOTE " + note}));
    run.host.fields = boxes({1, 2, 3, 9});
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.query("SELECT hex(Vorname), hex(Nachname), hex(GebOrt), hex(Notiz) "
                        "FROM Genealogie;"),
              hexOf(given) + "|" + hexOf(surname) + "|" + hexOf(place) + "|" + hexOf(note) + "\n");

    // Bytes that are no text at all reach the file unchanged from the record.
    const std::string junk("\x01\x02\x7f\x80\x9f\xfe\xff\xc3(", 9);
    TempDir dir;
    ScriptedHost host;
    std::string path = dir.file("junk.sqlite");
    {
        SqliteTarget target(path);
        ExportSteps steps(host);
        target.open(steps);
        GEDRecord record;
        record.IndexNr = junk;
        record.Nachname = junk;
        record.Notiz = junk;
        target.write(viewOf(record), 1, boxes({1, 2, 9}), steps);
        target.finish(steps);
    }
    EXPECT_EQ(sqliteShell(path, "SELECT hex(IndexNr), hex(Nachname), hex(Notiz) FROM Genealogie;"),
              hexOf(junk) + "|" + hexOf(junk) + "|" + hexOf(junk) + "\n");
}

TEST(SqliteExport, AnErrorMidwayEndsTheProgramAndKeepsTheRowsBefore) {
    // The run-time error comes from the host while it shows the progress of
    // record 3, after rows 1 and 2 were added.
    struct FailingHost : ScriptedHost {
        void setProgress(std::string_view text) override {
            ScriptedHost::setProgress(text);
            if (progress.size() == 3) throw RuntimeError(quarnel::err::InvalidCall);
        }
    };
    SqliteRun run(
        gedOf({"0 @I1@ INDI", "1 NAME Anna /Schmidt/", "0 @I2@ INDI", "1 NAME Karl /Meier/",
               "0 @I3@ INDI", "1 NAME Eva /Roth/", "0 @I4@ INDI", "0 @I5@ INDI"}));
    FailingHost host;
    SqliteTarget target(run.paths.ExportFilePath);
    EXPECT_EQ(runExport(host, run.paths, target), RunOutcome::Fatal);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Fehler Nummer 5 in Modul Export_SQLite Ungültiger Prozeduraufruf oder ungültiges "
              "Argument");
    EXPECT_EQ(host.messages[0].buttons, mb::Critical);
    EXPECT_EQ(host.messages[0].title, "Fehler in Quarnel");
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(target.recordsKept(), 2);
    EXPECT_EQ(run.query("SELECT DatensatzNr, IndexNr, Nachname FROM Genealogie;"),
              "1|I1|Schmidt\n2|I2|Meier\n");
}

// The engine cannot open the new file: nothing is written yet, so the error
// is shown and the run returns to the window, which can start it again.
TEST(SqliteExport, PermissionDeniedOnCreationReturnsToTheWindow) {
    SqliteRun run;
    FailingDisk disk;
    disk.failOpens(1, EACCES);
    EXPECT_EQ(run.go(), RunOutcome::Refused);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text.rfind("Fehler Nummer 70 in Modul Export_SQLite Zugriff "
                                              "verweigert",
                                              0),
              0u)
        << run.host.messages[0].text;
    EXPECT_EQ(run.host.messages[0].buttons, mb::Critical);
    EXPECT_FALSE(run.host.ended);
    EXPECT_TRUE(run.host.endEnabled);
    EXPECT_TRUE(run.host.exportEnabled);
    EXPECT_EQ(run.host.nameBoxFocused, 1);
    EXPECT_TRUE(run.host.statuses.empty());
    EXPECT_FALSE(std::filesystem::exists(run.paths.ExportFilePath));

    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.query("SELECT count(*) FROM Genealogie;"), "5\n");
}

TEST(SqliteExport, AFailingDiskMidwayEndsTheProgramAndLeavesTheOutputAsItWas) {
    // About 5 MB of rows: more than SQLite's page cache holds, so pages go to
    // the disk while rows are still being added.
    const int individuals = 8000;
    std::string ged = "0 HEAD\n";
    for (int i = 1; i <= individuals; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Schmidt/\n1 NOTE " +
               std::string(600, 'n') + "\n";
    struct Case {
        const char* name;
        int resultCode;
        int errnoValue;
        std::vector<int> answers;
        std::string message;
    };
    for (const Case& c : {
             Case{"full disk",
                  SQLITE_FULL,
                  ENOSPC,
                  {},
                  "Fehler Nummer 61 in Modul Export_SQLite Datenträger voll (SQLite: database or "
                  "disk is full) (keine Ausgabedatei angelegt: {out})"},
             Case{"device error",
                  SQLITE_IOERR_WRITE,
                  EIO,
                  {},
                  "Fehler Nummer 57 in Modul Export_SQLite Geräte-E/A-Fehler (SQLite: disk I/O "
                  "error: {out})"},
             // The retry finds SQLite's transaction gone with its rows.
             Case{"no permission, OK",
                  SQLITE_IOERR_WRITE,
                  EACCES,
                  {mb::AnswerOK},
                  "Fehler Nummer 3034 in Modul Export_SQLite Keine Transaktion offen: das "
                  "Datenbankmodul hat sie nach einem Fehler des Datenträgers mit allen "
                  "Datensätzen dieses Exports verworfen ({out})"},
         }) {
        SqliteRun run(ged);
        run.host.fields = boxes({1, 2, 9});
        FailingDisk disk;
        disk.failWritesAfter(256 * 1024, c.resultCode, c.errnoValue);
        run.host.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(run.go(), RunOutcome::Fatal) << c.name;
        // One error-70 question per scripted answer, then the fatal message.
        ASSERT_EQ(run.host.messages.size(), c.answers.size() + 1) << c.name;
        std::string message = c.message;
        message.replace(message.find("{out}"), 5, "„" + run.paths.ExportFilePath + "“");
        EXPECT_EQ(run.host.messages.back().text, message) << c.name;
        EXPECT_TRUE(run.host.ended) << c.name;
        EXPECT_LT(run.host.progress.size(), individuals / 2u) << c.name;
        disk.heal();
        // SQLite dropped the run's transaction with all its rows: the
        // database never takes the output's place, and goes with its journal.
        ASSERT_EQ(run.kept, 0) << c.name;
        const std::filesystem::path folder =
            std::filesystem::path(run.paths.ExportFilePath).parent_path();
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{
                             std::filesystem::path(run.paths.GEDFilePath).filename().string()})
            << c.name;
    }
}

#ifdef GED_EXPORT
TEST(SqliteExport, GedExportWritesTheSampleDatabaseNextToItsInput) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    std::string command = std::string(GED_EXPORT) + " --format sqlite " + dir.file("familie.ged") +
                          " >" + dir.file("out") + " 2>&1 </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("out"));
    EXPECT_EQ(readFile(dir.file("out")), "Ausgabedatei : 5 Datensätze exportiert\n");
    EXPECT_EQ(
        sqliteShell(dir.file("familie.sqlite"), "SELECT DatensatzNr, IndexNr FROM Genealogie;"),
        "1|I1\n2|I2\n3|I3\n4|I4\n5|I5\n");
}
#endif

// With the family boxes: the parents' columns after Quelle, and the second
// table Familien in the same database, through the same objects.
TEST(SqliteExport, TheFamilyTreeInASecondTable) {
    SqliteRun run;
    run.host.fields = boxes({1, 2, 8, 11, 12});
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.query("SELECT DatensatzNr, IndexNr, Family, Notiz, Eltern, Vater, Mutter "
                        "FROM Genealogie;"),
              "1|I1|F1|NULL|||\n"
              "2|I2|F1|NULL|||\n"
              "3|I3|F2|NULL|F1|I1|I2\n"
              "4|I4|F2|NULL|||\n"
              "5|I5||NULL|F2|I3|I4\n");
    EXPECT_EQ(run.query("SELECT * FROM Familien;"),
              "1|F1|I1|I2|1875-05-08|Köln||I3\n"
              "2|F2|I3|I4|1904-06-02|Hamburg||I5\n");
    EXPECT_EQ(run.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
              "Familien\nGenealogie\n");
    EXPECT_EQ(run.query("SELECT name, type, \"notnull\" FROM pragma_table_info('Familien');"),
              run.query("SELECT 'DatensatzNr', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'DatensatzNr' UNION ALL "
                        "SELECT 'IndexNr', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'IndexNr' UNION ALL "
                        "SELECT 'Mann', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'Family' UNION ALL "
                        "SELECT 'Frau', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'Family' UNION ALL "
                        "SELECT 'HeiratDatum', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'GebDatum' UNION ALL "
                        "SELECT 'HeiratOrt', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'GebOrt' UNION ALL "
                        "SELECT 'ScheidDatum', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'TodDatum' UNION ALL "
                        "SELECT 'Kinder', type, \"notnull\" FROM pragma_table_info('Genealogie') "
                        "WHERE name = 'Notiz';"));
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert, 2 Familien");
}

// Families in any order beside the individuals, an empty id NULL as in
// Genealogie, and no parents' columns without their box.
TEST(SqliteExport, FamiliesBeforeAndAfterTheirMembers) {
    SqliteRun run(gedOf({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@", "1 CHIL @I3@", "1 DIV",
                         "2 DATE 1 JAN 1900", "0 @I1@ INDI", "0 @I2@ INDI", "1 FAMC @F1@",
                         "0 @ FAM", "1 WIFE @I9@", "0 @I3@ INDI", "0 @F2@ FAM", "1 MARR",
                         "2 PLAC Bonn"}));
    run.host.fields = boxes({1, 2, 12});
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.query("SELECT * FROM Familien;"),
              "1|F1|I1||||1900-01-01|I2; I3\n"
              "2|NULL||I9||||\n"
              "3|F2||||Bonn||\n");
    EXPECT_EQ(run.query("SELECT count(*) FROM pragma_table_info('Genealogie');"), "15\n");
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 3 Datensätze exportiert, 3 Familien");
}
