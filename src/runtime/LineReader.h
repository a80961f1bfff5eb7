#pragma once

#include "EncodingDetection.h"
#include "TextDecoder.h"
#include "Utf16Transcoder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// Reads a file as a stream of lines of UTF-8 text. A line ends at LF, CR LF or
// a lone CR; the last line needs no line end.
//
// The character set is decided once, from the first 64 KiB (see
// detectEncoding), unless the caller names one. A byte-order mark is dropped.
// UTF-16 is transcoded to UTF-8 as it is read, before lines are split, since
// half of a UTF-16 character can look like a line end. Lines of other
// character sets are split first and decoded by the TextDecoder, except lines
// of pure ASCII, which every supported set keeps as they are. Malformed input
// never stops the reading: it turns into U+FFFD (or, for an odd last byte of
// UTF-16, is dropped).
//
// Memory stays at one buffer of 1 MiB (two for UTF-16), grown only for a line
// longer than that.
//
// Failures raise RuntimeError: 53 missing file, 76 missing folder, 70 no
// permission, 57 a read error of the device.
class LineReader {
public:
    explicit LineReader(const std::string& path,
                        std::optional<InputEncoding> encoding = std::nullopt);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end; false at the end of the input.
    // The view stays valid until the next call.
    bool next(std::string_view& line);

    // Instead of lines: the input in blocks of whole lines, each ending
    // right before a line of level 0 ("0 …" or "0" alone) or at the end of
    // the input, so that blocks can be scanned apart from each other. A block
    // holds about `size` bytes where the input allows; it is read into the
    // start of `into` (grown as needed, possibly beyond the block) and its
    // length set in `length`.
    //   Lines  a block was read
    //   End    the input is used up
    //   Long   no level-0 line within maxBlock bytes: nothing was taken;
    //          the rest is to be read with next()
    // next() may follow nextBlock(), not precede it.
    enum class Block { Lines, End, Long };
    static constexpr std::size_t maxBlock = 16u << 20;
    Block nextBlock(std::vector<char>& into, std::size_t& length, std::size_t size);

    // The character set the file is read in; reads the start of the file
    // when no line has been read yet.
    const EncodingChoice& encoding();

    // Bytes consumed so far, after transcoding (for progress and tests).
    std::size_t bytesRead() const { return consumed_; }

    void close() noexcept;

private:
    // Called once a file or once a buffer: kept out of next(), so that the
    // optimiser can inline the scanner's work into the line loop instead.
    [[gnu::noinline]] void detect();
    [[gnu::noinline]] void refill();
    void refillBytes();
    void refillTranscoded();
    std::size_t readSome(char* into, std::size_t size);
    void compact();
    bool findLineEnd(std::size_t& stop, bool& ascii);
    std::size_t readInto(std::vector<char>& into, std::size_t have, std::size_t want);
    void keep(const char* bytes, std::size_t n);
    Block bufferedBlock(std::vector<char>& into, std::size_t& length, std::size_t size);

    std::string path_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t scanned_ = 0; // bytes after start_ known to hold no line end
    bool scannedAscii_ = true;
    std::size_t consumed_ = 0;
    bool eof_ = false;
    bool skipLf_ = false; // a CR ended the buffer: an LF right after it belongs to it
    bool detected_ = false;
    std::optional<InputEncoding> chosen_;
    EncodingChoice choice_;
    TextDecoder decoder_;
    std::string scratch_;

    // UTF-16 only: the bytes as read, before transcoding into buf_.
    std::optional<Utf16Transcoder> utf16_;
    std::vector<unsigned char> raw_;
    std::size_t rawStart_ = 0;
    std::size_t rawEnd_ = 0;
    bool rawEof_ = false;
};

} // namespace quarnel
