#pragma once

#include "TextDecoder.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

// The lines of a block that LineReader::nextBlock handed out, split and
// decoded as LineReader::next() would give them.
//
// The block is classified 64 bytes at a time into two bit masks: the line
// ends (LF, CR), and the bytes that keep a line from being passed on as it
// stands. For a decoder that keeps UTF-8 those are the bytes above 0x7F that
// are not part of a two-byte UTF-8 letter (umlauts, ß, most accents); for
// any other decoder, every byte above 0x7F. A line without such a byte is
// passed on as it is; the others go through the decoder, which deals with
// the rarer letters and with malformed bytes. Lines are then found by
// counting bits instead of looking at each byte.
class BlockLines {
public:
    // How wide the vectors are that classify the bytes: the widest this
    // processor has (32 or 16 bytes), 16 bytes, or none (tests compare them).
    enum class Vectors { Widest, Sse2, None };

    BlockLines(std::string_view block, TextDecoder decoder, Vectors vectors = Vectors::Widest);

    // The whole block: a line that lies in it was handed out as it stands.
    std::string_view block() const { return block_; }

    // The next line without its line end; false after the last. The view
    // stays valid until the next call.
    [[gnu::always_inline]] bool next(std::string_view& line) {
        if (p_ >= end_) return false;
        const char* stop;
        const char* after;
        for (;;) {
            if (ends_) {
                unsigned k = static_cast<unsigned>(__builtin_ctzll(ends_));
                ends_ &= ends_ - 1;
                stop = base_ + k;
                after = stop + 1 + ((crLf_ >> k) & 1);
                break;
            }
            // The rest of the chunk belongs to the line.
            if (marks_ && fromLineStart(marks_)) marked_ = true;
            if (!nextChunk()) {
                stop = after = end_;
                marked_ = marked_ || carry_; // a lead byte at the very end
                break;
            }
        }
        // The line end itself counts: a lone lead byte marks the byte after it.
        if (marks_ && fromLineStart(marks_) & upTo(stop)) marked_ = true;
        std::string_view raw(p_, static_cast<std::size_t>(stop - p_));
        p_ = after;
        ++count_;
        if (!marked_) {
            line = raw;
            return true;
        }
        marked_ = false;
        line = decoder_.decode(raw, scratch_);
        return true;
    }

    // The number of lines handed out so far.
    std::size_t count() const { return count_; }

    // The bit masks of 64 bytes: bit i stands for byte i.
    struct Masks {
        std::uint64_t lf = 0;
        std::uint64_t cr = 0;
        std::uint64_t high = 0; // above 0x7F
        std::uint64_t lead = 0; // 0xC2-0xDF: the first byte of a two-byte letter
        std::uint64_t cont = 0; // 0x80-0xBF: a continuation byte
    };
    using Classify = Masks (*)(const char* bytes);

private:
    // The bits of a chunk mask from the current line's start on.
    std::uint64_t fromLineStart(std::uint64_t mask) const {
        auto offset = p_ - base_;
        if (offset <= 0) return mask;
        return offset >= 64 ? 0 : mask & (~0ull << offset);
    }

    // The bits of a chunk mask up to and including `stop`.
    std::uint64_t upTo(const char* stop) const {
        auto k = stop - base_;
        return k >= 63 ? ~0ull : (2ull << k) - 1;
    }

    // Classifies the next 64 bytes; false at the end of the block.
    bool nextChunk();

    std::string_view block_;
    const char* p_; // start of the next line
    const char* end_;
    const char* base_;          // start of the chunk the masks describe
    const char* next_;          // start of the chunk after it
    std::uint64_t ends_ = 0;    // line ends of the chunk not yet handed out
    std::uint64_t crLf_ = 0;    // the CRs among them that an LF follows
    std::uint64_t crCarry_ = 0; // 1: the chunk before ended in a CR
    std::uint64_t marks_ = 0;   // bytes that need the decoder
    std::uint64_t carry_ = 0;   // 1: the chunk ended in a two-byte lead byte
    bool marked_ = false;       // the current line needs the decoder
    std::size_t count_ = 0;
    Classify classify_;
    TextDecoder decoder_;
    bool keepsUtf8_;
    std::string scratch_;
};

} // namespace quarnel
