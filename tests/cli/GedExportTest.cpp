#include "CommandOutput.h"
#include "TempDir.h"
#include "cli/TerminalHost.h"
#include "runtime/NumberFormat.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarnel::test;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs ged-export with arguments (shell words) and no terminal.
Result gedExport(const TempDir& dir, const std::string& args) {
    std::string command = std::string(GED_EXPORT) + " " + args + " >" + dir.file("out") + " 2>" +
                          dir.file("err") + " </dev/null";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("out")),
            readFile(dir.file("err"))};
}

const std::string sample = std::string(QUARNEL_SOURCE_DIR) + "/samples/familie.ged";

// Starts ged-export --yes on the FIFO `fifo` into `output`, its stdout and
// stderr in the files out and err of dir; the child's pid, or -1.
pid_t startOnFifo(const TempDir& dir, const char* format, const std::string& output,
                  const std::string& fifo) {
    pid_t child = ::fork();
    if (child == 0) {
        int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(GED_EXPORT, "ged-export", "--yes", "--format", format, "--output", output.c_str(),
                fifo.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

} // namespace

TEST(GedExport, ExportsTheSampleNextToItsInput) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    Result r = gedExport(dir, "--fields 1,2,7 " + dir.file("familie.ged"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Ausgabedatei : 5 Datensätze exportiert\n");
    EXPECT_EQ(r.err, ""); // no terminal: no progress text
    std::string txt = readFile(dir.file("familie.txt"));
    EXPECT_EQ(txt.substr(0, txt.find("\r\n", 40)),
              "Index#Nachname#Vorname#Geschlecht#\r\nI1#Müller#Johann Georg#Männlich#");

    // Without a terminal an existing file is kept: the answers are No and
    // "Abbrechen"; --append continues it.
    Result again = gedExport(dir, "--fields 1,2,7 " + dir.file("familie.ged"));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Quarnel: Existierende Datei überschreiben ?"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("familie.txt")), txt);
    Result append = gedExport(dir, "--append --fields 1,2,7 " + dir.file("familie.ged"));
    EXPECT_EQ(append.status, 0);
    EXPECT_EQ(readFile(dir.file("familie.txt")), txt + txt);

    Result yes = gedExport(dir, "--yes --fields 1,2,7 --output " + dir.file("familie.txt") + " " +
                                    dir.file("familie.ged"));
    EXPECT_EQ(yes.status, 0);
    EXPECT_EQ(readFile(dir.file("familie.txt")), txt);
}

TEST(GedExport, RunTimeErrorExitsWithOne) {
    TempDir dir;
    Result r = gedExport(dir, dir.file("fehlt.ged"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Fehler Nummer 53 in Modul Export_Text Datei nicht gefunden"),
              std::string::npos)
        << r.err;
}

TEST(GedExport, BadArgumentsExitWithTwoAndTheUsage) {
    TempDir dir;
    for (const char* args :
         {"", "--format ods x.ged", "--fields 1,13 x.ged", "--output", "--bunt x.ged",
          "a.ged b.ged", "--fields '' x.ged", "--fields 1, x.ged", "--fields ,1 x.ged",
          "--fields 1,,2 x.ged", "--output '' x.ged", "/dev/stdin"}) {
        Result r = gedExport(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("Aufruf: ged-export"), std::string::npos) << args;
    }
    // /dev/stdin fed from a file is no file beside which an output could go.
    writeFile(dir.file("familie.ged"), readFile(sample));
    int raw = std::system((std::string(GED_EXPORT) + " /dev/stdin <" + dir.file("familie.ged") +
                           " >/dev/null 2>&1")
                              .c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_FALSE(std::filesystem::exists("/dev/stdin.txt"));
    Result help = gedExport(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Aufruf: ged-export"), std::string::npos);
}

// Notes and sources that individuals point to, in each format: the text file
// writes a # inside a value as U+FF03, the database keeps it; the workbook
// has no notes and sources but the same names, families and occupations.
TEST(GedExport, SharedNotesAndSourcesInEveryFormat) {
    const std::string fixture =
        std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/shared_notes_and_sources.ged";
    TempDir dir;
    const std::string fields = "--fields 1,2,4,6,8,9,10 ";

    ASSERT_EQ(gedExport(dir, fields + "--output " + dir.file("f.txt") + " " + fixture).status, 0);
    EXPECT_EQ(readFile(dir.file("f.txt")),
              "Index#Nachname#Vorname#Taufdatum#Taufort#Beruf#Family#Anmerkungen#Quellen\r\n"
              "I1#Müller#Johann#1850-03-03#Köln#Bäcker; Müller#F1; F2#Geteilte Notiz über zwei "
              "Zeilen#Kirchenbuch St. Severin, Film \uFF03 1234567#\r\n"
              "I2#Schmidt#Anna####F1#Geteilte Notiz über zwei Zeilen; Eigene \uFF03 Notiz#"
              "Standesamt Bonn#\r\n");

    Result sqlite = gedExport(dir, "--format sqlite " + fields + "--output " +
                                       dir.file("f.sqlite") + " " + fixture);
    ASSERT_EQ(sqlite.status, 0) << sqlite.err;
    EXPECT_EQ(runCommand("/usr/bin/sqlite3 -batch " + dir.file("f.sqlite") +
                         " 'select IndexNr, Vorname, TaufOrt, Beruf, Family, Notiz, Quelle from "
                         "Genealogie order by DatensatzNr'")
                  .output,
              "I1|Johann|Köln|Bäcker; Müller|F1; F2|Geteilte Notiz über zwei Zeilen|"
              "Kirchenbuch St. Severin, Film # 1234567\n"
              "I2|Anna|||F1|Geteilte Notiz über zwei Zeilen; Eigene # Notiz|Standesamt Bonn\n");

    Result xls =
        gedExport(dir, "--format xls " + fields + "--output " + dir.file("f.xls") + " " + fixture);
    ASSERT_EQ(xls.status, 0) << xls.err;
    const std::string rows =
        "import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))\n";
    writeFile(dir.file("rows.py"), rows);
    EXPECT_EQ(
        runCommand("/usr/bin/python3 " + dir.file("rows.py") + " " + dir.file("f.xls")).output,
        "Index|Nachname|Vorname|Taufdatum|Taufort|Beruf|Family-Index\n"
        "I1|Müller|Johann|1850-03-03|Köln|Bäcker; Müller|F1; F2\n"
        "I2|Schmidt|Anna||||F1\n");
}

// --version answers alone, whatever else stands on the line: nothing is read
// or written.
TEST(GedExport, VersionIsTheProjectsAndExportsNothing) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    const std::string input = dir.file("familie.ged");
    for (const std::string& args :
         {std::string("--version"), "--format mdb --version " + input, input + " --version"}) {
        Result r = gedExport(dir, args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, "ged-export " QUARNEL_VERSION "\n") << args;
        EXPECT_EQ(r.err, "") << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("familie.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("familie.mdb")));
}

// Only a regular file is an existing output that may be replaced: a FIFO
// and a link to a device stay as they are, in every format, and the run says
// why.
TEST(GedExport, AnOutputThatIsNoRegularFileIsRefused) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("null").c_str()), 0);
    for (const char* format : {"txt", "mdb", "sqlite", "xls"})
        for (const char* name : {"fifo", "null"}) {
            Result r = gedExport(dir, std::string("--yes --format ") + format + " --output " +
                                          dir.file(name) + " " + dir.file("familie.ged"));
            EXPECT_EQ(r.status, 1) << format << " " << name;
            EXPECT_NE(r.err.find("keine gewöhnliche Datei"), std::string::npos) << r.err;
            struct stat st {};
            ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0) << format << " " << name;
            EXPECT_TRUE(std::string(name) == "fifo" ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        }
}

// A reader of the output that is gone before the end (ged-export … | true)
// costs no file: the workbook is saved and the run ends normally.
TEST(GedExport, AGoneReaderOfTheOutputLosesNoWorkbook) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]); // nobody reads
    const std::string output = dir.file("familie.xls"), input = dir.file("familie.ged");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int none = ::open("/dev/null", O_RDWR);
        ::dup2(none, 0);
        ::dup2(ends[1], 1);
        ::dup2(none, 2);
        ::execl(GED_EXPORT, "ged-export", "--format", "xls", "--yes", "--output", output.c_str(),
                input.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(output));
}

// --verbose names the character set from the reader that exports: from a
// FIFO, which cannot be read twice, every record still arrives (a second
// reader would take the first block, or leave the export waiting for a
// writer that is gone).
TEST(GedExport, VerboseLosesNothingFromAFifo) {
    TempDir dir;
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 30000; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Jörg /Müller/\n1 BIRT\n2 DATE 1850\n";
    writeFile(dir.file("familie.ged"), ged);
    ASSERT_EQ(::mkfifo(dir.file("strom.ged").c_str(), 0600), 0);
    // Both sides under a time limit: a fault must fail the test, not hang it.
    std::string command = "timeout 60 sh -c 'cat " + dir.file("familie.ged") + " > " +
                          dir.file("strom.ged") + "' & timeout 60 " + GED_EXPORT +
                          " --verbose --fields 1,2 --output " + dir.file("f.txt") + " " +
                          dir.file("strom.ged") + " >" + dir.file("out") + " 2>" + dir.file("err") +
                          " </dev/null; status=$?; wait; exit $status";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << readFile(dir.file("err"));
    EXPECT_EQ(readFile(dir.file("err")),
              "ged-export: Zeichensatz: UTF-8 (laut Kopfzeile \"1 CHAR UTF-8\")\n");
    EXPECT_EQ(readFile(dir.file("out")), "Ausgabedatei : 30.000 Datensätze exportiert\n");
    std::string txt = readFile(dir.file("f.txt"));
    EXPECT_EQ(txt.substr(0, txt.find("\r\n", 30)), "Index#Nachname#Vorname#\r\nI1#Müller#Jörg#");
}

// Yes to the overwrite question only agrees to the replacement: a run that
// fails before its file is complete leaves the old file whole.
TEST(GedExport, AFailedRunKeepsTheFileItWasToReplace) {
    TempDir dir;
    for (const char* format : {"xls"}) {
        const std::string output = dir.file(std::string("alt.") + format);
        writeFile(output, "old");
        Result r = gedExport(dir, std::string("--yes --format ") + format + " --output " + output +
                                      " " + dir.file("fehlt.ged"));
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_NE(r.err.find("Fehler Nummer 53"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(output), "old") << format;
    }
}

// A second ged-export on the path another run holds changes nothing: it says
// the file is open elsewhere and ends with status 1.
TEST(GedExport, ASecondRunOnAHeldOutputChangesNothing) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    for (const char* format : {"txt", "mdb", "xls"}) {
        const std::string output = dir.file(std::string("familie.") + format);
        writeFile(output, "the other run's");
        int held = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        Result r =
            gedExport(dir, std::string("--yes --format ") + format + " " + dir.file("familie.ged"));
        ::close(held);
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_NE(r.err.find("Die Exportdatei ist noch geöffnet."), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("überschreiben"), std::string::npos) << "asked about a held file";
        EXPECT_EQ(readFile(output), "the other run's") << format;
    }
}

// A text longer than a cell holds (32,767 UTF-16 units) costs the workbook
// nothing: the cell is cut without splitting a character, the completion
// text counts the cut cells, stderr names each; the text file keeps it whole.
TEST(GedExport, ACellTooLongForTheWorkbookIsCutAndNamed) {
    TempDir dir;
    const std::string longName(32768, 'a');
    const std::string pairAtTheEdge = std::string(32766, 'b') + "\xF0\x9F\x98\x80"; // 32,768 units
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 50; ++i) {
        std::string surname = i == 7   ? longName
                              : i == 9 ? pairAtTheEdge
                                       : "Name" + std::to_string(i);
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Vorname /" + surname + "/\n";
    }
    writeFile(dir.file("lang.ged"), ged);

    Result xls = gedExport(dir, "--format xls " + dir.file("lang.ged"));
    EXPECT_EQ(xls.status, 0) << xls.err;
    EXPECT_EQ(xls.out,
              "Ausgabedatei : 50 Datensätze exportiert, 2 Zellen auf 32.767 Zeichen gekürzt\n");
    EXPECT_EQ(xls.err, "ged-export: Datensatz 7, Spalte Nachname: auf 32.767 Zeichen gekürzt\n"
                       "ged-export: Datensatz 9, Spalte Nachname: auf 32.767 Zeichen gekürzt\n");
    // Read back by xlrd: every row there, the two long cells cut where they must be.
    const std::string script =
        "import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(s.nrows, len(s.cell_value(7, 1)), len(s.cell_value(9, 1).encode('utf-16-le')) // 2,"
        " s.cell_value(50, 1))\n";
    writeFile(dir.file("check.py"), script);
    std::string command = "/usr/bin/python3 " + dir.file("check.py") + " " + dir.file("lang.xls") +
                          " >" + dir.file("xlrd") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("xlrd"));
    EXPECT_EQ(readFile(dir.file("xlrd")), "51 32767 32766 Name50\n");

    Result txt = gedExport(dir, "--fields 1,2 " + dir.file("lang.ged"));
    EXPECT_EQ(txt.out, "Ausgabedatei : 50 Datensätze exportiert\n");
    EXPECT_NE(readFile(dir.file("lang.txt")).find("I7#" + longName + "#Vorname#"),
              std::string::npos);
}

