#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace quarnel {

// Storage for the texts of many small records: copies are placed one after
// the other in large chunks and stay where they are until clear(), so views
// of them stay valid while more are added. Growing the text that was placed
// last happens in place as long as its chunk has room, so a note that grows
// line by line is not copied each time. A text that has a chunk to itself
// grows with its chunk: only then does it move, and the view of it before
// the append is gone, so that a long note is held once, not once for each
// size it had.
class TextArena {
public:
    // A copy of `text`.
    std::string_view keep(std::string_view text) { return append({}, text, {}); }
    // `field` followed by `a` and `b`. `field` is extended in place when it
    // is the text placed last; otherwise it is copied first. Either of `a`
    // and `b` may be part of a text in the arena.
    std::string_view append(std::string_view field, std::string_view a, std::string_view b = {});
    // Forgets every text but keeps the first chunk's memory.
    void clear();

private:
    char* room(std::string_view field, std::string_view a, std::string_view b);
    char* regrow(std::size_t size);
    void addChunk(std::size_t size);
    bool inLastChunk(std::string_view text) const;

    struct Free {
        void operator()(char* chunk) const noexcept { std::free(chunk); }
    };
    std::vector<std::unique_ptr<char[], Free>> chunks_;
    std::size_t firstSize_ = 0;
    char* top_ = nullptr;   // where the next text goes
    char* limit_ = nullptr; // end of the current chunk
};

} // namespace quarnel
