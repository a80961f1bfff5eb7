// Export runs whose surroundings fail while they go on: the output folder
// turns read-only, the disk fills up, the GED file is cut short or removed,
// the settings store cannot be written. Each case pins down the message the
// user sees, which records reach the output, and that a file the user chose
// to keep stays as it was.

#include "FailingSink.h"
#include "HostileRun.h"
#include "TestFileSystem.h"
#include "ged/ParallelScan.h"
#include "runtime/NumberFormat.h"
#include "settings/RegistrySettings.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string StillOpen = "Die Exportdatei ist noch geöffnet. Bitte schließen Sie die Datei "
                              "und klicken Sie dann auf OK !";

std::string completion(std::size_t count) {
    return "Ausgabedatei : " + formatGrouped(static_cast<std::int64_t>(count)) +
           " Datensätze exportiert";
}

std::vector<std::string> texts(const std::vector<ShownMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}

// The message of a missing right to the output: error 70, naming the file.
const std::string Denied = "{denied}";

std::string deniedText(Format format, const std::string& path) {
    return "Fehler Nummer 70" + moduleOf(format) + "Zugriff verweigert (keine Berechtigung für „" +
           path + "“)";
}

constexpr auto nameOf = [](const auto& info) { return std::string(info.param.name); };

// ---- the output folder turns read-only during the run ---------------------------

struct FolderCase {
    const char* name;
    Format format;
    int atRecord; // the folder turns read-only at the progress text of this record
    int answer;   // to the error-70 message; OK repairs the folder first
    RunOutcome outcome;
    std::vector<std::string> messages;
    int recordsKept; // of 20
    std::vector<std::string> filesLeft;
};

class FolderTurnsReadOnly : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderTurnsReadOnly, MidRun) {
    const FolderCase& c = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::string folder = dir.file("aus");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    writeFile(dir.file("familie.ged"), individuals(20));
    ExportPaths paths{dir.file("familie.ged"), folder + "/familie." + extensionOf(c.format)};

    FaultHost host;
    host.onProgress = [&](int n) {
        if (n == c.atRecord) asOwner([&] { ::chmod(folder.c_str(), 0555); });
    };
    host.onMessage = [&](const ShownMessage&) {
        if (c.answer == mb::AnswerOK) asOwner([&] { ::chmod(folder.c_str(), 0777); });
    };
    host.answers = {c.answer};
    RunOutcome outcome;
    {
        AsOrdinaryUser user;
        auto target = makeTarget(c.format, host, paths.ExportFilePath);
        outcome = runExport(host, paths, *target);
    }
    asOwner([&] { ::chmod(folder.c_str(), 0777); });

    EXPECT_EQ(outcome, c.outcome);
    std::vector<std::string> expected = c.messages;
    for (auto& text : expected)
        if (text == Denied) text = deniedText(c.format, paths.ExportFilePath);
    EXPECT_EQ(texts(host.messages), expected);
    EXPECT_EQ(host.statuses.size(), 1u) << "one completion text";
    EXPECT_EQ(host.lastStatus(), completion(static_cast<std::size_t>(c.recordsKept)));
    EXPECT_EQ(namesIn(folder), c.filesLeft);
    if (!c.filesLeft.empty()) {
        EXPECT_EQ(idsIn(c.format, paths.ExportFilePath), idsUpTo(c.recordsKept));
    }
}

