// Nothing lost where users export to: USB sticks (FAT, exFAT) as well as the
// home folder (ext4) and memory (tmpfs), runs that end before their first
// row, outputs that vanish or are wanted by two runs at once.

#include "HostileRun.h"
#include "TestFileSystem.h"
#include "runtime/NumberFormat.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace quarnel::test {
namespace {

using namespace std::string_literals;

std::vector<std::string> texts(const std::vector<ShownMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}

std::string errorLine(Format format, int number, const std::string& description) {
    return "Fehler Nummer " + std::to_string(number) + moduleOf(format) + description;
}

constexpr Format AllFormats[] = {Format::Text, Format::Access, Format::Excel, Format::Sqlite};

// What a message (`namesFile`) or the status line says after a run that
// was to replace the old file "old" at `output`: a file that is still the
// old one is called unchanged, never a file of 0 records; a new one is
// counted as its reader counts it.
void expectItSaysWhatTheOutputHolds(Format format, const std::string& output,
                                    const std::string& said, bool namesFile) {
    if (readFile(output) == "old") {
        // A message names the file at its end; the status line does not.
        EXPECT_TRUE(said.ends_with(namesFile ? " (die Ausgabedatei ist unverändert: „" + output + "“)"
                                             : " (die Ausgabedatei ist unverändert)"))
            << said;
        return;
    }
    std::string count = formatGrouped(static_cast<std::int64_t>(idsIn(format, output).size()));
    EXPECT_NE(said.find(namesFile ? "(die Ausgabedatei enthält " + count + " vollständige"
                                  : "Ausgabedatei : " + count + " Datensätze exportiert"),
              std::string::npos)
        << said;
}

// ---- file systems × formats ------------------------------------------------------

using OnFileSystem = std::tuple<FileSystemKind, Format>;

class OnEveryFileSystem : public testing::TestWithParam<OnFileSystem> {
protected:
    void SetUp() override {
        fs_ = std::make_unique<TestFileSystem>(std::get<0>(GetParam()), size());
        if (!fs_->mounted()) GTEST_SKIP() << fs_->whyNot();
    }
    virtual std::size_t size() const { return 32u << 20; }
    Format format() const { return std::get<1>(GetParam()); }
    TestFileSystem& fs() { return *fs_; }

private:
    std::unique_ptr<TestFileSystem> fs_;
};

// O.GED is o.ged on a stick, though its inode number differs: the GED file
// is refused as output in every spelling and on every file system, and stays
// as it was.
TEST_P(OnEveryFileSystem, TheGedFileInAnotherCaseIsRefusedAsOutput) {
    const std::string ged = fs().file("o.ged");
    writeFile(ged, individuals(3));
    for (const char* name : {"O.GED", "o.GED", "O.ged"}) {
        FaultHost host;
        host.answers = {mb::AnswerYes, mb::AnswerNo};
        auto target = makeTarget(format(), host, fs().file(name));
        EXPECT_EQ(runExport(host, {ged, fs().file(name)}, *target), RunOutcome::Refused) << name;
        EXPECT_EQ(texts(host.messages),
                  std::vector<std::string>{errorLine(
                      format(), err::PathFileAccess,
                      "Fehler beim Zugriff auf Pfad/Datei (die Ausgabedatei ist die GED-Datei: „" +
                          fs().file(name) + "“)")})
            << name;
        EXPECT_EQ(readFile(ged), individuals(3)) << name;
    }
    EXPECT_EQ(namesIn(fs().path()), std::vector<std::string>{"o.ged"});
}

// A stick that fills up: error 61 and its message, the rows before it kept
// whole (the text file cut back to its last whole line, from the offset the
// writer knows it wrote, whatever part of a refused write the device kept;
// the database with the catalogue over its rows, in blocks it took ahead),
// and no file of the run's own left to fill the stick. The workbook is saved
// as a whole, and SQLite drops the transaction of a run on a full disk:
// those keep no rows, on any file system.
class OnAFullStick : public OnEveryFileSystem {
protected:
    // FAT16 (fusefat takes no FAT12) with small clusters needs 4 MiB.
    std::size_t size() const override { return 4u << 20; }
    bool keepsRows() const { return format() == Format::Text || format() == Format::Access; }

