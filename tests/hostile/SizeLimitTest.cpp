// Sizes far beyond real GED files, kept to a few seconds each: a line of
// 100 MB, an individual with a million CONC lines, and a long stream of short
// lines read with the memory of a short file. (The 10 GB stream is a
// benchmark: BENCH_HUGE=1 bench/run.)

#include "FailingSink.h"
#include "HostileRun.h"
#include "ged/RecordScanner.h"
#include "runtime/LineReader.h"
#include "runtime/NumberFormat.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quarnel::test {
namespace {

using namespace std::string_literals;

// An anonymous file in memory, read through its /proc path like any file.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("ged", MFD_CLOEXEC)) {}
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void append(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n <= 0) throw std::runtime_error("memfd write");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

struct LongLineCase {
    const char* name;
    std::string tail; // after 100,000,000 ASCII letters
    std::string decodedTail;
};

class LongLine : public testing::TestWithParam<LongLineCase> {};

TEST_P(LongLine, OfOneHundredMegabytesComesBackWhole) {
    std::string letters(100'000'000, ' ');
    for (std::size_t i = 0; i < letters.size(); ++i)
        letters[i] = static_cast<char>('a' + i % 26);
    MemoryFile file;
    file.append("0 @I1@ INDI\r\n1 NOTE ");
    file.append(letters);
    file.append(GetParam().tail + "\r\n1 SEX M");

    LineReader reader(file.path());
    // Beyond the limit an export holds a line to; a caller may allow more.
    reader.setLineLimit(128u << 20);
    std::string_view line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "0 @I1@ INDI");
    ASSERT_TRUE(reader.next(line));
    ASSERT_EQ(line.size(), 7 + letters.size() + GetParam().decodedTail.size());
    EXPECT_TRUE(line.substr(7, letters.size()) == letters) << "the letters changed";
    EXPECT_EQ(line.substr(7 + letters.size()), GetParam().decodedTail);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "1 SEX M");
    EXPECT_FALSE(reader.next(line));
}

// The second row makes the decoder turn the whole line into UTF-8.
INSTANTIATE_TEST_SUITE_P(Hostile, LongLine,
                         testing::Values(LongLineCase{"Ascii", "", ""},
                                         LongLineCase{"Windows1252Umlaut", "\xE4", "ä"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeepLast : RecordHandler {
    GEDRecord last;
    int records = 0;
    void firstRecord() override {}
    void record(RecordView& r, std::int32_t, bool) override {
        last = copyOf(r);
        ++records;
    }
};

constexpr int millionLines = 1'000'000;

TEST(Hostile, AMillionConcLinesAllReachTheNoteWithoutCopyingItEachTime) {
    KeepLast handler;
    RecordScanner scanner(handler);
    scanner.line("0 @I1@ INDI");
    scanner.line("1 NOTE Anfang:");
    // A new buffer for the note means its text was copied; growing by a
    // factor keeps that to a few dozen times for a million appends.
    const char* buffer = scanner.pending().Notiz.data();
    int copies = 0;
    for (int i = 0; i < millionLines; ++i) {
        scanner.line(i % 2 ? "2 CONC 0123456789" : "2 CONT abcdefghi");
        if (scanner.pending().Notiz.data() != buffer) {
            buffer = scanner.pending().Notiz.data();
            ++copies;
        }
    }
    scanner.finish();

    ASSERT_EQ(handler.records, 1);
    const std::string& note = handler.last.Notiz;
    EXPECT_EQ(note.size(), "Anfang:"s.size() + 10u * millionLines);
    EXPECT_EQ(note.substr(0, 38), "Anfang: abcdefghi0123456789 abcdefghi0");
    EXPECT_EQ(note.substr(note.size() - 10), "0123456789");
    EXPECT_LE(copies, 40);
}

TEST(Hostile, AMillionConcLinesRunThroughTheTextExport) {
    MemoryFile file;
    file.append("0 HEAD\n0 @I1@ INDI\n1 NAME Karl /Meier/\n1 NOTE Anfang\n");
    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += "2 CONC 0123456789\n";
    for (int i = 0; i < millionLines / 1000; ++i)
        file.append(block);
    file.append("0 TRLR\n");

    FaultHost host;
    host.fields = FieldSelection();
    for (int box : {1, 2, 9})
        host.fields.set(box);
    FailingSink sink(SIZE_MAX, err::DiskFull, 1 << 20);
    TextTarget target(sink);
    EXPECT_EQ(runExport(host, {file.path(), ""}, target), RunOutcome::Completed);
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 1 Datensätze exportiert");
    std::vector<std::string> lines = splitLines(sink.bytes, "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Index#Nachname#Vorname#Anmerkungen#");
    EXPECT_EQ(lines[1].size(), "I1#Meier#Karl#Anfang#"s.size() + 10u * millionLines);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 11), "0123456789#");
}

// ---- constant memory ------------------------------------------------------------

struct StreamRun {
    std::string status;
    long peakKib = 0;
};

// The environment with the sanitizer's quarantine of freed memory turned off:
// it would hold on to up to 256 MiB of memory the export has given back.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=quarantine_size_mb=0";
    for (char** e = environ; *e; ++e) {
        std::string_view var(*e);
        if (var.starts_with("ASAN_OPTIONS="))
            asan = std::string(var) + ":quarantine_size_mb=0";
        else
            env.emplace_back(var);
    }
    env.push_back(asan);
    return env;
}

