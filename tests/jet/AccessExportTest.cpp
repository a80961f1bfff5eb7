#include "export/AccessExport.h"

#include "JetReaders.h"
#include "ScriptedHost.h"
#include "TempDir.h"
#include "export/SqliteExport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

FieldSelection allBoxes() {
    return boxes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

struct AccessRun {
    TempDir dir;
    ScriptedHost host;
    ExportPaths paths{sample, dir.file("familie.mdb")};
    std::int64_t kept = -1;
    std::int64_t cut = -1;

    AccessRun() = default;
    explicit AccessRun(const std::string& ged) {
        paths.GEDFilePath = dir.file("test.ged");
        writeFile(paths.GEDFilePath, ged);
    }
    RunOutcome go() {
        AccessTarget target(paths.ExportFilePath);
        RunOutcome outcome = runExport(host, paths, target);
        kept = target.recordsKept();
        cut = target.cutCount();
        return outcome;
    }
    CommandResult read(const Rows& expected) const {
        return readersCompare(paths.ExportFilePath, "Genealogie", expected);
    }
    // The same GED file through the SQLite export, the rows as the sqlite3
    // module reads them: what every reader must find in the Access file.
    CommandResult readAsSqlite() {
        std::string sqlite = dir.file("vergleich.sqlite");
        ScriptedHost other;
        other.fields = host.fields;
        SqliteTarget target(sqlite);
        if (runExport(other, {paths.GEDFilePath, sqlite}, target) != RunOutcome::Completed)
            return {"SQLite-Export gescheitert", 1};
        std::string expected = dir.file("erwartet.json");
        CommandResult dump = runCommand(
            "/usr/bin/python3 -c 'import sqlite3, json, sys\n"
            "rows = sqlite3.connect(sys.argv[1]).execute(\"SELECT * FROM Genealogie ORDER BY "
            "DatensatzNr\")\n"
            "print(json.dumps([list(r) for r in rows], ensure_ascii=False))' " +
            shellQuoted(sqlite) + " >" + shellQuoted(expected));
        if (dump.status != 0) return dump;
        CommandResult compared = runCommand(
            "/usr/bin/node " +
            shellQuoted(std::string(QUARNEL_SOURCE_DIR) + "/tests/jet/reader/compare.mjs") + " " +
            shellQuoted(paths.ExportFilePath) + " Genealogie " + shellQuoted(expected));
        std::filesystem::remove(sqlite);
        std::filesystem::remove(expected);
        return compared;
    }
};

// A row of Genealogie: DatensatzNr, then the fourteen text columns.
std::vector<Cell> row(long number, std::vector<Cell> texts) {
    texts.insert(texts.begin(), number);
    texts.resize(15, nullptr);
    return texts;
}

} // namespace

TEST(AccessExport, WritesTheSampleInFileOrderWithItsStatusTexts) {
    AccessRun run;
    Export_Access(run.host, run.paths);
    CommandResult read = run.read({
        row(1, {"I1", "Müller", "Johann Georg", "1850-01-12", "Köln", "1850-01-14",
                "Köln, St. Gereon", "1921-03-03", "Düsseldorf", nullptr, nullptr, "F1"}),
        row(2, {"I2", "Schäfer", "Anna Maria", "ABT 1852", "Bonn", "", "", "1930-05", "Köln",
                nullptr, nullptr, "F1"}),
        row(3, {"I3", "Müller", "Friedrich", "1877-02-07", "Köln", "1877-02-11", "Köln", "", "",
                nullptr, nullptr, "F2"}),
        row(4, {"I4", "Groß", "Elisabeth", "1880-08-23", "Würzburg", "", "", "BEF 1950", "Hamburg",
                nullptr, nullptr, "F2"}),
        row(5, {"I5", "Müller", "Käthe", "1905-12-01", "Hamburg-Altona", "1905-12-24",
                "Hamburg, St. Michaelis", "", "", nullptr, nullptr, ""}),
    });
    EXPECT_EQ(read.status, 0) << read.output;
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
    EXPECT_EQ(namesIn(run.dir.path()), std::vector<std::string>{"familie.mdb"});
    // Zero-length text is forbidden in IndexNr and Nachname only.
    std::string props =
        commandOutput("/usr/bin/mdb-prop " + shellQuoted(run.paths.ExportFilePath) + " Genealogie");
    for (std::string_view column :
         {"IndexNr", "Nachname", "Vorname", "GebOrt", "Family", "Notiz", "Quelle"}) {
        std::string forbidden = column == "IndexNr" || column == "Nachname" ? "no" : "yes";
        std::string expected =
            "name: " + std::string(column) + "\n\tAllowZeroLength: " + forbidden + "\n";
        EXPECT_NE(props.find(expected), std::string::npos) << expected << props;
    }
}

