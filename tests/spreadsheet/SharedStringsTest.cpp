#include "platform/spreadsheet/biff8/SharedStrings.h"

#include "platform/spreadsheet/Utf16.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarnel::test {
namespace {

using spreadsheet::toUtf16;
using spreadsheet::biff8::SharedStrings;

// What a cell would get: the UTF-8 bytes first, the table on a miss.
std::uint32_t cellIndex(SharedStrings& strings, std::string_view utf8) {
    std::uint32_t index = strings.find(utf8);
    return index != SharedStrings::NotFound ? index : strings.add(toUtf16(utf8), utf8);
}

// Bytes that are no UTF-8 all become U+FFFD: found by their bytes or not,
// they must share the one text of the table.
TEST(SharedStrings, BytesFindTheIndexTheTableGives) {
    SharedStrings strings;
    std::vector<std::string> texts = {"Müller",         "\xFF",         "M\xC3\xBCller",
                                      "\xFE",           "\xEF\xBF\xBD", "\xC0\xAF",
                                      "Mu\xCC\x88ller", "\xFF",         "A",
                                      "Müller",         "\xFE",         "a"};
    for (const std::string& t : texts) {
        std::uint32_t byBytes = cellIndex(strings, t);
        EXPECT_EQ(byBytes, strings.add(toUtf16(t))) << t;
        EXPECT_EQ(strings[byBytes], toUtf16(t)) << t;
    }
    // Müller, U+FFFD, decomposed Müller, A, a.
    EXPECT_EQ(strings.size(), 5u);
}

TEST(SharedStrings, UnknownBytesAreNotFound) {
    SharedStrings strings;
    EXPECT_EQ(strings.find("Köln"), SharedStrings::NotFound);
    strings.add(toUtf16("Köln"));
    // Added without its bytes: only the table knows it.
    EXPECT_EQ(strings.find("Köln"), SharedStrings::NotFound);
    std::uint32_t index = strings.add(toUtf16("Köln"), "Köln");
    EXPECT_EQ(strings.find("Köln"), index);
    EXPECT_EQ(strings.find("Köl"), SharedStrings::NotFound);
    EXPECT_EQ(strings.find("Kölnx"), SharedStrings::NotFound);
}

// Many texts of every length around the hash's word size, so that the tables
// grow and the overlapping last word is taken: each finds its own index.
TEST(SharedStrings, ManyTextsKeepTheirIndexes) {
    SharedStrings strings;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back(std::string(static_cast<std::size_t>(i % 19), 'x') + std::to_string(i));
    std::vector<std::uint32_t> indexes;
    for (const std::string& t : texts)
        indexes.push_back(strings.add(toUtf16(t), t));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(strings.find(texts[i]), indexes[i]);
        EXPECT_EQ(strings[indexes[i]], toUtf16(texts[i]));
    }
    EXPECT_EQ(strings.size(), texts.size());
}

} // namespace
} // namespace quarnel::test
