#include "runtime/NumberFormat.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

#include <gtest/gtest.h>

using namespace quarnel;
using namespace quarnel::text;

TEST(Text, CountsCharactersNotBytes) {
    EXPECT_EQ(Len("Köln"), 4u);
    EXPECT_EQ(Len(""), 0u);
    EXPECT_EQ(Len("Łódź 𝔊"), 6u);
    EXPECT_EQ(Left("Köln", 2), "Kö");
    EXPECT_EQ(Right("Düsseldorf", 4), "dorf");
    EXPECT_EQ(Right("Köln", 3), "öln");
    EXPECT_EQ(Mid("Würzburg", 2, 3), "ürz");
    EXPECT_EQ(Mid("Würzburg", 5), "burg");
    EXPECT_EQ(InStr("Groß/Schäfer/", "/"), 5u);
    EXPECT_EQ(InStr("Groß/Schäfer/", "/", 6), 13u);
    EXPECT_EQ(InStr("Köln", "x"), 0u);
}

TEST(Text, LengthBeyondTheEndTakesWhatIsThere) {
    EXPECT_EQ(Left("ab", 10), "ab");
    EXPECT_EQ(Right("ab", 10), "ab");
    EXPECT_EQ(Mid("ab", 5, 2), "");
    EXPECT_EQ(Mid("äb", 2, 9), "b");
}

TEST(Text, NegativeLengthOrStartBelowOneIsError5) {
    auto number = [](auto call) {
        try {
            call();
        } catch (const RuntimeError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([] { Left("abc", -1); }), 5);
    EXPECT_EQ(number([] { Right("abc", -1); }), 5);
    EXPECT_EQ(number([] { Mid("abc", 0, 1); }), 5);
    EXPECT_EQ(number([] { Mid("abc", 1, -2); }), 5);
    EXPECT_EQ(number([] { InStr("abc", "b", 0); }), 5);
}

TEST(Text, TrimRemovesBlanksOnly) {
    EXPECT_EQ(Trim("  Köln  "), "Köln");
    EXPECT_EQ(Trim("\tKöln "), "\tKöln");
    EXPECT_EQ(Trim("   "), "");
}

TEST(Text, TrimBlanksAndTabsRemovesBoth) {
    EXPECT_EQ(TrimBlanksAndTabs(" \tKöln\t "), "Köln");
    EXPECT_EQ(TrimBlanksAndTabs("Bad\tHonnef"), "Bad\tHonnef");
    EXPECT_EQ(TrimBlanksAndTabs("\t \t"), "");
    EXPECT_EQ(TrimBlanksAndTabs(""), "");
}

TEST(Text, UpperKeepsEveryCharacterInPlace) {
    EXPECT_EQ(Upper("müller straße œuvre ÿ žak"), "MÜLLER STRAßE ŒUVRE Ÿ ŽAK");
    EXPECT_EQ(Upper("12 jan 1900"), "12 JAN 1900");
    EXPECT_EQ(Upper("÷ é"), "÷ É");
}

TEST(NumberFormat, GroupsWithGermanDots) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    for (auto [value, text] : {Case{0, "0"}, Case{7, "7"}, Case{999, "999"}, Case{1000, "1.000"},
                               Case{1234, "1.234"}, Case{1234567, "1.234.567"},
                               Case{-1234, "-1.234"}, Case{2147483647, "2.147.483.647"}})
        EXPECT_EQ(formatGrouped(value), text) << value;
}