// Streams `bytes` of individuals through a FIFO into a fresh process that
// exports them as text, and returns its completion text and peak memory.
StreamRun streamThroughFifo(std::size_t bytes, int& individualsWritten) {
    TempDir dir;
    std::string fifo = dir.file("strom.ged");
    std::string statusFile = dir.file("status.txt");
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, statusFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = HOSTILE_STREAM_EXPORT;
    std::vector<char*> argv = {program.data(), fifo.data(), nullptr};
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    pid_t child;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("posix_spawn");
    posix_spawn_file_actions_destroy(&actions);

    // One block of individuals, sent again and again.
    std::string block;
    int perBlock = 0;
    while (block.size() < (64 << 10)) {
        std::string id = std::to_string(++perBlock);
        block += "0 @I" + id +
                 "@ INDI\n1 NAME Anna /Schäfer/\n1 SEX F\n1 BIRT\n2 DATE 3 MAR 1850\n"
                 "2 PLAC Köln\n1 FAMS @F" +
                 id + "@\n1 NOTE kurz\n2 CONT und bündig\n";
    }
    int fd = ::open(fifo.c_str(), O_WRONLY);
    individualsWritten = 0;
    for (std::size_t sent = 0; sent < bytes; sent += block.size()) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
        individualsWritten += perBlock;
    }
    ::close(fd);

    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("export failed");
    std::vector<std::string> lines = splitLines(readFile(statusFile));
    if (lines.size() != 2) throw std::runtime_error("no status and peak");
    return {lines[0], std::stol(lines[1])};
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

TEST(Hostile, AStreamOfShortLinesIsReadInConstantMemory) {
    std::signal(SIGPIPE, SIG_IGN);
    // Under the sanitizers every byte costs ten times as much.
    const std::size_t longStream = (sanitized ? 100u : 200u) << 20;
    int few = 0;
    int many = 0;
    StreamRun shortRun = streamThroughFifo(longStream / 10, few);
    StreamRun longRun = streamThroughFifo(longStream, many);

    EXPECT_EQ(shortRun.status, "Ausgabedatei : " + formatGrouped(few) + " Datensätze exportiert");
    EXPECT_EQ(longRun.status, "Ausgabedatei : " + formatGrouped(many) + " Datensätze exportiert");
    // Ten times the input, the same memory.
    EXPECT_LE(longRun.peakKib, shortRun.peakKib + 4 * 1024);
    // Under the sanitizers each of the scan's threads (one per core) keeps
    // allocator caches of its own; the bound is then the 64 MiB for any input.
    EXPECT_LE(longRun.peakKib, (sanitized ? 64 : 32) * 1024);
    std::printf("Spitzenspeicher: %zu MiB %ld KiB, %zu MiB %ld KiB\n", (longStream / 10) >> 20,
                shortRun.peakKib, longStream >> 20, longRun.peakKib);
}

// ---- long lines --------------------------------------------------------------------

struct ChildExport {
    int exitCode = -1;
    std::string status;   // the completion text
    std::string messages; // what the run showed, one a line
    long peakKib = 0;
};

