#pragma once

#include <cstddef>

namespace quarnel {

// Turns a stream of UTF-16 bytes into UTF-8, a piece at a time: the caller
// feeds what it has read, and a surrogate pair split between two pieces is
// joined. A surrogate without its partner becomes U+FFFD.
class Utf16Transcoder {
public:
    // Room the output must have for transcode() to make progress.
    static constexpr std::size_t minRoom = 8;

    explicit Utf16Transcoder(bool bigEndian) : bigEndian_(bigEndian) {}

    struct Step {
        std::size_t consumed; // input bytes used, always even
        std::size_t written;  // UTF-8 bytes written
    };

    // Transcodes whole units of `in` to `out` while at least minRoom bytes of
    // room are left. An odd last byte is not consumed.
    Step transcode(const unsigned char* in, std::size_t size, char* out, std::size_t room);

    // The end of the input: a high surrogate still waiting for its partner
    // becomes U+FFFD. Returns the bytes written (0 or 3) to out, which needs
    // room for 3.
    std::size_t finish(char* out);

private:
    bool bigEndian_;
    char16_t pendingHigh_ = 0;
};

} // namespace quarnel