// --yes answers the overwrite question only; the workbook is opened when
// --open asks for it (without a desktop its path is shown instead).
TEST(GedExport, OnlyOpenOpensTheWorkbook) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    const std::string xls = dir.file("familie.xls");
    writeFile(xls, "old");
    Result yes = gedExport(dir, "--format xls --yes " + dir.file("familie.ged"));
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_EQ(yes.out, "Ausgabedatei : 5 Datensätze exportiert\n");
    EXPECT_EQ(yes.err.find("öffnen"), std::string::npos) << yes.err;

    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(GED_EXPORT) +
                          " --format xls --yes --open " + dir.file("familie.ged") + " >" +
                          dir.file("out") + " 2>" + dir.file("err") + " </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("err"));
    EXPECT_EQ(readFile(dir.file("out")), "Ausgabedatei : 5 Datensätze exportiert\n" + xls + "\n");
}

namespace {

std::string individualsFrom(int first, int last) {
    std::string ged;
    for (int i = first; i <= last; ++i)
        ged +=
            "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Schmidt" + std::to_string(i) + "/\n";
    return ged;
}

} // namespace

// SIGINT and SIGTERM end a run as "Abbrechen" does: the text file keeps its
// whole lines, a workbook is not saved and the old one stays; a German line
// says so, and the exit status is 128 + the signal.
TEST(GedExport, AStopSignalEndsTheRunAsAbbrechenDoes) {
    std::signal(SIGPIPE, SIG_IGN); // the child may be gone while we write
    for (auto [format, signal] : {std::pair{"txt", SIGTERM}, std::pair{"xls", SIGINT}}) {
        TempDir dir;
        const std::string fifo = dir.file("strom.ged"),
                          output = dir.file(std::string("aus.") + format);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        writeFile(output, "old");
        pid_t child = startOnFifo(dir, format, output, fifo);
        ASSERT_GE(child, 0);
        // The open returns once ged-export reads, its handlers in place.
        int feed = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(feed, 0);
        auto send = [&](const std::string& bytes) {
            (void)!::write(feed, bytes.data(), bytes.size());
        };
        send("0 HEAD\n1 CHAR UTF-8\n" + individualsFrom(1, 3000));
        ::kill(child, signal);
        send(individualsFrom(3001, 3100)); // wakes a reader that waits for input
        ::close(feed);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << format << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << format;
        std::string err = readFile(dir.file("err"));
        EXPECT_TRUE(err.ends_with(std::string("\nged-export: durch ") +
                                  (signal == SIGINT ? "SIGINT (Strg+C)" : "SIGTERM") +
                                  " abgebrochen, wie mit „Abbrechen“\n"))
            << err;
        std::string out = readFile(dir.file("out"));
        ASSERT_TRUE(out.starts_with("Ausgabedatei : ")) << out;
        const std::string unchanged =
            "Ausgabedatei : 0 Datensätze exportiert (die Ausgabedatei ist unverändert)\n";
        if (std::string(format) == "txt" && out != unchanged) {
            std::string text = readFile(output);
            EXPECT_TRUE(text.ends_with("#\r\n"));
            std::size_t lines = std::count(text.begin(), text.end(), '\n');
            EXPECT_LT(lines - 1, 3100u);
            EXPECT_EQ(out,
                      "Ausgabedatei : " + std::to_string(lines - 1) + " Datensätze exportiert\n");
        } else {
            // Stopped before its first row, the run leaves the old file as it was.
            EXPECT_EQ(readFile(output), "old");
            EXPECT_EQ(out, unchanged);
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{std::string("aus.") + format, "err", "out",
                                                   "strom.ged"}));
    }
}