    // Exports 100,000 individuals to `output` on the stick until it is full;
    // returns the run's last message, the full disk's.
    std::string fill(const std::string& output, std::deque<int> answers = {}) {
        TempDir dir;
        const std::string ged = dir.file("viele.ged");
        writeFile(ged, individuals(100000));
        FaultHost host;
        host.answers = std::move(answers);
        auto target = makeTarget(format(), host, output);
        EXPECT_EQ(runExport(host, {ged, output}, *target), RunOutcome::Fatal);
        target.reset();
        if (host.messages.empty()) {
            ADD_FAILURE() << "the run said nothing";
            return {};
        }
        std::string said = host.messages.back().text;
        EXPECT_TRUE(said.starts_with(errorLine(format(), err::DiskFull, "Datenträger voll"))) << said;
        return said;
    }
};

TEST_P(OnAFullStick, TheRowsBeforeItStayWholeAndNoFileOfOursIsLeft) {
    const std::string output = fs().file("viele."s + extensionOf(format()));
    const std::string said = fill(output);
    std::vector<std::string> names = namesIn(fs().path());
    EXPECT_EQ(names.empty(), !keepsRows()) << said;
    if (names.empty()) {
        EXPECT_TRUE(said.ends_with(" (keine Ausgabedatei angelegt: „" + output + "“)")) << said;
        return;
    }
    EXPECT_EQ(names, std::vector<std::string>{"viele."s + extensionOf(format())});
    std::vector<std::string> ids = idsIn(format(), output);
    EXPECT_EQ(ids, idsUpTo(static_cast<int>(ids.size())));
    EXPECT_GT(ids.size(), 1000u);
    EXPECT_NE(said.find("(die Ausgabedatei enthält " +
                        formatGrouped(static_cast<std::int64_t>(ids.size())) + " vollständige"),
              std::string::npos)
        << said;
    if (format() == Format::Text) {
        EXPECT_TRUE(readFile(output).ends_with("#\r\n"));
    }
}

// After "Ja" to replacing an old file, the stick fills: error 61, the old
// file in place where the format keeps no rows (the workbook, SQLite) and
// the message says so, else the new file with the rows before the full disk,
// counted; no file of the run's own beside it.
TEST_P(OnAFullStick, AnOldFileStaysOrIsReplacedByTheRowsBeforeIt) {
    const std::string name = "viele."s + extensionOf(format());
    const std::string output = fs().file(name);
    writeFile(output, "old");
    const std::string said = fill(output, {mb::AnswerYes, mb::AnswerNo});
    EXPECT_EQ(readFile(output) == "old", !keepsRows()) << said;
    expectItSaysWhatTheOutputHolds(format(), output, said, true);
    EXPECT_EQ(namesIn(fs().path()), std::vector<std::string>{name});
}

// Files of ours that a killed run left (FAT and exFAT have no unnamed
// files) are removed by the next run in the folder; one that a live run
// holds, and files that only look alike, stay.
TEST_P(OnEveryFileSystem, TheLeftoversOfAKilledRunAreRemovedByTheNext) {
    TempDir dir;
    const std::string ged = dir.file("familie.ged");
    writeFile(ged, individuals(5));
    // A database run killed in the middle of its rows.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FaultHost host;
        host.onProgress = [](int n) {
            if (n == 3) ::raise(SIGKILL);
        };
        AccessTarget target(fs().file("tot.mdb"));
        runExport(host, {ged, fs().file("tot.mdb")}, target);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    writeFile(fs().file(".quarnel-abc123"), std::string(100000, 'x'));
    writeFile(fs().file(".quarnel-abc123-journal"), "j");
    writeFile(fs().file(".quarnel-live01"), "in Arbeit");
    writeFile(fs().file(".quarnel-live01-journal"), "j");
    writeFile(fs().file(".quarnel-notizen.txt"), "nicht von uns");
    int live = ::open(fs().file(".quarnel-live01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    FaultHost host;
    const std::string output = fs().file("aus."s + extensionOf(format()));
    auto target = makeTarget(format(), host, output);
    EXPECT_EQ(runExport(host, {ged, output}, *target), RunOutcome::Completed);
    target.reset();
    ::close(live);
    EXPECT_EQ(namesIn(fs().path()),
              (std::vector<std::string>{".quarnel-live01", ".quarnel-live01-journal",
                                        ".quarnel-notizen.txt", "aus."s + extensionOf(format())}));
}

// "ext4_txt", "fat_mdb", …
std::string fileSystemAndFormat(const testing::TestParamInfo<OnFileSystem>& info) {
    return std::string(nameOf(std::get<0>(info.param))) + "_" + extensionOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Hostile, OnEveryFileSystem,
                         testing::Combine(testing::ValuesIn(AllFileSystems),
                                          testing::ValuesIn(AllFormats)),
                         fileSystemAndFormat);
INSTANTIATE_TEST_SUITE_P(Hostile, OnAFullStick,
                         testing::Combine(testing::ValuesIn(AllFileSystems),
                                          testing::ValuesIn(AllFormats)),
                         fileSystemAndFormat);

// ---- runs that end before their first row -----------------------------------------

// After Yes to the overwrite question, a run that keeps no row of an
// individual leaves the old file as it was, and no other file beside it.
struct EarlyEnd {
    const char* name;
    std::function<void(const std::string& ged, FaultHost& host)> arrange;
    RunOutcome outcome;
};

const EarlyEnd earlyEnds[] = {
    {"MissingInput", [](const std::string&, FaultHost&) {}, RunOutcome::Fatal},
    {"NoIndividuals",
     [](const std::string& ged, FaultHost&) {
         writeFile(ged, "0 HEAD\n1 CHAR UTF-8\n0 @F1@ FAM\n0 TRLR\n");
     },
     RunOutcome::NoIndividuals},
    // Error 7 on the first line of an individual: a line past the 64 MiB a
    // line may take.
    {"FirstLineTooLong",
     [](const std::string& ged, FaultHost&) {
         writeFile(ged, "0 HEAD\n0 @I1@ INDI\n1 NAME " + std::string((64u << 20) + 16, 'x') +
                            "\n" + individuals(2).substr(6));
     },
     RunOutcome::Fatal},
    // SIGTERM before the first record, as ged-export asks the run to stop.
    {"StoppedBeforeTheFirstRow",
     [](const std::string& ged, FaultHost& host) {
         writeFile(ged, individuals(3));
         host.stop = true;
     },
     RunOutcome::Cancelled},
};

class EndsBeforeItsFirstRow : public testing::TestWithParam<std::tuple<EarlyEnd, Format>> {};

TEST_P(EndsBeforeItsFirstRow, LeavesTheOldFileAsItWas) {
    const auto& [c, format] = GetParam();
    TempDir dir;
    const std::string ged = dir.file("familie.ged");
    const std::string output = dir.file("alt."s + extensionOf(format));
    writeFile(output, "old");
    FaultHost host;
    host.answers = {mb::AnswerYes, mb::AnswerNo};
    c.arrange(ged, host);
    const auto before = namesIn(dir.path());
    auto target = makeTarget(format, host, output);
    EXPECT_EQ(runExport(host, {ged, output}, *target), c.outcome);
    target.reset();
    EXPECT_EQ(readFile(output), "old");
    EXPECT_EQ(namesIn(dir.path()), before);
    // A message or status that counts rows says that the file is unchanged.
    std::vector<std::string> shown = texts(host.messages);
    shown.insert(shown.end(), host.statuses.begin(), host.statuses.end());
    for (const std::string& text : shown)
        if (text.find("Datensätze") != std::string::npos)
            EXPECT_TRUE(text.ends_with(" (die Ausgabedatei ist unverändert)")) << text;
}

INSTANTIATE_TEST_SUITE_P(Hostile, EndsBeforeItsFirstRow,
                         testing::Combine(testing::ValuesIn(earlyEnds),
                                          testing::ValuesIn(AllFormats)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    extensionOf(std::get<1>(info.param));
                         });

// ---- the output vanishes during the run ----------------------------------------------

// The output, or its folder, removed while the run writes (rm -rf): every
// write succeeds, yet the rows are in no file. The run ends with an error that
// says so, never with the completion text.
struct Vanishing {
    const char* name;
    Format format;
    bool folder; // the whole folder, else the output file
    int number;
    const char* description; // {out} stands for the output's path
};

const Vanishing vanishings[] = {
    {"FileRemoved", Format::Text, false, err::FileNotFound,
     "Datei nicht gefunden (die Ausgabedatei „{out}“ wurde während des Exports entfernt)"},
    {"FolderRemoved", Format::Text, true, err::FileNotFound,
     "Datei nicht gefunden (die Ausgabedatei „{out}“ wurde während des Exports entfernt)"},
    {"FolderRemoved", Format::Sqlite, true, err::FileNotFound,
     "Datei nicht gefunden (die Ausgabedatei „{out}“ wurde während des Exports entfernt)"},
    {"FolderRemoved", Format::Access, true, err::FileNotFound,
     "Datei nicht gefunden (die Ausgabedatei „{out}“ wurde während des Exports entfernt)"},
    // The workbook is made only at the save, in a folder that is not there.
    {"FolderRemoved", Format::Excel, true, err::PathNotFound, "Pfad nicht gefunden („{out}“)"},
};

class OutputVanishes : public testing::TestWithParam<Vanishing> {};

TEST_P(OutputVanishes, EndsWithAnErrorThatSaysSo) {
    const Vanishing& c = GetParam();
    TempDir dir;
    const std::string folder = dir.file("aus");
    std::filesystem::create_directory(folder);
    const std::string ged = dir.file("familie.ged");
    const std::string output = folder + "/familie." + extensionOf(c.format);
    writeFile(ged, individuals(20));
    FaultHost host;
    host.onProgress = [&](int n) {
        if (n == 3) std::filesystem::remove_all(c.folder ? folder : output);
    };
    auto target = makeTarget(c.format, host, output);
    EXPECT_EQ(runExport(host, {ged, output}, *target), RunOutcome::Fatal);
    std::string description = c.description;
    if (auto at = description.find("{out}"); at != std::string::npos)
        description.replace(at, 5, output);
    EXPECT_EQ(texts(host.messages),
              std::vector<std::string>{errorLine(c.format, c.number, description)});
    EXPECT_TRUE(host.statuses.empty()) << host.lastStatus();
    EXPECT_TRUE(host.ended);
}

INSTANTIATE_TEST_SUITE_P(Hostile, OutputVanishes, testing::ValuesIn(vanishings),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" +
                                    extensionOf(info.param.format);
                         });

// ---- two runs, one output that is not there yet -------------------------------------

// A second run on the name of an output that the first is still making gets
// the message that the file is still open and changes nothing; the first
// run's file is the one that stays. The second run's name differs in case
// where the file system takes both for one (FAT, exFAT).
class SecondRunOnANewOutput : public OnEveryFileSystem {};

TEST_P(SecondRunOnANewOutput, IsHeldOffAsForAnExistingFile) {
    const std::string first = fs().file("eins.ged"), second = fs().file("zwei.ged");
    writeFile(first, individuals(6));
    writeFile(second, individuals(2));
    const FileSystemKind kind = std::get<0>(GetParam());
    const bool foldsCase = kind == FileSystemKind::Fat || kind == FileSystemKind::Exfat;
    const std::string output = fs().file("aus."s + extensionOf(format()));
    const std::string secondName =
        foldsCase ? fs().file("AUS."s + extensionOf(format())) : output;

    FaultHost host, other;
    other.answers = {mb::AnswerCancel};
    RunOutcome secondOutcome = RunOutcome::NotRun;
    std::vector<std::string> namesBefore, namesAfter;
    host.onProgress = [&](int n) {
        if (n != 3) return;
        namesBefore = namesIn(fs().path());
        auto target = makeTarget(format(), other, secondName);
        secondOutcome = runExport(other, {second, secondName}, *target);
        target.reset();
        namesAfter = namesIn(fs().path());
    };
    auto target = makeTarget(format(), host, output);
    EXPECT_EQ(runExport(host, {first, output}, *target), RunOutcome::Completed);
    target.reset();
    EXPECT_EQ(secondOutcome, RunOutcome::Cancelled);
    EXPECT_EQ(texts(other.messages),
              std::vector<std::string>{"Die Exportdatei ist noch geöffnet. Bitte schließen Sie "
                                       "die Datei und klicken Sie dann auf OK ! („" +
                                       secondName + "“)"});
    EXPECT_EQ(idsIn(format(), output), idsUpTo(6));
    // The second run left no file of its own.
    EXPECT_EQ(namesAfter, namesBefore);
}

INSTANTIATE_TEST_SUITE_P(Hostile, SecondRunOnANewOutput,
                         testing::Combine(testing::ValuesIn(AllFileSystems),
                                          testing::ValuesIn(AllFormats)),
                         fileSystemAndFormat);

// ---- what the messages say after a failed replacement --------------------------------

// After Yes, a run that fails (a full disk; the folder turned read-only and
// "Abbrechen") says what the output holds: a file that is still the old one
// is called unchanged, never a file of 0 records; a new one is counted as its
// reader counts it.
struct FailedReplacement {
    const char* name;
    Format format;
    bool fullDisk; // else the folder turns read-only at record 3, and "Abbrechen"
};

class AfterAFailedReplacement : public testing::TestWithParam<FailedReplacement> {};

TEST_P(AfterAFailedReplacement, TheMessageSaysWhatTheOutputHolds) {
    const FailedReplacement& c = GetParam();
    SmallFileSystem disk(128 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "kein tmpfs einhängbar (errno " << disk.error() << ")";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755); // readable by the ordinary user of the run
    const std::string ged = dir.file("viele.ged");
    writeFile(ged, individuals(c.fullDisk ? 10000 : 20));
    const std::string output = disk.file("alt."s + extensionOf(c.format));
    writeFile(output, "old");
    FaultHost host;
    host.answers = {mb::AnswerYes, mb::AnswerCancel};
    host.onProgress = [&](int n) {
        if (!c.fullDisk && n == 3) asOwner([&] { ::chmod(disk.path().c_str(), 0555); });
    };
    RunOutcome outcome;
    {
        AsOrdinaryUser user;
        auto target = makeTarget(c.format, host, output);
        outcome = runExport(host, {ged, output}, *target);
    }
    asOwner([&] { ::chmod(disk.path().c_str(), 0777); });
    EXPECT_EQ(outcome, c.fullDisk ? RunOutcome::Fatal : RunOutcome::Cancelled)
        << (host.messages.empty() ? "" : host.messages.back().text);
    const std::string said = c.fullDisk ? host.messages.back().text : host.lastStatus();
    expectItSaysWhatTheOutputHolds(c.format, output, said, c.fullDisk);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, AfterAFailedReplacement,
    testing::Values(FailedReplacement{"FullDisk", Format::Text, true},
                    FailedReplacement{"FullDisk", Format::Access, true},
                    FailedReplacement{"FullDisk", Format::Excel, true},
                    FailedReplacement{"FullDisk", Format::Sqlite, true},
                    FailedReplacement{"FolderReadOnly", Format::Text, false},
                    FailedReplacement{"FolderReadOnly", Format::Access, false},
                    FailedReplacement{"FolderReadOnly", Format::Excel, false},
                    FailedReplacement{"FolderReadOnly", Format::Sqlite, false}),
    [](const auto& info) {
        return std::string(info.param.name) + "_" + extensionOf(info.param.format);
    });

} // namespace
} // namespace quarnel::test