// The text file is open before the folder changes, and an open file takes
// its lines whatever the folder allows. The database and the workbook write
// to a file of their own that is put in the output's place at the end; where
// the folder refuses that, error 70 offers to try again, and "Abbrechen"
// leaves the folder as it was.
INSTANTIATE_TEST_SUITE_P(Hostile, FolderTurnsReadOnly,
                         testing::Values(FolderCase{"TextKeepsWriting",
                                                    Format::Text,
                                                    2,
                                                    mb::AnswerOK,
                                                    RunOutcome::Completed,
                                                    {},
                                                    20,
                                                    {"familie.txt"}},
                                         FolderCase{"DatabaseOkAfterRepair",
                                                    Format::Access,
                                                    1,
                                                    mb::AnswerOK,
                                                    RunOutcome::Completed,
                                                    {Denied},
                                                    20,
                                                    {"familie.mdb"}},
                                         FolderCase{"DatabaseAbbrechen",
                                                    Format::Access,
                                                    2,
                                                    mb::AnswerCancel,
                                                    RunOutcome::Cancelled,
                                                    {Denied},
                                                    0,
                                                    {}},
                                         FolderCase{"WorkbookOkAfterRepair",
                                                    Format::Excel,
                                                    2,
                                                    mb::AnswerOK,
                                                    RunOutcome::Completed,
                                                    {Denied, "Excel-Datei jetzt öffnen ?"},
                                                    20,
                                                    {"familie.xls"}},
                                         FolderCase{"WorkbookAbbrechen",
                                                    Format::Excel,
                                                    2,
                                                    mb::AnswerCancel,
                                                    RunOutcome::Cancelled,
                                                    {Denied},
                                                    0,
                                                    {}}),
                         nameOf);

// ---- the disk fills up -----------------------------------------------------------

constexpr int manyIndividuals = 10000; // each output is far above the disk's size
constexpr std::size_t smallDisk = 128 * 1024;

struct DiskCase {
    const char* name;
    Format format;
    bool existingKept; // an output file exists and the user answers No
    RunOutcome outcome;
};

class DiskFills : public testing::TestWithParam<DiskCase> {};

