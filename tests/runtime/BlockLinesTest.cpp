#include "runtime/BlockLines.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace quarnel;

namespace {

// What the lines must be: split at LF, CR LF or CR, and every line with a
// byte above 0x7F put through the decoder.
std::vector<std::string> expectedLines(const std::string& block, const TextDecoder& decoder) {
    std::vector<std::string> lines;
    std::string scratch;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t stop = block.find_first_of("\r\n", start);
        if (stop == std::string::npos) stop = block.size();
        std::string_view raw(block.data() + start, stop - start);
        bool ascii = true;
        for (char c : raw)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        lines.emplace_back(ascii ? raw : decoder.decode(raw, scratch));
        start = stop + 1;
        if (stop + 1 < block.size() && block[stop] == '\r' && block[stop + 1] == '\n') ++start;
    }
    return lines;
}

std::vector<std::string> blockLines(const std::string& block, const TextDecoder& decoder,
                                    BlockLines::Vectors vectors) {
    std::vector<std::string> lines;
    BlockLines reader(block, decoder, vectors);
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

} // namespace

// Random blocks of letters of every UTF-8 length, malformed and Windows-1252
// bytes, all three line ends and lines longer than the 64 bytes looked at
// together, so that every kind of byte falls on every side of those limits;
// with the widest vectors the processor has, 16-byte vectors and none.
TEST(BlockLines, GivesTheLinesAndDecodingOfALineByLineReading) {
    const std::vector<std::string> pieces = {
        "a",    "1 NAME ", "\xC3\xA4", "\xE2\x82\xAC",       "\xF0\x9F\x98\x80",
        "\xC3", "\xA4",    "\xE4",     "\xC0\xAF",           "\xED\xA0\x80",
        "\n",   "\r",      "\r\n",     std::string(61, 'x'), "\xDF\xBF",
    };
    std::mt19937 random(20261216);
    for (InputEncoding encoding : {InputEncoding::Utf8OrWindows1252, InputEncoding::Utf8,
                                   InputEncoding::Windows1252, InputEncoding::Ansel}) {
        TextDecoder decoder(encoding);
        for (int round = 0; round < 3000; ++round) {
            std::string block;
            std::size_t count = random() % 60;
            for (std::size_t i = 0; i < count; ++i)
                block += pieces[random() % pieces.size()];
            std::vector<std::string> expected = expectedLines(block, decoder);
            using enum BlockLines::Vectors;
            for (auto vectors : {Widest, Sse2, None})
                ASSERT_EQ(blockLines(block, decoder, vectors), expected)
                    << "encoding " << static_cast<int>(encoding) << ", round " << round
                    << ", vectors " << static_cast<int>(vectors);
        }
    }
}
