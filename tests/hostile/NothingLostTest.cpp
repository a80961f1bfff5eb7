// Nothing lost where users export to: USB sticks (FAT, exFAT) as well as the
// home folder (ext4) and memory (tmpfs), runs that end before their first
// row, outputs that vanish or are wanted by two runs at once.

#include "HostileRun.h"
#include "TestFileSystem.h"
#include "runtime/NumberFormat.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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

// ---- file systems × formats ------------------------------------------------------

using OnFileSystem = std::tuple<FileSystemKind, Format>;

class OnEveryFileSystem : public testing::TestWithParam<OnFileSystem> {
protected:
    void SetUp() override {
        fs_ = std::make_unique<TestFileSystem>(std::get<0>(GetParam()));
        if (!fs_->mounted()) GTEST_SKIP() << fs_->whyNot();
    }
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
                      "Fehler beim Zugriff auf Pfad/Datei (die Ausgabedatei ist die GED-Datei)")})
            << name;
        EXPECT_EQ(readFile(ged), individuals(3)) << name;
    }
    EXPECT_EQ(namesIn(fs().path()), std::vector<std::string>{"o.ged"});
}

INSTANTIATE_TEST_SUITE_P(Hostile, OnEveryFileSystem,
                         testing::Combine(testing::ValuesIn(AllFileSystems),
                                          testing::ValuesIn(AllFormats)),
                         [](const auto& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_" +
                                    extensionOf(std::get<1>(info.param));
                         });

} // namespace
} // namespace quarnel::test