TEST_P(DiskFills, OnASmallFileSystem) {
    const DiskCase& c = GetParam();
    SmallFileSystem disk(smallDisk);
    if (!disk.mounted()) GTEST_SKIP() << "kein tmpfs einhängbar (errno " << disk.error() << ")";
    TempDir dir;
    writeFile(dir.file("viele.ged"), individuals(manyIndividuals));
    ExportPaths paths{dir.file("viele.ged"), disk.file("viele."s + extensionOf(c.format))};
    const std::string old = "alter Inhalt, nicht von Quarnel\r\n";
    if (c.existingKept) writeFile(paths.ExportFilePath, old);

    FaultHost host;
    // "Nein" and the warning's OK: the text export appends, the database and
    // the workbook keep the file only with "Abbrechen".
    if (c.existingKept)
        host.answers = {mb::AnswerNo, c.format == Format::Text ? mb::AnswerOK : mb::AnswerCancel};
    auto target = makeTarget(c.format, host, paths.ExportFilePath);
    RunOutcome outcome = runExport(host, paths, *target);
    target.reset();

    EXPECT_EQ(outcome, c.outcome);
    if (c.outcome == RunOutcome::NotRun) {
        // "Abbrechen" touches nothing.
        EXPECT_EQ(readFile(paths.ExportFilePath), old);
        EXPECT_EQ(namesIn(disk.path()),
                  std::vector<std::string>{fs::path(paths.ExportFilePath).filename()});
        return;
    }
    ASSERT_FALSE(host.messages.empty());
    EXPECT_TRUE(host.messages.back().text.starts_with("Fehler Nummer 61" + moduleOf(c.format) +
                                                      "Datenträger voll"))
        << host.messages.back().text;
    EXPECT_TRUE(host.ended);
    switch (c.format) {
    case Format::Text: {
        // The lines before the full disk stay, the old content before them.
        std::string bytes = readFile(paths.ExportFilePath);
        std::string kept = c.existingKept ? old : "";
        ASSERT_EQ(bytes.substr(0, kept.size()), kept);
        std::vector<std::string> ids = idsInText(bytes.substr(kept.size()));
        EXPECT_GT(ids.size(), 0u);
        EXPECT_LT(ids.size(), static_cast<std::size_t>(manyIndividuals));
        EXPECT_EQ(ids, idsUpTo(static_cast<int>(ids.size())));
        // No torn line at the end, and the message counts the lines it holds.
        EXPECT_TRUE(bytes.ends_with("#\r\n"));
        EXPECT_NE(host.messages.back().text.find(
                      "(die Ausgabedatei enthält " +
                      formatGrouped(static_cast<std::int64_t>(ids.size())) + " vollständige"),
                  std::string::npos)
            << host.messages.back().text;
        break;
    }
    case Format::Access: {
        // The rows before the full disk stay, in a complete file.
        std::vector<std::string> ids = idsIn(c.format, paths.ExportFilePath);
        EXPECT_GT(ids.size(), 0u);
        EXPECT_LT(ids.size(), static_cast<std::size_t>(manyIndividuals));
        EXPECT_EQ(ids, idsUpTo(static_cast<int>(ids.size())));
        EXPECT_EQ(namesIn(disk.path()),
                  std::vector<std::string>{fs::path(paths.ExportFilePath).filename()});
        break;
    }
    case Format::Excel:
        // The save fails as a whole and leaves nothing behind.
        EXPECT_EQ(namesIn(disk.path()), std::vector<std::string>{});
        break;
    case Format::Sqlite: // not among these cases
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, DiskFills,
    testing::Values(DiskCase{"Text", Format::Text, false, RunOutcome::Fatal},
                    DiskCase{"TextAppendedToAKeptFile", Format::Text, true, RunOutcome::Fatal},
                    DiskCase{"Database", Format::Access, false, RunOutcome::Fatal},
                    DiskCase{"DatabaseKeptFile", Format::Access, true, RunOutcome::NotRun},
                    DiskCase{"Workbook", Format::Excel, false, RunOutcome::Fatal},
                    DiskCase{"WorkbookKeptFile", Format::Excel, true, RunOutcome::NotRun}),
    nameOf);

// The Access export of `paths` with the boxes `boxes` onto a disk that fills:
// the run ends with 61, and the rows it says it kept are the rows the file
// holds. Returns their IndexNr, as mdbtools reads them.
std::vector<std::string> databaseOnAFullDisk(const ExportPaths& paths, const std::vector<int>& boxes) {
    FaultHost host;
    host.fields = FieldSelection();
    for (int box : boxes)
        host.fields.set(box);
    AccessTarget target(paths.ExportFilePath);
    EXPECT_EQ(runExport(host, paths, target), RunOutcome::Fatal);
    EXPECT_TRUE(!host.messages.empty() &&
                host.messages.back().text.starts_with(
                    "Fehler Nummer 61 in Modul Export_Access Datenträger voll"));
    std::vector<std::string> ids = idsIn(Format::Access, paths.ExportFilePath);
    EXPECT_EQ(static_cast<std::int64_t>(ids.size()), target.recordsKept());
    return ids;
}

// Notes long enough for long-value pages of every form: when the disk fills,
// the database still ends with its catalogue, and every row before the full
// disk reads back whole with mdb-reader and mdbtools.
TEST(Hostile, TheDatabaseKeepsWholeRowsWithLongNotesWhenTheDiskFills) {
    SmallFileSystem disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "kein tmpfs einhängbar (errno " << disk.error() << ")";
    TempDir dir;
    auto noteOf = [](int i) { return std::string(static_cast<std::size_t>(i * 997 % 9000), 'n'); };
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 2000; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Schmidt/\n1 NOTE " + noteOf(i) +
               "\n";
    writeFile(dir.file("notizen.ged"), ged + "0 TRLR\n");
    ExportPaths paths{dir.file("notizen.ged"), disk.file("notizen.mdb")};
    std::vector<std::string> ids = databaseOnAFullDisk(paths, {1, 2, 9});
    ASSERT_GT(ids.size(), 10u);
    ASSERT_LT(ids.size(), 2000u);
    std::string expected = "[";
    for (std::size_t i = 1; i <= ids.size(); ++i)
        expected += (i > 1 ? ",[" : "[") + std::to_string(i) + ",\"I" + std::to_string(i) +
                    "\",\"Schmidt\",\"Anna\",null,null,null,null,null,null,null,null,null,\"" +
                    noteOf(static_cast<int>(i)) + "\",null]";
    writeFile(dir.file("erwartet.json"), expected + "]");
    CommandResult read = runCommand("/usr/bin/node '" + std::string(QUARNEL_SOURCE_DIR) +
                                    "/tests/jet/reader/compare.mjs' '" + paths.ExportFilePath +
                                    "' Genealogie '" + dir.file("erwartet.json") + "'");
    EXPECT_EQ(read.status, 0) << read.output;
}

// A disk that fills while the database is larger than one inline usage map
// covers (2 MB): the blocks taken ahead count every page finishing needs, so
// every row written before the full disk stays, whatever boxes are exported,
// on the home folder's file system as on a USB stick's.
class DatabaseDiskFills
    : public testing::TestWithParam<std::tuple<FileSystemKind, std::vector<int>>> {};

TEST_P(DatabaseDiskFills, KeepsEveryRowBeforeIt) {
    const auto& [kind, boxes] = GetParam();
    const bool memos = std::find_if(boxes.begin(), boxes.end(),
                                    [](int box) { return box == 9 || box == 10; }) != boxes.end();
    if (kind == FileSystemKind::Fat && memos)
        GTEST_SKIP() << "fusefat verweigert Schreibzugriffe in eine Datei, die an vielen Stellen "
                        "beschrieben wurde, oder verliert sie (die Seiten der Anmerkungen)";
    // Room for more than 2 MB of database on exFAT too.
    TestFileSystem disk(kind, 6 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    TempDir dir;
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    constexpr int people = 90000;
    for (int i = 1; i <= people; ++i) {
        const std::string id = std::to_string(i);
        ged += "0 @I" + id + "@ INDI\n1 NAME Anna " + id + " /Schmidt/\n1 SEX F\n1 BIRT\n"
               "2 DATE 1 JAN 1900\n2 PLAC Görlitz\n1 OCCU Weberin\n1 FAMS @F" + id + "@\n";
        const auto length = static_cast<std::size_t>(i);
        if (i % 20 == 0) ged += "1 NOTE " + std::string(length % 5000, 'n') + "\n";
        if (i % 30 == 0) ged += "1 SOUR Kirchenbuch " + std::string(length % 4100, 'q') + "\n";
    }
    writeFile(dir.file("viele.ged"), ged + "0 TRLR\n");
    ExportPaths paths{dir.file("viele.ged"), disk.file("viele.mdb")};
    std::vector<std::string> ids = databaseOnAFullDisk(paths, boxes);
    ASSERT_GT(ids.size(), 1000u);
    ASSERT_LT(ids.size(), static_cast<std::size_t>(people));
    EXPECT_EQ(ids, idsUpTo(static_cast<int>(ids.size())));
    EXPECT_GT(std::filesystem::file_size(paths.ExportFilePath), 2u * 1024 * 1024);
    CommandResult count = runCommand(
        "cd '" + std::string(QUARNEL_SOURCE_DIR) + "/tests/jet/reader' && /usr/bin/node -e "
        "\"const R = require('mdb-reader').default; const fs = require('fs'); "
        "process.stdout.write(String(new R(fs.readFileSync(process.argv[1]))"
        ".getTable('Genealogie').rowCount))\" '" + paths.ExportFilePath + "'");
    EXPECT_EQ(count.output, std::to_string(ids.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, DatabaseDiskFills,
    testing::Combine(testing::ValuesIn(AllFileSystems),
                     testing::Values(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3, 6, 7, 8},
                                     std::vector<int>{1, 2, 9}, std::vector<int>{1, 2, 10},
                                     std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
    [](const auto& info) {
        std::string name = testing::PrintToString(std::get<0>(info.param)) + "_Boxes";
        for (int box : std::get<1>(info.param))
            name += "_" + std::to_string(box);
        return name;
    });

TEST(Hostile, DeviceFullAfterNBytesKeepsTheCompleteLinesBeforeIt) {
    TempDir dir;
    writeFile(dir.file("viele.ged"), individuals(2000));
    ExportPaths paths{dir.file("viele.ged"), dir.file("viele.txt")};
    FaultHost host;
    FailingSink roomy(SIZE_MAX, err::DiskFull);
    {
        TextTarget target(roomy);
        ASSERT_EQ(runExport(host, paths, target), RunOutcome::Completed);
    }
    FailingSink sink(70000, err::DiskFull);
    TextTarget target(sink);
    EXPECT_EQ(runExport(host, paths, target), RunOutcome::Fatal);

    // Cut back to the last line end before the full device.
    EXPECT_EQ(sink.bytes, roomy.bytes.substr(0, roomy.bytes.rfind("\r\n", 70000 - 2) + 2));
    std::vector<std::string> ids = idsInText(sink.bytes);
    EXPECT_EQ(host.messages.back().text,
              "Fehler Nummer 61 in Modul Export_Text Datenträger voll (die Ausgabedatei enthält " +
                  formatGrouped(static_cast<std::int64_t>(ids.size())) +
                  " vollständige Datensätze: „" + paths.ExportFilePath + "“)");
    EXPECT_EQ(ids, idsUpTo(static_cast<int>(ids.size())));
    EXPECT_EQ(target.recordsKept(), static_cast<std::int64_t>(ids.size()));
}

// ---- the GED file changes while it is read -------------------------------------------

enum class InputChange { Removed, CutInHalf, Emptied };

struct InputCase {
    const char* name;
    Format format;
    InputChange change;
};

class InputChangesWhileRead : public testing::TestWithParam<InputCase> {};

// A file well beyond what the reader and the parallel scan read ahead (a
// ring of blocks that grows with the number of cores), so that most of it
// is still unread when it changes at the second record.
const int inputIndividuals = static_cast<int>(std::max<std::size_t>(
    40000, 4 * (2 * coreCount() + 2) * defaultBlockSize / individuals(1).size()));

std::size_t count(std::string_view s, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST_P(InputChangesWhileRead, AtTheSecondRecord) {
    const InputCase& c = GetParam();
    TempDir dir;
    std::string ged = individuals(inputIndividuals);
    writeFile(dir.file("viele.ged"), ged);
    ExportPaths paths{dir.file("viele.ged"), dir.file("viele."s + extensionOf(c.format))};
    FaultHost host;
    host.onProgress = [&](int n) {
        if (n != 2) return;
        if (c.change == InputChange::Removed)
            ::unlink(paths.GEDFilePath.c_str());
        else
            ::truncate(paths.GEDFilePath.c_str(),
                       c.change == InputChange::Emptied ? 0 : static_cast<off_t>(ged.size() / 2));
    };
    auto target = makeTarget(c.format, host, paths.ExportFilePath);
    RunOutcome outcome = runExport(host, paths, *target);
    target.reset();

    // Rows reach a workbook only with its save, which an error skips.
    const bool workbookLost = c.format == Format::Excel && c.change != InputChange::Removed;
    EXPECT_EQ(fs::exists(paths.ExportFilePath), !workbookLost);
    std::vector<std::string> ids =
        workbookLost ? std::vector<std::string>{} : idsIn(c.format, paths.ExportFilePath);
    EXPECT_EQ(ids, idsUpTo(static_cast<int>(ids.size())));
    if (c.change == InputChange::Removed) {
        // A removed file is read to its end through the open handle. Only
        // the workbook asks whether to open it.
        EXPECT_EQ(outcome, RunOutcome::Completed);
        EXPECT_EQ(host.messages.size(), c.format == Format::Excel ? 1u : 0u);
        EXPECT_EQ(host.lastStatus(), completion(ids.size()));
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(inputIndividuals));
        return;
    }
    // A file cut short is no complete export: the run ends with the error,
    // and the records read before the cut stay, each whole.
    EXPECT_EQ(outcome, RunOutcome::Fatal);
    EXPECT_EQ(texts(host.messages),
              std::vector<std::string>{"Fehler Nummer 62" + moduleOf(c.format) +
                                       "Einlesen hinter Dateiende (die GED-Datei wurde während "
                                       "des Lesens gekürzt: „" +
                                       paths.GEDFilePath + "“)"});
    if (workbookLost) return;
    EXPECT_GE(ids.size(), 2u);
    EXPECT_LE(ids.size(), count(std::string_view(ged).substr(0, ged.size() / 2), "@ INDI"));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, InputChangesWhileRead,
    testing::Values(InputCase{"TextFileRemoved", Format::Text, InputChange::Removed},
                    InputCase{"TextFileCutInHalf", Format::Text, InputChange::CutInHalf},
                    InputCase{"TextFileEmptied", Format::Text, InputChange::Emptied},
                    InputCase{"DatabaseFileCutInHalf", Format::Access, InputChange::CutInHalf},
                    InputCase{"WorkbookFileCutInHalf", Format::Excel, InputChange::CutInHalf}),
    nameOf);

// ---- the settings store cannot be written ---------------------------------------------

struct StoreCase {
    const char* name;
    bool smallDisk; // else the folder turns read-only
};

class SettingsStoreUnwritable : public testing::TestWithParam<StoreCase> {};

TEST_P(SettingsStoreUnwritable, WritesFailSilentlyAndKeepTheStore) {
    using namespace settings;
    TempDir roomy;
    std::unique_ptr<SmallFileSystem> disk;
    std::string folder = roomy.file("Orvenk");
    if (GetParam().smallDisk) {
        disk = std::make_unique<SmallFileSystem>(16 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << "kein tmpfs einhängbar (errno " << disk->error() << ")";
        folder = disk->path();
    } else {
        fs::create_directory(folder);
        ::chmod(roomy.path().c_str(), 0755);
        ::chmod(folder.c_str(), 0777);
    }
    std::string store = folder + "/Quarnel.reg";
    ::setenv("QUARNEL_REGISTRY_FILE", store.c_str(), 1);
    AsOrdinaryUser user;
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, "/daten/alt"s, REG_SZ);
    std::string before = readFile(store);
    ASSERT_NE(before.find("/daten/alt"), std::string::npos);

    if (GetParam().smallDisk) {
        // Fill the disk to its last byte.
        asOwner([&] {
            int fd = ::open((folder + "/voll").c_str(), O_WRONLY | O_CREAT, 0600);
            std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            while (::write(fd, block.data(), 1) > 0) {
            }
            ::close(fd);
        });
    } else {
        asOwner([&] { ::chmod(folder.c_str(), 0555); });
    }
    std::vector<std::string> namesBefore = namesIn(folder);

    // No error reaches the caller: the window shows nothing.
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, std::string(300, 'n'), REG_SZ);
    Registry_CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvenk\\Quarnel\\Neu");

    EXPECT_EQ(Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue),
              RegValue("/daten/alt\0"s));
    EXPECT_EQ(readFile(store), before);
    EXPECT_EQ(namesIn(folder), namesBefore) << "a temporary file left behind";
    asOwner([&] { ::chmod(folder.c_str(), 0777); });
    ::unsetenv("QUARNEL_REGISTRY_FILE");
}

INSTANTIATE_TEST_SUITE_P(Hostile, SettingsStoreUnwritable,
                         testing::Values(StoreCase{"FolderTurnsReadOnly", false},
                                         StoreCase{"DiskFull", true}),
                         nameOf);

// ---- the output cannot be made --------------------------------------------------

// A wrong folder, a missing right, an impossible name or the GED file itself
// as the output: before any record is written, so the error is shown and the
// host takes over again (not the end of the program); nothing is written, the
// name box has the focus, both buttons are enabled, and after the cause is gone
// the same run works.
struct RefusedCase {
    const char* name;
    Format format;
    int number;
    std::string description;
};

class OutputRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(OutputRefused, ShowsTheErrorAndReturnsWithNothingWritten) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    writeFile(dir.file("familie.ged"), individuals(3));
    const std::string ged = dir.file("familie.ged");
    const std::string name = "familie."s + extensionOf(c.format);
    std::string output;
    std::function<void()> repair = [] {};
    switch (c.number) {
    case err::PathNotFound:
        output = dir.file("gibtsnicht/" + name);
        repair = [&] {
            fs::create_directory(dir.file("gibtsnicht"));
            ::chmod(dir.file("gibtsnicht").c_str(), 0777);
        };
        break;
    case err::PermissionDenied:
        fs::create_directory(dir.file("aus"));
        ::chmod(dir.file("aus").c_str(), 0555);
        output = dir.file("aus/" + name);
        repair = [&] { ::chmod(dir.file("aus").c_str(), 0777); };
        break;
    default:
        if (c.description.find("GED-Datei") != std::string::npos) {
            // A second name of the GED file that ends in the format's extension.
            output = dir.file(name);
            ASSERT_EQ(::link(ged.c_str(), output.c_str()), 0);
            repair = [&] { fs::remove(output); };
        } else {
            output = dir.file(std::string(300, 'n') + "." + extensionOf(c.format));
            repair = [&] { output = dir.file(name); };
        }
    }
    const auto before = namesIn(dir.path());
    const std::string gedBytes = readFile(ged);

    FaultHost host;
    host.answers = {mb::AnswerNo, mb::AnswerNo}; // never replace or open anything
    RunOutcome outcome;
    {
        AsOrdinaryUser user;
        auto target = makeTarget(c.format, host, output);
        outcome = runExport(host, {ged, output}, *target);
    }
    EXPECT_EQ(outcome, RunOutcome::Refused);
    std::string description = c.description;
    if (auto at = description.find("{out}"); at != std::string::npos)
        description.replace(at, 5, output);
    ASSERT_EQ(texts(host.messages),
              std::vector<std::string>{"Fehler Nummer " + std::to_string(c.number) +
                                       moduleOf(c.format) + description});
    EXPECT_EQ(host.messages[0].buttons, mb::Critical);
    EXPECT_EQ(host.messages[0].title, "Fehler in Quarnel");
    EXPECT_FALSE(host.ended);
    EXPECT_TRUE(host.exportEnabled);
    EXPECT_TRUE(host.endEnabled);
    EXPECT_EQ(host.nameBoxFocused, 1);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_EQ(namesIn(dir.path()), before);
    if (fs::is_directory(dir.file("aus"))) {
        EXPECT_EQ(namesIn(dir.file("aus")), std::vector<std::string>());
    }
    EXPECT_EQ(readFile(ged), gedBytes);

    asOwner(repair);
    FaultHost again;
    again.answers = {mb::AnswerNo};
    {
        AsOrdinaryUser user;
        auto target = makeTarget(c.format, again, output);
        EXPECT_EQ(runExport(again, {ged, output}, *target), RunOutcome::Completed);
    }
    EXPECT_EQ(idsIn(c.format, output), idsUpTo(3));
}

std::vector<RefusedCase> refusedCases() {
    std::vector<RefusedCase> cases;
    for (Format format : {Format::Text, Format::Access, Format::Excel}) {
        cases.push_back(
            {"MissingFolder", format, err::PathNotFound, "Pfad nicht gefunden („{out}“)"});
        cases.push_back({"NoRight", format, err::PermissionDenied,
                         "Zugriff verweigert (keine Berechtigung für „{out}“)"});
        cases.push_back({"NameTooLong", format, err::PathFileAccess,
                         "Fehler beim Zugriff auf Pfad/Datei (Dateiname zu lang: „{out}“)"});
        cases.push_back({"TheGedFileItself", format, err::PathFileAccess,
                         "Fehler beim Zugriff auf Pfad/Datei (die Ausgabedatei ist die GED-Datei: "
                         "„{out}“)"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Hostile, OutputRefused, testing::ValuesIn(refusedCases()),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" +
                                    extensionOf(info.param.format);
                         });

// ---- two runs on one output ----------------------------------------------------

// Another run (here: the test) holds the output: the run says the file is
// still open and touches nothing; after "OK" with the file released it goes
// on to the question and replaces the file.
class HeldOutput : public testing::TestWithParam<Format> {};

TEST_P(HeldOutput, IsNeitherAskedAboutNorTouched) {
    const Format format = GetParam();
    TempDir dir;
    writeFile(dir.file("familie.ged"), individuals(3));
    const ExportPaths paths{dir.file("familie.ged"), dir.file("familie."s + extensionOf(format))};
    writeFile(paths.ExportFilePath, "old");
    int other = ::open(paths.ExportFilePath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    FaultHost cancelled;
    cancelled.answers = {mb::AnswerCancel};
    auto target = makeTarget(format, cancelled, paths.ExportFilePath);
    EXPECT_EQ(runExport(cancelled, paths, *target), RunOutcome::Cancelled);
    EXPECT_EQ(texts(cancelled.messages),
              std::vector<std::string>{StillOpen + " („" + paths.ExportFilePath + "“)"});
    EXPECT_EQ(cancelled.messages[0].buttons, mb::OKCancel + mb::Critical);
    EXPECT_EQ(readFile(paths.ExportFilePath), "old");
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"familie.ged",
                                        paths.ExportFilePath.substr(dir.path().size() + 1)}));

    FaultHost released;
    released.answers = {mb::AnswerOK, mb::AnswerYes, mb::AnswerNo};
    released.onMessage = [&](const ShownMessage& m) {
        if (m.text.starts_with(StillOpen)) ::close(other);
    };
    target = makeTarget(format, released, paths.ExportFilePath);
    EXPECT_EQ(runExport(released, paths, *target), RunOutcome::Completed);
    EXPECT_EQ(idsIn(format, paths.ExportFilePath), idsUpTo(3));
}

INSTANTIATE_TEST_SUITE_P(Hostile, HeldOutput,
                         testing::Values(Format::Text, Format::Access, Format::Excel),
                         [](const auto& info) { return std::string(extensionOf(info.param)); });

// While a run writes, its output is held: the lock another run would take is
// refused, for a new text file and for a workbook that replaces an old one.
TEST(Hostile, ARunHoldsItsOutputUntilItEnds) {
    for (Format format : {Format::Text, Format::Excel}) {
        TempDir dir;
        writeFile(dir.file("familie.ged"), individuals(5));
        const ExportPaths paths{dir.file("familie.ged"),
                                dir.file("familie."s + extensionOf(format))};
        if (format == Format::Excel) writeFile(paths.ExportFilePath, "old");
        FaultHost host;
        host.answers = {mb::AnswerYes, mb::AnswerNo};
        int refusals = 0;
        host.onProgress = [&](int n) {
            if (n != 2) return;
            int fd = ::open(paths.ExportFilePath.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << format;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ++refusals;
            ::close(fd);
        };
        auto target = makeTarget(format, host, paths.ExportFilePath);
        EXPECT_EQ(runExport(host, paths, *target), RunOutcome::Completed);
        EXPECT_EQ(refusals, 1) << format;
        int fd = ::open(paths.ExportFilePath.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "released at the end: " << format;
        ::close(fd);
    }
}

// A GED file the user may not read: error 70 names it, and is no file held
// elsewhere; "Abbrechen" ends the run with one completion text.
TEST(Hostile, AnUnreadableInputIsNamedAsAMissingRight) {
    for (Format format : {Format::Text, Format::Access, Format::Excel}) {
        TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        writeFile(dir.file("familie.ged"), individuals(3));
        ::chmod(dir.file("familie.ged").c_str(), 0600);
        const ExportPaths paths{dir.file("familie.ged"),
                                dir.file("familie."s + extensionOf(format))};
        FaultHost host;
        host.answers = {mb::AnswerCancel};
        {
            AsOrdinaryUser user;
            auto target = makeTarget(format, host, paths.ExportFilePath);
            EXPECT_EQ(runExport(host, paths, *target), RunOutcome::Cancelled) << format;
        }
        EXPECT_EQ(texts(host.messages),
                  std::vector<std::string>{deniedText(format, paths.GEDFilePath)});
        EXPECT_EQ(host.statuses, std::vector<std::string>{completion(0)});
    }
}

} // namespace
} // namespace quarnel::test
