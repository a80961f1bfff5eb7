#include "TempDir.h"
#include "runtime/LineReader.h"
#include "runtime/LinesFrom.h"
#include "runtime/RuntimeError.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace quarnel;

namespace {

using Lines = std::vector<std::string>;

Lines byLineReader(const std::string& path, InputEncoding encoding) {
    LineReader reader(path, encoding);
    Lines lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

// The lines from `offset` on, with the first `headSize` bytes handed over
// as read already, as the index of shared texts does.
Lines byLinesFrom(const std::string& path, InputEncoding encoding, std::size_t offset,
                  std::size_t headSize) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes = test::readFile(path);
    std::string head = bytes.substr(offset, headSize);
    LinesFrom from(fd, bytes.size(), offset, encoding, head, "N1");
    Lines lines;
    std::string_view line;
    while (from.next(line))
        lines.emplace_back(line);
    ::close(fd);
    return lines;
}

std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

} // namespace

// The reader of single records reads what the reader of whole files reads:
// the same line ends, character sets and pieces, with any head.
TEST(LinesFrom, GivesTheLinesOfTheLineReader) {
    const struct {
        const char* name;
        std::string bytes;
        InputEncoding encoding;
        std::size_t offset; // a byte-order mark is not part of a record
    } cases[] = {
        {"every line end", "0 @N1@ NOTE a\r\n1 CONT b\r1 CONT c\n\n1 CONC d\r\r\n0 TRLR",
         InputEncoding::Utf8, 0},
        {"CR LF across a read", std::string(4095, 'x') + "\r\n" + std::string(5000, 'y') + "\r",
         InputEncoding::Utf8, 0},
        {"long line over many reads", "0 @N1@ NOTE " + std::string(300000, 'z') + "\n1 CONT e",
         InputEncoding::Utf8, 0},
        {"bad UTF-8", "0 @N1@ NOTE M\xFCller\n1 CONT \xC3\xBC\xE4\xB8\n", InputEncoding::Utf8, 0},
        {"Windows-1252", "0 @N1@ NOTE M\xFCller \x80\n", InputEncoding::Windows1252, 0},
        {"ANSEL", "0 @N1@ NOTE \xE8" "a\n", InputEncoding::Ansel, 0},
        {"UTF-16", "\xFF\xFE" + utf16le(u"0 @N1@ NOTE Жук\r\n1 CONT \U0001F600\rx\n"),
         InputEncoding::Utf16Le, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir.file("in.ged"), c.bytes);
        const Lines expected = byLineReader(dir.file("in.ged"), c.encoding);
        for (std::size_t head : {std::size_t{0}, std::size_t{1}, std::size_t{1024}})
            EXPECT_EQ(byLinesFrom(dir.file("in.ged"), c.encoding, c.offset, head), expected)
                << "head " << head;
    }
}

TEST(LinesFrom, ALineOverTheReadersLimitNamesTheRecord) {
    test::TempDir dir;
    test::writeFile(dir.file("in.ged"),
                    "0 @N1@ NOTE " + std::string(LineReader::maxLineLength + 10, 'a') + "\n");
    try {
        byLinesFrom(dir.file("in.ged"), InputEncoding::Utf8, 0, 0);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 7);
        EXPECT_NE(e.description().find("@N1@"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("64 MiB"), std::string::npos) << e.description();
    }
}
