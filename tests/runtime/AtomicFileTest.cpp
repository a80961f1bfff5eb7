#include "runtime/AtomicFile.h"

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "runtime/RuntimeError.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarnel::test {
namespace {

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, CommitReplacesTheTarget) {
    TempDir dir;
    std::string target = dir.file("book.xls");
    writeFile(target, "old");
    AtomicFile file(target);
    writeAll(file, "new bytes");
    EXPECT_EQ(readFile(target), "old") << "replaced before commit";
    file.commit();
    EXPECT_EQ(readFile(target), "new bytes");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"book.xls"});
}

// A library that takes a file name (libxlsxwriter) opens the file anew under
// writablePath() and truncates it: what it writes is what commit places,
// and until then the folder shows nothing new.
TEST(AtomicFile, ALibraryWritesThroughTheWritablePath) {
    TempDir dir;
    std::string target = dir.file("book.xlsx");
    writeFile(target, "old");
    AtomicFile file(target);
    writeAll(file, "written before, to be truncated");
    {
        std::FILE* out = std::fopen(file.writablePath().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("PK library bytes", out);
        ASSERT_EQ(std::fclose(out), 0);
    }
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"book.xlsx"});
    EXPECT_EQ(readFile(target), "old");
    file.commit();
    EXPECT_EQ(readFile(target), "PK library bytes");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"book.xlsx"});
}

// The temporary file has a short name of its own: a target of the longest
// name a folder takes is written; one longer is refused with a clear text.
TEST(AtomicFile, TheLongestNameIsWrittenALongerOneRefused) {
    TempDir dir;
    const std::string longest = dir.file(std::string(255 - 4, 'n') + ".xls");
    AtomicFile file(longest);
    writeAll(file, "bytes");
    file.commit();
    EXPECT_EQ(readFile(longest), "bytes");

    const std::string tooLong = dir.file(std::string(256 - 4, 'n') + ".xls");
    try {
        AtomicFile other(tooLong);
        writeAll(other, "bytes");
        other.commit();
        FAIL() << "a name of 256 bytes was taken";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::PathFileAccess);
        EXPECT_NE(e.description().find("Dateiname zu lang"), std::string::npos) << e.description();
    }
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{std::string(255 - 4, 'n') + ".xls"});
}

// A folder that turns read-only before the commit refuses the new name; the
// file is kept, and once the folder is repaired the commit goes through.
TEST(AtomicFile, ACommitRefusedByTheFolderCanBeTriedAgain) {
    TempDir dir;
    std::string target = dir.file("daten.mdb");
    writeFile(target, "old");
    // The folder belongs to the user who writes, so that the user can lock
    // and repair it.
    if (::geteuid() == 0) ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    {
        AsOrdinaryUser user;
        AtomicFile file(target);
        writeAll(file, "new bytes");
        ::chmod(dir.path().c_str(), 0555);
        try {
            file.commit();
            ADD_FAILURE() << "a read-only folder took the file";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), err::PermissionDenied);
        }
        EXPECT_EQ(readFile(target), "old");
        ::chmod(dir.path().c_str(), 0755);
        file.commit();
    }
    EXPECT_EQ(readFile(target), "new bytes");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"daten.mdb"});
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTrace) {
    TempDir dir;
    std::string target = dir.file("book.xls");
    writeFile(target, "old");
    try {
        AtomicFile file(target);
        FileSizeLimit limit(1000);
        writeAll(file, std::string(5000, 'x'));
        file.commit();
        FAIL() << "the write past the limit went unnoticed";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"book.xls"});
}

TEST(AtomicFile, AnUncommittedFileIsRemoved) {
    TempDir dir;
    {
        AtomicFile file(dir.file("book.xls"));
        writeAll(file, "half");
    }
    EXPECT_TRUE(entries(dir.path()).empty());
}

// A writer killed at any moment before the rename leaves the old file whole
// and no file of its own in the folder.
TEST(AtomicFile, AKilledWriterLeavesTheOldFileAndNoTrace) {
    TempDir dir;
    std::string target = dir.file("book.xls");
    writeFile(target, "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file(target);
        writeAll(file, std::string(1 << 20, 'x'));
        char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"book.xls"});
}

// A replaced file keeps its permissions: a write-protected file stays
// write-protected, a private one private.
TEST(AtomicFile, TheReplacementKeepsThePermissionsOfTheOldFile) {
    TempDir dir;
    for (mode_t mode : {0444, 0600, 0640}) {
        std::string target = dir.file("book.xls");
        writeFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        AtomicFile file(target);
        writeAll(file, "new");
        file.commit();
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(readFile(target), "new");
        ::unlink(target.c_str());
    }
}

struct OpenFailure {
    const char* name;
    const char* subfolder; // made read-only when set
    const char* target;
    int error;
};

void PrintTo(const OpenFailure& c, std::ostream* os) {
    *os << c.name;
}

class AtomicFileOpen : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(AtomicFileOpen, ReportsTheRuntimesNumber) {
    using std::filesystem::perms;
    TempDir dir;
    const OpenFailure& c = GetParam();
    // Anyone may pass through the test's folder but not write into the
    // subfolder: an ordinary user is refused there, and only there.
    constexpr perms passable = perms::owner_all | perms::group_read | perms::group_exec |
                               perms::others_read | perms::others_exec;
    std::filesystem::permissions(dir.path(), passable);
    if (*c.subfolder) {
        std::filesystem::create_directory(dir.file(c.subfolder));
        std::filesystem::permissions(dir.file(c.subfolder), passable);
    }
    AsOrdinaryUser user;
    try {
        AtomicFile file(dir.file(c.target));
        FAIL() << "opened " << c.target;
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, AtomicFileOpen,
                         ::testing::Values(OpenFailure{"ReadOnlyFolder", "locked",
                                                       "locked/book.xls", err::PermissionDenied},
                                           OpenFailure{"MissingFolder", "", "gone/book.xls",
                                                       err::PathNotFound}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarnel::test
