#pragma once

#include "LineEnds.h"
#include "TextDecoder.h"

#include <string>
#include <string_view>

namespace quarnel {

// The lines of a block that LineReader::nextBlock handed out, split and
// decoded as LineReader::next() would give them.
class BlockLines {
public:
    BlockLines(std::string_view block, TextDecoder decoder)
        : p_(block.data()), end_(block.data() + block.size()), decoder_(decoder),
          // One look at the whole block spares each of its lines its own:
          // line ends never stand inside a UTF-8 character.
          keepAll_(decoder.keepsUtf8() && isValidUtf8(block)) {}

    // The next line without its line end; false after the last. The view
    // stays valid until the next call.
    bool next(std::string_view& line) {
        if (p_ == end_) return false;
        LineEndSearch search = findLineEnd(p_, end_);
        std::string_view raw(p_, static_cast<std::size_t>(search.stop - p_));
        p_ = afterLineEnd(search.stop, end_);
        line = search.ascii || keepAll_ ? raw : decoder_.decode(raw, scratch_);
        return true;
    }

private:
    const char* p_;
    const char* end_;
    TextDecoder decoder_;
    bool keepAll_;
    std::string scratch_;
};

} // namespace quarnel