TEST(AccessExport, EveryBoxOfTheSampleAndOfUmlautFixturesReadsBackAsTheSqliteTable) {
    struct Case {
        const char* name;
        std::string ged;
    };
    for (const Case& c : {
             Case{"sample", readFile(sample)},
             Case{"umlauts and beyond Latin-1", gedOf({"0 @I1@ INDI",
                                                       "1 NAME Jörg Ärmel-Öztürk /Weiß/",
                                                       "1 SEX M",
                                                       "1 BIRT",
                                                       "2 DATE 1 MAR 1901",
                                                       "2 PLAC Łódź, Polska",
                                                       "1 OCCU Bäcker – Konditor",
                                                       "1 NOTE Grüße aus Ærøskøbing € „Zitat“",
                                                       "1 FAMS @F1@",
                                                       "0 @I2@ INDI",
                                                       "1 NAME Ελένη /Παπαδοπούλου/",
                                                       "1 SEX F",
                                                       "1 DEAT",
                                                       "2 PLAC Θεσσαλονίκη",
                                                       "1 NOTE Заметка по-русски; 東京の記録",
                                                       "1 SOUR Ševčík, Dvůr Králové",
                                                       "0 @I3@ INDI",
                                                       "1 NAME Åsa /Nyström/",
                                                       "1 NOTE",
                                                       "1 SOUR   "})},
         }) {
        AccessRun run(c.ged);
        run.host.fields = allBoxes();
        ASSERT_EQ(run.go(), RunOutcome::Completed) << c.name;
        CommandResult read = run.readAsSqlite();
        EXPECT_EQ(read.status, 0) << c.name << "\n" << read.output;
    }
}

TEST(AccessExport, ThreeIndividualsGiveRowsOneToThreeWithTheirOwnIds) {
    AccessRun run(gedOf({"0 @I7@ INDI", "1 NAME Anna /Schmidt/", "0 @I12@ INDI",
                         "1 NAME Karl /Meier/", "0 @F1@ FAM", "0 @I3@ INDI", "1 NAME Eva /Roth/"}));
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    CommandResult read =
        run.read({row(1, {"I7", "Schmidt", "Anna", "", "", "", "", "", "", nullptr, nullptr, ""}),
                  row(2, {"I12", "Meier", "Karl", "", "", "", "", "", "", nullptr, nullptr, ""}),
                  row(3, {"I3", "Roth", "Eva", "", "", "", "", "", "", nullptr, nullptr, ""})});
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 3 Datensätze exportiert");
    EXPECT_EQ(run.kept, 3);
}

