#include "runtime/TextArena.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace quarnel;

// Records keep views of the arena's texts while more are added: none of them
// may move or change, whatever size the texts have.
TEST(TextArena, TextsStayWhereTheyAreWhileMoreAreAdded) {
    TextArena arena;
    std::vector<std::pair<std::string_view, std::string>> kept;
    for (std::size_t i = 0; i < 3000; ++i) {
        // Small texts fill chunks; every 500th is larger than a chunk.
        std::string text(i % 500 == 499 ? 100'000 : i % 37 + 1, static_cast<char>('a' + i % 26));
        kept.emplace_back(arena.keep(text), text);
    }
    for (const auto& [view, text] : kept) ASSERT_EQ(view, text);
}

TEST(TextArena, AppendsInPlaceOnlyToTheTextPlacedLast) {
    TextArena arena;
    std::string_view note = arena.keep("Anfang");
    std::string_view grown = arena.append(note, " und", " mehr");
    EXPECT_EQ(grown, "Anfang und mehr");
    EXPECT_EQ(grown.data(), note.data());

    // Another text placed after it: the note is copied before it grows, and
    // the other text keeps its bytes.
    std::string_view other = arena.keep("Quelle");
    std::string_view again = arena.append(grown, "; ", "Ende");
    EXPECT_EQ(again, "Anfang und mehr; Ende");
    EXPECT_NE(again.data(), grown.data());
    EXPECT_EQ(other, "Quelle");
    EXPECT_EQ(grown, "Anfang und mehr");

    // A text from outside (a view of the input) is copied before it grows.
    std::string input = "Karl";
    std::string_view joined = arena.append(input, " ", "Meier");
    EXPECT_EQ(joined, "Karl Meier");
    EXPECT_EQ(input, "Karl");
    EXPECT_EQ(arena.append(joined, "", ""), "Karl Meier");
}

TEST(TextArena, ClearKeepsOneChunkAndStartsAgain) {
    TextArena arena;
    const char* start = arena.keep("eins").data();
    arena.keep(std::string(200'000, 'x'));
    arena.clear();
    std::string_view after = arena.keep("zwei");
    EXPECT_EQ(after, "zwei");
    EXPECT_EQ(after.data(), start);
}

// A note that grows a line at a time comes to have a chunk to itself, which
// then grows with it; the texts before and after it keep their bytes, and
// the note is whole whether it had to move or not.
TEST(TextArena, ATextAloneInItsChunkGrowsWithIt) {
    TextArena arena;
    std::string_view before = arena.keep("1900");
    std::string_view note = arena.keep("Anfang");
    std::string expected = "Anfang";
    for (int i = 0; i < 3000; ++i) {
        std::string line(1000, static_cast<char>('a' + i % 26));
        note = arena.append(note, i % 2 ? " " : "", line);
        expected += (i % 2 ? " " : "") + line;
    }
    ASSERT_EQ(note, expected);
    // A part of the note itself appended to it comes out as it was.
    note = arena.append(note, note.substr(0, 6), note.substr(6, 994));
    expected += expected.substr(0, 1000);
    ASSERT_EQ(note, expected);
    std::string_view after = arena.keep("Köln");
    note = arena.append(note, "; Ende");
    expected += "; Ende";
    EXPECT_EQ(note, expected);
    EXPECT_EQ(before, "1900");
    EXPECT_EQ(after, "Köln");
    arena.clear();
    EXPECT_EQ(arena.keep("zwei"), "zwei");
}