// A file without individuals (no GEDCOM, empty, binary, only a header)
// exports nothing and says so: status 1, no empty output left, and an
// existing text file that was to be added to is as it was.
TEST(GedExport, AFileWithoutIndividualsLeavesNoOutput) {
    TempDir dir;
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"leer", ""},
        {"kopf", "0 HEAD\n1 CHAR UTF-8\n0 @F1@ FAM\n0 TRLR\n"},
        {"binaer", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"text", "Liebe Tante Erna,\nanbei die Ahnenliste.\n"},
    };
    for (const auto& [name, bytes] : inputs)
        for (const char* format : {"txt", "mdb", "xls"}) {
            writeFile(dir.file(std::string(name) + ".ged"), bytes);
            Result r = gedExport(dir, std::string("--format ") + format + " " +
                                          dir.file(std::string(name) + ".ged"));
            EXPECT_EQ(r.status, 1) << name << " " << format;
            EXPECT_EQ(r.out, "") << name << " " << format;
            EXPECT_EQ(r.err, "ged-export: Keine Personen (0 @…@ INDI) in der Datei gefunden\n")
                << name << " " << format;
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(name) + "." + format)))
                << name << " " << format;
        }
    writeFile(dir.file("alt.txt"), "I1#Alt#\r\n");
    Result kept =
        gedExport(dir, "--no --output " + dir.file("alt.txt") + " " + dir.file("kopf.ged"));
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(readFile(dir.file("alt.txt")), "I1#Alt#\r\n");
}