TEST(AccessExport, OnlyTheSelectedBoxesAreWrittenTheRestStaysNull) {
    const std::string ged =
        gedOf({"0 @I1@ INDI", "1 NAME Anna /Schmidt/", "1 SEX F", "1 BIRT", "2 DATE 3 MAR 1850",
               "2 PLAC Köln", "1 OCCU Näherin", "1 FAMS @F2@", "1 NOTE   Notiz mit Rand  ",
               "1 SOUR Kirchenbuch", "2 CONC  Bonn  "});
    struct Case {
        const char* name;
        FieldSelection fields;
        std::vector<Cell> texts;
    };
    for (const Case& c : {
             Case{"defaults: 9 and 10 unselected",
                  FieldSelection::defaults(),
                  {"I1", "Schmidt", "Anna", "1850-03-03", "Köln", "", "", "", "", nullptr, nullptr,
                   "F2"}},
             Case{"boxes 1 and 2", boxes({1, 2}), {"I1", "Schmidt", "Anna"}},
             Case{"boxes 1, 2, 6, 7, 9, 10",
                  boxes({1, 2, 6, 7, 9, 10}),
                  {"I1", "Schmidt", "Anna", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   "Näherin", "Weiblich", nullptr, "Notiz mit Rand", "Kirchenbuch Bonn"}},
         }) {
        AccessRun run(ged);
        run.host.fields = c.fields;
        EXPECT_EQ(run.go(), RunOutcome::Completed) << c.name;
        CommandResult read = run.read({row(1, c.texts)});
        EXPECT_EQ(read.status, 0) << c.name << "\n" << read.output;
    }
}

TEST(AccessExport, AnEmptyNameOrIdIsStoredAsNullAnEmptyGivenNameAsEmptyText) {
    AccessRun run(gedOf({"0 @I1@ INDI", "1 SEX M", "0 @I2@ INDI", "1 NAME Karl //", "0 @I3@ INDI",
                         "1 NAME /Meier/"}));
    run.host.fields = boxes({1, 2});
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_TRUE(run.host.messages.empty());
    CommandResult read = run.read({row(1, {"I1", nullptr, ""}), row(2, {"I2", nullptr, "Karl"}),
                                   row(3, {"I3", "Meier", ""})});
    EXPECT_EQ(read.status, 0) << read.output;

    // The scanner always finds an id; a record without one gets its row too.
    TempDir dir;
    ScriptedHost host;
    std::string path = dir.file("leer.mdb");
    {
        AccessTarget target(path);
        ExportSteps steps(host);
        target.open(steps);
        GEDRecord record;
        record.Vorname = "Ohne Nummer";
        target.write(viewOf(record), 1, FieldSelection::defaults(), steps);
        target.finish(steps);
    }
    read = readersCompare(
        path, "Genealogie",
        {row(1, {nullptr, nullptr, "Ohne Nummer", "", "", "", "", "", "", nullptr, nullptr, ""})});
    EXPECT_EQ(read.status, 0) << read.output;
}

// Text columns take the longest value written, up to 255 characters; only a
// longer value is cut, counted in the completion text and named on stderr by
// ged-export. Memos hold any length.
TEST(AccessExport, ValuesUpTo255CharactersAreStoredWholeLongerOnesCutAndCounted) {
    const std::string longId = "I123456789012345678901234567890";
    const std::string place255 = std::string(253, 'K') + "öß";
    const std::string place300 = std::string(300, 'x');
    const std::string job256 = std::string(255, 'b') + "ä";
    const std::string note = std::string(5000, 'n');
    AccessRun run(
        gedOf({"0 @" + longId + "@ INDI", "1 NAME Anna /Schmidt/", "1 BIRT", "2 PLAC " + place255,
               "1 FAMS @F98765432109876@", "0 @I2@ INDI", "1 NAME Karl /Meier/", "1 DEAT",
               "2 PLAC " + place300, "1 OCCU " + job256, "1 NOTE " + note}));
    run.host.fields = allBoxes();
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.cut, 2);
    EXPECT_EQ(run.host.lastStatus(),
              "Ausgabedatei : 2 Datensätze exportiert, 2 Werte auf 255 Zeichen gekürzt");
    CommandResult read =
        run.read({row(1, {longId, "Schmidt", "Anna", "", place255, "", "", "", "", "", "",
                          "F98765432109876", "", ""}),
                  row(2, {"I2", "Meier", "Karl", "", "", "", "", "", place300.substr(0, 255),
                          job256.substr(0, 255), "", "", note, ""})});
    EXPECT_EQ(read.status, 0) << read.output;
    // The widened sizes are in the table's definition for every reader.
    CommandResult schema =
        runCommand("/usr/bin/mdb-schema " + shellQuoted(run.paths.ExportFilePath));
    for (const char* column :
         {"[IndexNr]\t\t\tText (31)", "[Nachname]\t\t\tText (50)", "[GebOrt]\t\t\tText (255)",
          "[TodOrt]\t\t\tText (255)", "[Beruf]\t\t\tText (255)", "[Family]\t\t\tText (15)",
          "[GebDatum]\t\t\tText (10)"})
        EXPECT_NE(schema.output.find(column), std::string::npos) << column << "\n" << schema.output;
}

