#include "TextArena.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace quarnel {

namespace {

constexpr std::size_t chunkSize = 64 << 10;

} // namespace

std::string_view TextArena::append(std::string_view field, std::string_view a, std::string_view b) {
    std::size_t more = a.size() + b.size();
    if (more == 0) return field;
    char* start = room(field, a, b);
    char* out = start + field.size();
    // memmove: `a` or `b` may lie in the old chunk that room() left behind,
    // never in the bytes it handed out.
    std::memmove(out, a.data(), a.size());
    if (!b.empty()) std::memmove(out + a.size(), b.data(), b.size());
    top_ = out + more;
    return {start, field.size() + more};
}

// The start of `field.size() + more` bytes whose first field.size() hold
// `field`: where the field stands when it ends at the top and the rest fits,
// else at the top of this or a new chunk, with the field copied there.
char* TextArena::room(std::string_view field, std::string_view a, std::string_view b) {
    const std::size_t more = a.size() + b.size();
    bool last = !field.empty() && field.data() + field.size() == top_;
    if (last && static_cast<std::size_t>(limit_ - top_) >= more)
        return const_cast<char*>(field.data());
    std::size_t need = field.size() + more;
    if (static_cast<std::size_t>(limit_ - top_) < need) {
        // A text that outgrows its chunk gets one twice its size, so that
        // growing it a line at a time moves it only a few dozen times.
        std::size_t size = std::max(chunkSize, 2 * need);
        // A text alone in its chunk takes the chunk along: the old copy
        // does not stay beside the new one.
        if (last && field.data() == chunks_.back().get() && !inLastChunk(a) && !inLastChunk(b))
            return regrow(size);
        addChunk(size);
    }
    if (!field.empty()) std::memmove(top_, field.data(), field.size());
    return top_;
}

// The last chunk at `size` bytes, with the text it holds. realloc moves a
// large chunk's pages rather than copying them, where the allocator can.
char* TextArena::regrow(std::size_t size) {
    char* chunk = static_cast<char*>(std::realloc(chunks_.back().get(), size));
    if (!chunk) throw std::bad_alloc();
    static_cast<void>(chunks_.back().release());
    chunks_.back().reset(chunk);
    if (chunks_.size() == 1) firstSize_ = size;
    limit_ = chunk + size;
    return chunk;
}

void TextArena::addChunk(std::size_t size) {
    // Not zeroed: every byte is written before a view shows it.
    char* chunk = static_cast<char*>(std::malloc(size));
    if (!chunk) throw std::bad_alloc();
    chunks_.emplace_back(chunk);
    if (chunks_.size() == 1) firstSize_ = size;
    top_ = chunk;
    limit_ = chunk + size;
}

bool TextArena::inLastChunk(std::string_view text) const {
    if (text.empty() || chunks_.empty()) return false;
    std::less_equal<const char*> before;
    return before(chunks_.back().get(), text.data()) && !before(limit_, text.data());
}

void TextArena::clear() {
    // Chunks made for more than an ordinary record's texts do not stay.
    if (chunks_.size() > 1) chunks_.resize(1);
    if (firstSize_ > chunkSize) chunks_.clear();
    if (chunks_.empty()) {
        top_ = limit_ = nullptr;
        return;
    }
    top_ = chunks_.front().get();
    limit_ = top_ + firstSize_;
}

} // namespace quarnel