// A file replaced after Yes keeps its permissions in every format: a
// write-protected export stays write-protected, a private one private.
TEST(GedExport, AReplacedFileKeepsItsPermissions) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    for (const char* format : {"txt", "mdb", "xls"})
        for (mode_t mode : {0444, 0640}) {
            const std::string output = dir.file(std::string("familie.") + format);
            writeFile(output, "old");
            ASSERT_EQ(::chmod(output.c_str(), mode), 0);
            Result r = gedExport(dir, std::string("--yes --format ") + format + " " +
                                          dir.file("familie.ged"));
            EXPECT_EQ(r.status, 0) << format << " " << r.err;
            EXPECT_NE(readFile(output), "old") << format;
            struct stat st {};
            ASSERT_EQ(::stat(output.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << format;
            std::filesystem::remove(output);
        }
}

// Without boxes 11 and 12 every format writes what it wrote before there
// were family boxes: the files in tests/fixtures/defaults were written then.
TEST(GedExport, DefaultRunsWriteTheBytesTheyAlwaysWrote) {
    const std::string fixtures = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/";
    struct Case {
        const char* name;    // of the files in fixtures/defaults
        const char* input;   // below the project
        const char* options; // the boxes
    };
    for (const auto& [name, input, options] : {
             Case{"familie", "samples/familie.ged", ""},
             Case{"alle", "samples/familie.ged", "--fields 1,2,3,4,5,6,7,8,9,10"},
             Case{"geteilt-alle", "tests/fixtures/shared_notes_and_sources.ged",
                  "--fields 1,2,3,4,5,6,7,8,9,10"},
         }) {
        for (std::string format : {"txt", "mdb", "sqlite", "xls"}) {
            SCOPED_TRACE(std::string(name) + "." + format);
            TempDir dir;
            std::string output = dir.file(std::string(name) + "." + format);
            Result r = gedExport(dir, "--yes --format " + format + " " + options + " --output " +
                                          output + " " + QUARNEL_SOURCE_DIR + "/" + input);
            EXPECT_EQ(r.status, 0) << r.err;
            std::string written = readFile(output);
            std::string before = readFile(fixtures + "defaults/" + name + "." + format);
            if (format == "mdb" && written.size() == before.size()) {
                // The user table's DateCreate and DateUpdate: the time of the run.
                constexpr std::size_t dates = 72976;
                ASSERT_GT(written.size(), dates + 16);
                written.replace(dates, 16, before, dates, 16);
            }
            EXPECT_TRUE(written == before) << "the file differs from the one written before";
        }
    }
}

// An existing output and each answer ged-export can be given: --yes replaces
// it, --no keeps it and exports nothing (Nein, then "Abbrechen"), --append
// continues a text file (Nein, then OK) and is refused for a format that
// cannot be continued. What the file holds is read by readers we did not write.
enum class Holds { Old, New, OldThenNew };

struct AnswerCase {
    const char* format;
    const char* flag;
    int status;
    Holds holds;
    const char* err; // a line stderr holds
};

class GedExportAnswers : public testing::TestWithParam<AnswerCase> {};

// The individuals of the sample that the file holds after its old content.
int individualsAfter(const std::string& format, const std::string& path, const std::string& old) {
    const std::string q = "'" + path + "'";
    if (format == "txt") {
        std::string bytes = readFile(path);
        if (bytes.rfind(old, 0) != 0) return -1;
        return static_cast<int>(
                   std::count(bytes.begin() + static_cast<long>(old.size()), bytes.end(), '\n')) -
               1;
    }
    std::string command =
        format == "mdb" ? "/usr/bin/mdb-export -H " + q + " Genealogie | wc -l"
        : format == "sqlite"
            ? "/usr/bin/sqlite3 " + q + " 'select count(*) from Genealogie'"
            : "/usr/bin/python3 -c 'import sys, xlrd\n"
              "print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows - 1)' " +
                  q;
    CommandResult r = runCommand(command);
    return r.status == 0 ? std::atoi(r.output.c_str()) : -1;
}

TEST_P(GedExportAnswers, OnAnExistingFile) {
    const AnswerCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("familie.ged"), readFile(sample));
    const std::string out = dir.file(std::string("familie.") + c.format);
    const std::string old = "alter Inhalt\r\n";
    writeFile(out, old);

    Result r = gedExport(dir, std::string(c.flag) + " --format " + c.format + " " +
                                  dir.file("familie.ged"));

    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, c.status == 0 ? "Ausgabedatei : 5 Datensätze exportiert\n" : "");
    switch (c.holds) {
    case Holds::Old:
        EXPECT_EQ(readFile(out), old);
        break;
    case Holds::New:
        EXPECT_EQ(individualsAfter(c.format, out, ""), 5);
        break;
    case Holds::OldThenNew:
        EXPECT_EQ(individualsAfter(c.format, out, old), 5);
        break;
    }
    if (std::string(c.flag) == "--no") {
        EXPECT_TRUE(r.err.ends_with("ged-export: nichts exportiert, die vorhandene Datei bleibt, "
                                    "wie sie ist („" +
                                    out + "“)\n"))
            << r.err;
    }
}

