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