// Exports `path` as text with the fields `boxes` into nothing (or into the
// workbook `workbook`), in a fresh process, and returns its messages and
// peak memory.
ChildExport exportInChild(const std::string& path, const std::string& boxes,
                          std::string workbook = {}) {
    TempDir dir;
    std::string out = dir.file("out.txt");
    std::string err = dir.file("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = HOSTILE_STREAM_EXPORT;
    std::string file = path;
    std::string fields = boxes;
    std::vector<char*> argv = {program.data(), file.data(), fields.data(), nullptr, nullptr};
    if (!workbook.empty()) argv[3] = workbook.data();
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    pid_t child;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildExport run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.messages = readFile(err);
    std::vector<std::string> lines = splitLines(readFile(out));
    if (lines.size() != 2) throw std::runtime_error("no status and peak");
    run.status = lines[0];
    run.peakKib = std::stol(lines[1]);
    return run;
}

// A GED file of two individuals, the first with `context` and then a line
// of `prefix` followed by `length` letters.
std::string fileWithLongLine(const TempDir& dir, const std::string& context,
                             const std::string& prefix, std::size_t length) {
    std::string path = dir.file("lang" + std::to_string(length) + ".ged");
    std::ofstream out(path, std::ios::binary);
    out << "0 HEAD\n0 @I1@ INDI\n1 NAME Anna /Alt/\n" << context << prefix;
    std::string letters(1 << 20, 'w');
    for (std::size_t left = length; left > 0;) {
        std::size_t n = std::min(left, letters.size());
        out.write(letters.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out << "\n0 @I2@ INDI\n1 NAME Bernd /Bau/\n0 TRLR\n";
    return path;
}

constexpr std::size_t megabytes = 1'000'000;
constexpr long kib = 1024;

struct LineCase {
    const char* name;
    std::string context; // the lines before the long one
    std::string prefix;  // the long line's start
};

class LongLineMemory : public testing::TestWithParam<LineCase> {};

// A line whose value nothing takes is read past: the memory of the run does
// not grow with it.
TEST_P(LongLineMemory, ALineNobodyNeedsIsNotHeld) {
    const LineCase& c = GetParam();
    TempDir dir;
    ChildExport shorter =
        exportInChild(fileWithLongLine(dir, c.context, c.prefix, 20 * megabytes), "1,2,9,10");
    ChildExport longer =
        exportInChild(fileWithLongLine(dir, c.context, c.prefix, 60 * megabytes), "1,2,9,10");
    EXPECT_EQ(shorter.exitCode, 0) << shorter.messages;
    EXPECT_EQ(longer.exitCode, 0) << longer.messages;
    EXPECT_LE(longer.peakKib, shorter.peakKib + 4 * kib);
    std::printf("Spitzenspeicher %s: 20 MB %ld KiB, 60 MB %ld KiB\n", c.name, shorter.peakKib,
                longer.peakKib);
}

INSTANTIATE_TEST_SUITE_P(Hostile, LongLineMemory,
                         testing::Values(LineCase{"LevelThree", "1 BIRT\n2 DATE 1900\n", "3 _X "},
                                         LineCase{"UnknownTag", "", "1 _UID "},
                                         LineCase{"OutsideIndividuals", "0 @F1@ FAM\n", "1 NOTE "}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long note is kept whole, in about twice its size: once as the line read
// and once as the record's text, from where the line written takes it (the
// old way took four times its size).
TEST(Hostile, ALongNoteTakesTwiceItsSize) {
    TempDir dir;
    const std::size_t length = 20 * megabytes;
    ChildExport small = exportInChild(fileWithLongLine(dir, "", "1 NOTE ", 1000), "1,2,9");
    ChildExport note = exportInChild(fileWithLongLine(dir, "", "1 NOTE ", length), "1,2,9");
    EXPECT_EQ(note.exitCode, 0) << note.messages;
    double ratio =
        static_cast<double>(note.peakKib - small.peakKib) * kib / static_cast<double>(length);
    EXPECT_LE(ratio, sanitized ? 2.8 : 2.4);
    std::printf("Spitzenspeicher: ohne Notiz %ld KiB, Notiz von 20 MB %ld KiB (%.2f x)\n",
                small.peakKib, note.peakKib, ratio);
}

// A GED file of two individuals, the first with `context` and then lines
// `line` of a thousand bytes, as programs write them: each is short, only
// their sum is `megabytesLong` MB.
std::string fileWithConcLines(const TempDir& dir, const std::string& context,
                              const std::string& line, std::size_t megabytesLong) {
    std::string path = dir.file("conc" + std::to_string(megabytesLong) + ".ged");
    std::ofstream out(path, std::ios::binary);
    out << "0 HEAD\n0 @I1@ INDI\n1 NAME Anna /Alt/\n" << context;
    for (std::size_t i = 0; i < megabytesLong * 1000; ++i)
        out << line << '\n';
    out << "0 @I2@ INDI\n1 NAME Bernd /Bau/\n0 TRLR\n";
    return path;
}

// A note or source of many CONC lines that no box exports is read past: the
// run's memory does not grow with it (20 MB against 60 MB, a ratio in one run).
TEST(Hostile, ATextNobodyExportsIsNotHeld) {
    const std::pair<const char*, const char*> texts[] = {{"Notiz", "1 NOTE Anfang\n"},
                                                         {"Quelle", "1 SOUR\n2 TITL Anfang\n"}};
    for (const auto& [name, start] : texts) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string level = std::string(start).find("SOUR") != std::string::npos ? "3" : "2";
        auto fileOf = [&](std::size_t megabytesLong) {
            return fileWithConcLines(dir, start, level + " CONC " + std::string(1000, 'w'),
                                     megabytesLong);
        };
        ChildExport shorter = exportInChild(fileOf(20), "1,2");
        ChildExport longer = exportInChild(fileOf(60), "1,2");
        EXPECT_EQ(shorter.exitCode, 0) << shorter.messages;
        EXPECT_EQ(longer.exitCode, 0) << longer.messages;
        EXPECT_LE(longer.peakKib, shorter.peakKib + 4 * kib);
        std::printf("Spitzenspeicher %s: 20 MB %ld KiB, 60 MB %ld KiB\n", name, shorter.peakKib,
                    longer.peakKib);
    }
}

// A note or source of CONC lines longer than a line may be is held up to
// that length and cut there, between two characters, and counted: the
// person's other fields are still exported, and the run's memory does not
// grow with the text (100 MB against 200 MB, a ratio in one run).
TEST(Hostile, ATextLongerThanALineIsCutAndCounted) {
    // Named as the text file heads their columns.
    const std::pair<const char*, const char*> texts[] = {{"Anmerkungen", "1 NOTE Anfangs\n"},
                                                         {"Quellen", "1 SOUR Anfangs\n"}};
    for (const auto& [name, start] : texts) {
        SCOPED_TRACE(name);
        TempDir dir;
        // Two-byte letters after the seven of "Anfangs": the limit falls
        // inside one of them.
        std::string line = "2 CONC ";
        for (int i = 0; i < 500; ++i)
            line += "ä";
        auto fileOf = [&](std::size_t megabytesLong) {
            return fileWithConcLines(dir, std::string("1 BIRT\n2 DATE 1900\n") + start, line,
                                     megabytesLong);
        };
        ChildExport shorter = exportInChild(fileOf(100), "1,2,3,9,10");
        ChildExport longer = exportInChild(fileOf(200), "1,2,3,9,10");
        for (const ChildExport* run : {&shorter, &longer}) {
            EXPECT_EQ(run->exitCode, 0) << run->messages;
            EXPECT_EQ(run->status, "Ausgabedatei : 2 Datensätze exportiert, 1 Wert auf 64 MiB gekürzt");
            // 7 letters and the two-byte ones that fit whole into 64 MiB.
            const std::size_t kept = 7 + (LineReader::maxLineLength - 7) / 2;
            EXPECT_EQ(run->messages, std::string(name) + " 1 gekürzt " + std::to_string(kept) + "\n");
        }
        EXPECT_LE(longer.peakKib, shorter.peakKib + 4 * kib);
        // The text is held once, also while it grows, and the line written
        // takes it from there: the limit and little more, whatever the
        // input (about 1.06 times; under the sanitizers, whose realloc
        // copies and whose own memory counts, about 1.36 times).
        const double ratio = static_cast<double>(longer.peakKib * kib) /
                             static_cast<double>(LineReader::maxLineLength);
        EXPECT_LE(ratio, sanitized ? 1.6 : 1.2);
        std::printf("Spitzenspeicher %s: 100 MB %ld KiB, 200 MB %ld KiB (%.2f x 64 MiB)\n", name,
                    shorter.peakKib, longer.peakKib, ratio);
    }
}

// A line the export needs but may not hold ends the run with the line's
// number, before it takes more than twice the limit; so do bytes without
// any line end, which would otherwise be read into memory without end.
TEST(Hostile, ALineOverTheLimitEndsTheRunWithItsNumber) {
    TempDir dir;
    const std::size_t overLimit = LineReader::maxLineLength + megabytes;
    std::string nul = dir.file("nul.ged");
    {
        std::ofstream out(nul, std::ios::binary);
        std::string zeros(1 << 20, '\0');
        for (std::size_t i = 0; i < overLimit / zeros.size() + 1; ++i)
            out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const std::string tooLong =
        "Fehler Nummer 7 in Modul Export_Text Nicht genügend Speicher (Zeile ";
    const std::vector<Case> cases = {
        {"a note", fileWithLongLine(dir, "1 BIRT\n", "1 NOTE ", overLimit),
         tooLong + "5 der GED-Datei ist länger als 64 MiB: „{path}“)\n"},
        {"NUL bytes", nul, tooLong + "1 der GED-Datei ist länger als 64 MiB: „{path}“)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildExport run = exportInChild(c.path, "1,2,9");
        EXPECT_EQ(run.exitCode, 1);
        std::string message = c.message;
        message.replace(message.find("{path}"), 6, c.path);
        EXPECT_EQ(run.messages, message);
        EXPECT_LT(run.peakKib * kib, static_cast<long>(2 * LineReader::maxLineLength));
        std::printf("Spitzenspeicher %s: %ld KiB\n", c.name, run.peakKib);
    }
}

// ---- the workbook ------------------------------------------------------------------

// `count` individuals whose names, dates and places seldom repeat, as a
// workbook gets them from a large family tree.
std::string fileOfPersons(const TempDir& dir, int count) {
    std::string path = dir.file("personen" + std::to_string(count) + ".ged");
    std::ofstream out(path, std::ios::binary);
    out << "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= count; ++i) {
        out << "0 @I" << i << "@ INDI\n1 NAME Vorname" << i % 5000 << " /Nachname" << i << "/\n"
            << "1 SEX " << (i % 2 ? "M" : "F") << "\n1 BIRT\n2 DATE " << 1 + i % 28 << " MAR "
            << 1500 + i % 500 << "\n2 PLAC Ort " << i * 7 % 100000 << "\n1 DEAT\n2 DATE "
            << 1600 + i % 400 << "\n1 OCCU Beruf " << i % 3000 << "\n";
    }
    out << "0 TRLR\n";
    return path;
}

// The workbook's rows and texts wait in files, not in memory: four times
// the individuals, on four times the sheets, take no more memory, and the
// workbook adds little to the text export of the same file. Both files are
// large enough that the reading takes what it takes for any larger one.
TEST(Hostile, TheWorkbooksMemoryDoesNotGrowWithTheIndividuals) {
    if (sanitized) GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
    TempDir dir;
    const int counts[2] = {120000, 480000};
    long books[2] = {}, texts[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::string file = fileOfPersons(dir, counts[i]);
        ChildExport text = exportInChild(file, "1,2,3,5,6,7");
        ChildExport book =
            exportInChild(file, "1,2,3,5,6,7", dir.file("b" + std::to_string(i) + ".xls"));
        EXPECT_EQ(book.status, "Ausgabedatei : " + formatGrouped(counts[i]) + " Datensätze exportiert")
            << book.messages;
        books[i] = book.peakKib;
        texts[i] = text.peakKib;
        std::printf("Spitzenspeicher bei %d Personen: Text %ld KiB, .xls %ld KiB\n", counts[i],
                    text.peakKib, book.peakKib);
    }
    EXPECT_LE(books[1], books[0] + 4 * kib);
    EXPECT_LE(books[1], texts[1] + 12 * kib);
}

} // namespace
} // namespace quarnel::test