const char* const Question = "Quarnel: Existierende Datei überschreiben ?";
const char* const AppendWarning = "Quarnel: Bitte ändern Sie den Dateinamen ab, die Daten werden "
                                  "ansonsten an die Originaldatei angehängt !";
const char* const ReplaceWarning = "Quarnel: Bitte ändern Sie den Dateinamen ab, die Originaldatei "
                                   "wird ansonsten gnadenlos überschrieben !";
const char* const AppendRefused =
    "ged-export: --append gilt nur für Formate, an die angehängt wird";

INSTANTIATE_TEST_SUITE_P(
    GedExport, GedExportAnswers,
    testing::Values(AnswerCase{"txt", "--yes", 0, Holds::New, Question},
                    AnswerCase{"txt", "--no", 1, Holds::Old, AppendWarning},
                    AnswerCase{"txt", "--append", 0, Holds::OldThenNew, AppendWarning},
                    AnswerCase{"mdb", "--yes", 0, Holds::New, Question},
                    AnswerCase{"mdb", "--no", 1, Holds::Old, ReplaceWarning},
                    AnswerCase{"mdb", "--append", 2, Holds::Old, AppendRefused},
                    AnswerCase{"sqlite", "--yes", 0, Holds::New, Question},
                    AnswerCase{"sqlite", "--no", 1, Holds::Old, ReplaceWarning},
                    AnswerCase{"sqlite", "--append", 2, Holds::Old, AppendRefused},
                    AnswerCase{"xls", "--yes", 0, Holds::New, Question},
                    AnswerCase{"xls", "--no", 1, Holds::Old, ReplaceWarning},
                    AnswerCase{"xls", "--append", 2, Holds::Old, AppendRefused}),
    [](const auto& info) {
        return std::string(info.param.format) + "_" + std::string(info.param.flag).substr(2);
    });