TEST(AccessExport, ExistingFileAndNoLeaveItYesReplacesItOnlyAtTheEnd) {
    AccessRun run;
    writeFile(run.paths.ExportFilePath, "fremde Daten");
    run.host.answers = {mb::AnswerNo};
    EXPECT_EQ(run.go(), RunOutcome::NotRun);
    ASSERT_EQ(run.host.messages.size(), 2u);
    EXPECT_EQ(run.host.messages[0].text, "Existierende Datei überschreiben ?");
    EXPECT_EQ(run.host.messages[1].text, "Bitte ändern Sie den Dateinamen ab, die Originaldatei "
                                         "wird ansonsten gnadenlos überschrieben !");
    EXPECT_EQ(readFile(run.paths.ExportFilePath), "fremde Daten");

    // Yes: while the rows are written the old file stays whole.
    run.host.messages.clear();
    run.host.answers = {mb::AnswerYes};
    std::vector<std::string> seen;
    run.host.onProgressText = [&](const std::string&) {
        seen.push_back(readFile(run.paths.ExportFilePath));
    };
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(seen, std::vector<std::string>(4, "fremde Daten"));
    EXPECT_EQ(namesIn(run.dir.path()), std::vector<std::string>{"familie.mdb"});
    EXPECT_EQ(mdbSql(run.paths.ExportFilePath, "SELECT count(*) FROM Genealogie"), "5");
}

TEST(AccessExport, AnErrorMidwayEndsTheProgramAndKeepsTheRowsBefore) {
    // The run-time error comes from the host while it shows the progress of
    // record 3, after rows 1 and 2 were added.
    struct FailingHost : ScriptedHost {
        void setProgress(std::string_view text) override {
            ScriptedHost::setProgress(text);
            if (progress.size() == 3) throw RuntimeError(quarnel::err::InvalidCall);
        }
    };
    AccessRun run(
        gedOf({"0 @I1@ INDI", "1 NAME Anna /Schmidt/", "0 @I2@ INDI", "1 NAME Karl /Meier/",
               "0 @I3@ INDI", "1 NAME Eva /Roth/", "0 @I4@ INDI", "0 @I5@ INDI"}));
    FailingHost host;
    host.fields = boxes({1, 2});
    AccessTarget target(run.paths.ExportFilePath);
    EXPECT_EQ(runExport(host, run.paths, target), RunOutcome::Fatal);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Fehler Nummer 5 in Modul Export_Access Ungültiger Prozeduraufruf oder ungültiges "
              "Argument");
    EXPECT_TRUE(host.ended);
    EXPECT_EQ(target.recordsKept(), 2);
    CommandResult read =
        run.read({row(1, {"I1", "Schmidt", "Anna"}), row(2, {"I2", "Meier", "Karl"})});
    EXPECT_EQ(read.status, 0) << read.output;
}

// A run that ends early ("Abbrechen" after error 70, a fatal error) abandons
// the target: the rows added so far are put in place in a complete file.
TEST(AccessExport, AnAbandonedRunKeepsItsRowsInACompleteFile) {
    TempDir dir;
    ScriptedHost host;
    std::string path = dir.file("abbruch.mdb");
    writeFile(path, "alte Datei");
    {
        AccessTarget target(path);
        ExportSteps steps(host);
        target.open(steps);
        for (const char* name : {"Anna", "Karl"}) {
            GEDRecord record;
            record.IndexNr = name;
            record.Nachname = name;
            target.write(viewOf(record), name[0] == 'A' ? 1 : 2, boxes({1, 2}), steps);
        }
        EXPECT_EQ(readFile(path), "alte Datei");
        target.abandon();
        EXPECT_EQ(target.recordsKept(), 2);
    }
    CommandResult read = readersCompare(
        path, "Genealogie", {row(1, {"Anna", "Anna", ""}), row(2, {"Karl", "Karl", ""})});
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"abbruch.mdb"});
}

