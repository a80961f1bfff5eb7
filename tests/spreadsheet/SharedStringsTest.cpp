#include "platform/spreadsheet/biff8/SharedStrings.h"

#include "platform/spreadsheet/Utf16.h"

#include <gtest/gtest.h>
#include <set>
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

// Bytes that are no UTF-8 become U+FFFD, one for each maximal bad part (the
// overlong C0 AF is two): found by their bytes or not, they must share the
// one text of the table.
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
    // Müller, U+FFFD, U+FFFD U+FFFD, decomposed Müller, A, a.
    EXPECT_EQ(strings.size(), 6u);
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

// More texts than are remembered, of every length around the hash's word
// size and past what an entry holds: the bytes find a text's own index or
// nothing, never another text's, and the text added last is found.
TEST(SharedStrings, BytesNeverFindAnotherText) {
    SharedStrings strings;
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back(std::string(static_cast<std::size_t>(i % 31), 'x') +
                        std::to_string(i % 500));
    std::vector<std::uint32_t> indexes;
    std::size_t found = 0;
    for (const std::string& t : texts) {
        indexes.push_back(cellIndex(strings, t));
        EXPECT_EQ(strings[indexes.back()], toUtf16(t)) << t;
        if (t.size() <= SharedStrings::LongestRemembered) {
            EXPECT_EQ(strings.find(t), indexes.back()) << t;
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::uint32_t index = strings.find(texts[i]);
        if (index == SharedStrings::NotFound) continue;
        ++found;
        EXPECT_EQ(index, indexes[i]) << texts[i];
    }
    EXPECT_GT(found, 0u);
    EXPECT_EQ(strings.size(), std::set<std::string>(texts.begin(), texts.end()).size());
}

} // namespace
} // namespace quarnel::test