// Every error about a file or folder names it at the end of its message, in
// German quotes: the output for what keeps it from being made, the GED file
// for what keeps it from being read, in every format.
struct PathCase {
    const char* name;
    int number;
    bool aboutInput; // else the output is named
};

class GedExportNamesThePath : public testing::TestWithParam<std::tuple<PathCase, const char*>> {};

TEST_P(GedExportNamesThePath, AtTheEndOfTheMessage) {
    const auto& [c, format] = GetParam();
    TempDir dir;
    std::string input = dir.file("familie.ged");
    writeFile(input, readFile(sample));
    std::string output = dir.file(std::string("familie.") + format);
    const std::string cause = c.name;
    if (cause == "MissingFolder") output = dir.file(std::string("fehlt/familie.") + format);
    if (cause == "NameTooLong") output = dir.file(std::string(300, 'n') + "." + format);
    if (cause == "OutputIsAFolder") std::filesystem::create_directory(output = dir.file("ordner"));
    if (cause == "OutputIsAFifo") ::mkfifo((output = dir.file("rohr")).c_str(), 0666);
    if (cause == "OutputIsTheGedFile") output = input;
    if (cause == "MissingGedFile") input = dir.file("fehlt.ged");
    if (cause == "GedFileIsAFolder") std::filesystem::create_directory(input = dir.file("ordner"));

    Result r = gedExport(dir, std::string("--format ") + format + " --output '" + output + "' '" +
                                  input + "'");

    EXPECT_EQ(r.status, 1);
    const std::string named = "„" + (c.aboutInput ? input : output) + "“)\n";
    const std::string number = "Fehler Nummer " + std::to_string(c.number) + " in Modul ";
    EXPECT_TRUE(r.err.starts_with("Fehler in Quarnel: " + number)) << r.err;
    EXPECT_TRUE(r.err.ends_with(named)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(GedExport, GedExportNamesThePath,
                         testing::Combine(testing::Values(PathCase{"MissingFolder", 76, false},
                                                          PathCase{"NameTooLong", 75, false},
                                                          PathCase{"OutputIsAFolder", 75, false},
                                                          PathCase{"OutputIsAFifo", 75, false},
                                                          PathCase{"OutputIsTheGedFile", 75, false},
                                                          PathCase{"MissingGedFile", 53, true},
                                                          PathCase{"GedFileIsAFolder", 75, true}),
                                          testing::Values("txt", "mdb", "sqlite", "xls")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

// Under a file-size limit (ulimit -f) every format ends as on a full disk:
// error 61 with its message, status 1, not killed by SIGXFSZ, and no file of
// the run's own left beside the output. The text and CSV files keep whole
// lines, the database every row before the limit (with and without memo
// columns: the blocks taken ahead for finishing count against the limit
// too), each counted in the message; the workbooks and SQLite keep none, as
// on a full disk.
TEST(GedExport, AFileSizeLimitIsAFullDisk) {
    TempDir dir;
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 6000; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna Maria /Schmidt" +
               std::to_string(i) + "/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Köln am Rhein\n"
               "1 NOTE Notiz " + std::to_string(i) + "\n1 SOUR Kirchenbuch\n";
    writeFile(dir.file("familie.ged"), ged);
    struct Case {
        const char* format;
        const char* module;
        bool keepsRows;
    };
    const Case cases[] = {{"txt", "Export_Text", true},      {"csv", "Export_Csv", true},
                          {"mdb", "Export_Access", true},    {"sqlite", "Export_SQLite", false},
                          {"xls", "Export_Excel", false},    {"xlsx", "Export_Xlsx", false}};
    for (const Case& c : cases)
        for (const char* fields : {"1,2,3,4,5,8", "1,2,9,10"}) {
            const std::string format = c.format;
            if (format == "xls" && std::string(fields).find('9') != std::string::npos) continue;
            SCOPED_TRACE(format + " " + fields);
            const std::string output = dir.file("aus." + format);
            // 200 blocks of 512 bytes in sh: 100 KiB, a fraction of every output.
            std::string command = "ulimit -f 200; exec " + std::string(GED_EXPORT) + " --format " +
                                  format + " --fields " + fields + " --output " + output + " " +
                                  dir.file("familie.ged") + " >" + dir.file("out") + " 2>" +
                                  dir.file("err") + " </dev/null";
            int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
            EXPECT_EQ(WEXITSTATUS(raw), 1);
            std::string err = readFile(dir.file("err"));
            EXPECT_NE(err.find("Fehler Nummer 61 in Modul " + std::string(c.module) +
                               " Datenträger voll"),
                      std::string::npos)
                << err;
            EXPECT_EQ(readFile(dir.file("out")), "");
            if (c.keepsRows) {
                int rows = -1;
                if (format == "mdb") {
                    rows = individualsAfter(format, output, "");
                } else {
                    std::string text = readFile(output);
                    EXPECT_TRUE(text.ends_with(format == "txt" ? "#\r\n" : "\r\n"));
                    rows = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
                }
                EXPECT_GT(rows, 100);
                EXPECT_NE(err.find("(die Ausgabedatei enthält " +
                                   quarnel::formatGrouped(static_cast<std::int64_t>(rows)) +
                                   " vollständige Datensätze: „" + output + "“)"),
                          std::string::npos)
                    << err;
            } else {
                EXPECT_FALSE(std::filesystem::exists(output));
                EXPECT_NE(err.find("(keine Ausgabedatei angelegt: „" + output + "“)"),
                          std::string::npos)
                    << err;
            }
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                std::string name = entry.path().filename().string();
                EXPECT_FALSE(name.starts_with(".quarnel-") || name.ends_with("-journal")) << name;
            }
            std::filesystem::remove(output);
        }
}

// SIGINT and SIGTERM by the phase of the run they come in. While the run
// waits for input that does not come (a FIFO whose writer sends nothing) the
// signal ends it within a second, as "Abbrechen" does, and the file it was to
// replace stays as it was.
TEST(GedExport, AStopSignalWhileWaitingForInputEndsTheRun) {
    std::signal(SIGPIPE, SIG_IGN);
    for (const char* format : {"txt", "mdb", "xls", "sqlite"})
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(format) + " " + strsignal(signal));
            TempDir dir;
            const std::string fifo = dir.file("strom.ged"),
                              output = dir.file(std::string("aus.") + format);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            writeFile(output, "old");
            pid_t child = startOnFifo(dir, format, output, fifo);
            ASSERT_GE(child, 0);
            // The writer stays, and sends nothing but the start of a header.
            int feed = ::open(fifo.c_str(), O_WRONLY);
            ASSERT_GE(feed, 0);
            (void)!::write(feed, "0 HEAD\n", 7);
            ::usleep(200 * 1000); // the run is waiting in its read now
            ::kill(child, signal);
            // Far more than the second the run may take; a run that ignores
            // the signal is ended here and fails the test.
            int status = 0;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            pid_t ended = 0;
            while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
                   std::chrono::steady_clock::now() < deadline)
                ::usleep(10 * 1000);
            if (ended == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << "the signal did not end the waiting run";
            }
            ::close(feed);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
            EXPECT_TRUE(readFile(dir.file("err")).ends_with(
                std::string("ged-export: durch ") +
                (signal == SIGINT ? "SIGINT (Strg+C)" : "SIGTERM") +
                " abgebrochen, wie mit „Abbrechen“\n"))
                << readFile(dir.file("err"));
            EXPECT_EQ(readFile(output), "old");
        }
}

// The exit status by what the run did and whether a stop signal came. A
// signal during the save (the run completed) leaves success as it is.
TEST(GedExport, TheExitStatusByOutcomeAndSignal) {
    using quarnel::RunOutcome;
    struct Case {
        RunOutcome outcome;
        int signal;
        int status;
    };
    for (const Case& c : {
             Case{RunOutcome::Completed, 0, 0},
             Case{RunOutcome::Completed, SIGTERM, 0},
             Case{RunOutcome::Completed, SIGINT, 0},
             Case{RunOutcome::Cancelled, SIGTERM, 143},
             Case{RunOutcome::Cancelled, SIGINT, 130},
             Case{RunOutcome::Cancelled, 0, 1},
             Case{RunOutcome::Fatal, 0, 1},
             Case{RunOutcome::NoIndividuals, 0, 1},
             Case{RunOutcome::NotRun, 0, 1},
         })
        EXPECT_EQ(quarnel::TerminalHost::exitStatus(c.outcome, c.signal), c.status)
            << static_cast<int>(c.outcome) << " " << c.signal;
}