TEST(AccessExport, AnUnwritableFolderIsRefusedWithError70AndLeavesNothing) {
    AccessRun run;
    ::chmod(run.dir.path().c_str(), 0555);
    RunOutcome outcome;
    {
        AsOrdinaryUser user;
        outcome = run.go();
    }
    ::chmod(run.dir.path().c_str(), 0755);
    EXPECT_EQ(outcome, RunOutcome::Refused);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_TRUE(run.host.messages[0].text.starts_with(
        "Fehler Nummer 70 in Modul Export_Access Zugriff verweigert"))
        << run.host.messages[0].text;
    EXPECT_FALSE(run.host.ended);
    EXPECT_TRUE(run.host.exportEnabled);
    EXPECT_TRUE(namesIn(run.dir.path()).empty());
}

TEST(AccessExport, TheLongestNameTheFolderTakesIsWritten) {
    AccessRun run;
    run.paths.ExportFilePath = run.dir.file(std::string(251, 'a') + ".mdb");
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(namesIn(run.dir.path()), std::vector<std::string>{std::string(251, 'a') + ".mdb"});
    EXPECT_EQ(mdbExport(run.paths.ExportFilePath, "Genealogie").substr(0, 12), "DatensatzNr,");
}

// A run killed half-way (the power of the machine, kill -9) leaves the old
// file or none, and nothing else in the folder.
TEST(AccessExport, AKilledRunLeavesTheOldFileOrNothingAndNoStrayFile) {
    std::string ged = "0 HEAD\n";
    for (int i = 1; i <= 3000; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Schmidt/\n1 NOTE " +
               std::string(300, 'n') + "\n";
    for (bool existing : {false, true}) {
        AccessRun run(ged);
        run.host.fields = allBoxes();
        if (existing) writeFile(run.paths.ExportFilePath, "alte Datei");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            run.host.answers = {mb::AnswerYes};
            run.host.onProgressText = [&](const std::string&) {
                if (run.host.progress.size() == 2000) ::kill(::getpid(), SIGKILL);
            };
            run.go();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << existing;
        std::vector<std::string> left{"test.ged"};
        if (existing) left.insert(left.begin(), "familie.mdb");
        EXPECT_EQ(namesIn(run.dir.path()), left) << existing;
        if (existing) {
            EXPECT_EQ(readFile(run.paths.ExportFilePath), "alte Datei");
        }
    }
}

namespace {

// The catalogue of a database against the engine's own, by catalog_diff;
// skipped where ../shared/jet4 is not there.
struct CatalogueCheck {
    std::string shared =
        std::filesystem::path(QUARNEL_SOURCE_DIR).parent_path().string() + "/shared/jet4";
    std::string reference = shared + "/reference/emptyJet4.mdb";
    TempDir tools;
    std::string verify = tools.file("verify");

    bool available() const {
        return std::filesystem::exists(reference) &&
               std::filesystem::exists(shared + "/verify/catalog.mjs");
    }
    CommandResult diff(const std::string& path) {
        // catalog_diff runs verify/catalog.mjs beside a node_modules with mdb-reader.
        if (!std::filesystem::exists(verify)) {
            std::filesystem::create_directory(verify);
            std::filesystem::copy_file(shared + "/verify/catalog.mjs", verify + "/catalog.mjs");
            std::filesystem::create_directory_symlink(std::string(QUARNEL_SOURCE_DIR) +
                                                          "/tests/jet/reader/node_modules",
                                                      verify + "/node_modules");
        }
        return runCommand("JETPROBE_VERIFY=" + shellQuoted(verify) + " /usr/bin/python3 " +
                          shellQuoted(shared + "/catalog_diff.py") + " " + shellQuoted(reference) +
                          " " + shellQuoted(path));
    }
};

} // namespace

// The engine's own catalogue, as in the empty database the engine itself
// makes, plus the table Genealogie: with no individual and with the sample.
TEST(AccessExport, TheCatalogueIsTheEnginesWithAndWithoutRows) {
    CatalogueCheck catalogue;
    if (!catalogue.available()) GTEST_SKIP() << "no " << catalogue.shared;
    for (bool rows : {false, true}) {
        AccessRun run;
        if (rows) {
            ASSERT_EQ(run.go(), RunOutcome::Completed);
        } else {
            // A run without individuals leaves no file; the target made and
            // finished without a row does.
            AccessTarget target(run.paths.ExportFilePath);
            ExportSteps steps(run.host);
            target.open(steps);
            target.finish(steps);
            run.kept = 0;
        }
        CommandResult diff = catalogue.diff(run.paths.ExportFilePath);
        EXPECT_EQ(diff.status, 0) << run.kept << " rows\n" << diff.output;
        EXPECT_NE(diff.output.find("Genealogie"), std::string::npos) << diff.output;
    }
}

namespace {

FieldSelection familyBoxes() {
    FieldSelection fields;
    for (int box : {1, 2, 8, 11, 12}) fields.set(box);
    return fields;
}

} // namespace

// The parents' columns after Quelle, read back by both readers.
TEST(AccessExport, TheParentsColumnsFollowTheSources) {
    AccessRun run;
    run.host.fields = familyBoxes();
    run.host.fields.set(12, false);
    ASSERT_EQ(run.go(), RunOutcome::Completed);
    auto person = [](long n, Cell id, Cell name, Cell given, Cell family, Cell parents, Cell father,
                     Cell mother) {
        std::vector<Cell> cells = row(n, {id, name, given});
        cells[12] = family;
        cells.insert(cells.end(), {parents, father, mother});
        return cells;
    };
    CommandResult read = run.read({
        person(1, "I1", "Müller", "Johann Georg", "F1", "", "", ""),
        person(2, "I2", "Schäfer", "Anna Maria", "F1", "", "", ""),
        person(3, "I3", "Müller", "Friedrich", "F2", "F1", "I1", "I2"),
        person(4, "I4", "Groß", "Elisabeth", "F2", "", "", ""),
        person(5, "I5", "Müller", "Käthe", "", "F2", "I3", "I4"),
    });
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert");
}

// Familien beside Genealogie: every cell read back by mdb-reader and
// mdbtools, the columns' AllowZeroLength by mdb-prop.
TEST(AccessExport, TheFamiliesTableReadsBackWithBothReaders) {
    AccessRun run;
    run.host.fields = familyBoxes();
    ASSERT_EQ(run.go(), RunOutcome::Completed);
    CommandResult read = readersCompare(
        run.paths.ExportFilePath, "Familien",
        {{1L, "F1", "I1", "I2", "1875-05-08", "Köln", "", "I3"},
         {2L, "F2", "I3", "I4", "1904-06-02", "Hamburg", "", "I5"}});
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(mdbSql(run.paths.ExportFilePath, "SELECT Kinder FROM Familien WHERE DatensatzNr = 2"),
              "I5");
    std::string props =
        commandOutput("/usr/bin/mdb-prop " + shellQuoted(run.paths.ExportFilePath) + " Familien");
    for (std::string_view column :
         {"IndexNr", "Mann", "Frau", "HeiratDatum", "HeiratOrt", "ScheidDatum", "Kinder"}) {
        std::string allowed = column == "IndexNr" ? "no" : "yes";
        std::string expected =
            "name: " + std::string(column) + "\n\tAllowZeroLength: " + allowed + "\n";
        EXPECT_NE(props.find(expected), std::string::npos) << expected << props;
    }
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert, 2 Familien");
    EXPECT_EQ(namesIn(run.dir.path()), std::vector<std::string>{"familie.mdb"});
}

// A file with both tables has the engine's catalogue, with a row, its
// permissions and its property blob for each.
TEST(AccessExport, TheCatalogueOfBothTablesIsTheEngines) {
    CatalogueCheck catalogue;
    if (!catalogue.available()) GTEST_SKIP() << "no " << catalogue.shared;
    AccessRun run;
    run.host.fields = familyBoxes();
    ASSERT_EQ(run.go(), RunOutcome::Completed);
    CommandResult diff = catalogue.diff(run.paths.ExportFilePath);
    EXPECT_EQ(diff.status, 0) << diff.output;
    EXPECT_NE(diff.output.find("Genealogie"), std::string::npos) << diff.output;
    EXPECT_NE(diff.output.find("Familien"), std::string::npos) << diff.output;
}

#ifdef GED_EXPORT
TEST(AccessExport, GedExportWritesTheDatabaseAndNamesEveryCutValueOnStderr) {
    TempDir dir;
    writeFile(dir.file("lang.ged"),
              gedOf({"0 @I1@ INDI", "1 NAME Anna /Schmidt/", "0 @I2@ INDI", "1 NAME Karl /Meier/",
                     "1 BIRT", "2 PLAC " + std::string(256, 'K'), "1 OCCU " + std::string(400, 'b'),
                     "0 @I3@ INDI", "1 NAME Eva /" + std::string(300, 'R') + "/"}));
    std::string command = std::string(GED_EXPORT) + " --format mdb --fields 1,2,3,6 " +
                          dir.file("lang.ged") + " >" + dir.file("out") + " 2>" + dir.file("err") +
                          " </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("err"));
    EXPECT_EQ(readFile(dir.file("out")),
              "Ausgabedatei : 3 Datensätze exportiert, 3 Werte auf 255 Zeichen gekürzt\n");
    EXPECT_EQ(readFile(dir.file("err")),
              "ged-export: Datensatz 2, Spalte GebOrt: auf 255 Zeichen gekürzt\n"
              "ged-export: Datensatz 2, Spalte Beruf: auf 255 Zeichen gekürzt\n"
              "ged-export: Datensatz 3, Spalte Nachname: auf 255 Zeichen gekürzt\n");
    EXPECT_EQ(mdbExport(dir.file("lang.mdb"), "Genealogie").substr(0, 12), "DatensatzNr,");
}

// A value of Familien cut to 255 characters is named with its own table's
// column (HeiratOrt, where Genealogie's column of the same place is GebOrt)
// and its family's number, and both readers find the cut text.
TEST(AccessExport, ACutValueOfFamilienIsNamedWithItsColumn) {
    TempDir dir;
    const std::string place(300, 'K');
    writeFile(dir.file("lang.ged"),
              gedOf({"0 @I1@ INDI", "1 NAME Anna /Schmidt/", "1 BIRT", "2 PLAC " + place,
                     "0 @F1@ FAM", "1 HUSB @I1@", "0 @F2@ FAM", "1 WIFE @I1@", "1 MARR",
                     "2 PLAC " + place}));
    std::string command = std::string(GED_EXPORT) + " --format mdb --fields 1,2,3,12 " +
                          dir.file("lang.ged") + " >" + dir.file("out") + " 2>" + dir.file("err") +
                          " </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("err"));
    EXPECT_EQ(readFile(dir.file("out")), "Ausgabedatei : 1 Datensätze exportiert, 2 Familien, 2 "
                                         "Werte auf 255 Zeichen gekürzt\n");
    // Families and individuals reach the file in the order the scan hands
    // them on.
    std::string err = readFile(dir.file("err"));
    for (const char* line : {"ged-export: Datensatz 1, Spalte GebOrt: auf 255 Zeichen gekürzt\n",
                             "ged-export: Datensatz 2, Spalte HeiratOrt: auf 255 Zeichen gekürzt\n"})
        EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    CommandResult read =
        readersCompare(dir.file("lang.mdb"), "Familien",
                       {{1L, "F1", "I1", "", "", "", "", ""},
                        {2L, "F2", "", "I1", "", std::string(255, 'K'), "", ""}});
    EXPECT_EQ(read.status, 0) << read.output;
}

// A person whose row would pass the engine's 4,060 bytes (eight values of 255
// Cyrillic characters) has its longest values cut evenly until it fits, each
// named with what it kept, and the run goes on to the next person.
TEST(AccessExport, ARowPastTheEnginesSizeIsCutAndTheRunGoesOn) {
    TempDir dir;
    std::string z;
    for (int i = 0; i < 255; ++i)
        z += "Ж";
    writeFile(dir.file("breit.ged"),
              gedOf({"0 @" + z + "@ INDI", "1 NAME " + z + " /" + z + "/", "1 BIRT", "2 PLAC " + z,
                     "1 CHR", "2 PLAC " + z, "1 DEAT", "2 PLAC " + z, "1 OCCU " + z,
                     "1 FAMS @F" + z + "@", "0 @I2@ INDI", "1 NAME Karl /Meier/"}));
    std::string command = std::string(GED_EXPORT) + " --format mdb --fields 1,2,3,4,5,6,8 " +
                          dir.file("breit.ged") + " >" + dir.file("out") + " 2>" +
                          dir.file("err") + " </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("err"));
    EXPECT_EQ(readFile(dir.file("out")), "Ausgabedatei : 2 Datensätze exportiert, 8 Werte gekürzt\n");
    std::string expected;
    for (const char* column : {"IndexNr", "Nachname", "Vorname", "GebOrt", "TaufOrt", "TodOrt"})
        expected += "ged-export: Datensatz 1, Spalte " + std::string(column) +
                    ": auf 251 Zeichen gekürzt\n";
    expected += "ged-export: Datensatz 1, Spalte Beruf: auf 252 Zeichen gekürzt\n"
                "ged-export: Datensatz 1, Spalte Family: auf 252 Zeichen gekürzt\n";
    EXPECT_EQ(readFile(dir.file("err")), expected);
    auto cut = [&](std::size_t n) { return z.substr(0, 2 * n); };
    CommandResult read = readersCompare(
        dir.file("breit.mdb"), "Genealogie",
        {{1L, cut(251), cut(251), cut(251), "", cut(251), "", cut(251), "", cut(251), cut(252),
          nullptr, "F" + cut(251), nullptr, nullptr},
         {2L, "I2", "Meier", "Karl", "", "", "", "", "", "", "", nullptr, "", nullptr, nullptr}});
    EXPECT_EQ(read.status, 0) << read.output;
}
#endif

// 20,000 individuals: several data and long-value pages and a table whose
// pages reach beyond what one inline usage map covers.
TEST(AccessExport, TwentyThousandIndividualsReadBackAsTheSqliteTable) {
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 20000; ++i) {
        std::string id = std::to_string(i);
        ged += "0 @I" + id + "@ INDI\n1 NAME Jörg " + id + " /Weiß/\n1 BIRT\n2 DATE 1 JAN 1900\n" +
               "2 PLAC Köln-" + id + "\n1 FAMS @F" + id + "@\n";
        if (i % 7 == 0)
            ged += "1 NOTE " + std::string(static_cast<std::size_t>(i % 4100), 'n') + "\n";
        if (i % 11 == 0) ged += "1 NOTE\n";
        if (i % 13 == 0) ged += "1 SOUR Łódź " + id + "\n";
    }
    AccessRun run(ged + "0 TRLR\n");
    run.host.fields = allBoxes();
    run.host.tick = std::chrono::milliseconds(0);
    ASSERT_EQ(run.go(), RunOutcome::Completed);
    CommandResult read = run.readAsSqlite();
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(mdbSql(run.paths.ExportFilePath, "SELECT count(*) FROM Genealogie"), "20000");
    EXPECT_EQ(mdbSql(run.paths.ExportFilePath,
                     "SELECT IndexNr, GebOrt FROM Genealogie WHERE DatensatzNr = 12345"),
              "I12345\tKöln-12345");
}
