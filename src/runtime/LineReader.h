#pragma once

#include "EncodingDetection.h"
#include "RuntimeError.h"
#include "TextDecoder.h"
#include "Utf16Transcoder.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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
// longer than that, and never beyond the longest line the reader holds
// (maxLineLength, or what setLineLimit says): a longer line ends the reading
// with error 7, naming its number. Before it grows for a line, the reader
// asks whether the line is needed at all (see skipUnneeded): a line nobody
// needs is read past in pieces, however long it is.
//
// A regular file that ends before the size it had when it was opened was
// cut short while it was read: error 62, since what is missing would be
// lost without a word. A pipe or a device has no size to compare.
//
// Failures raise RuntimeError: 53 missing file, 76 missing folder, 70 no
// permission, 57 a read error of the device, 62 a file cut short, 7 a line
// too long.
// The reading ended at the request of whileWaiting's `stop`.
struct ReadStopped : std::exception {
    const char* what() const noexcept override { return "Lesen abgebrochen"; }
};

class LineReader {
public:
    // The longest line held by default: far beyond any text a genealogy
    // program writes on one line, and small enough that a file of endless
    // bytes without a line end (a device, a damaged file) cannot take all
    // the memory there is.
    static constexpr std::size_t maxLineLength = 64u << 20;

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
    static_assert(maxBlock < maxLineLength, "a line in a block is never too long to hold");
    Block nextBlock(std::vector<char>& into, std::size_t& length, std::size_t size);

    // The character set the file is read in; reads the start of the file
    // when no line has been read yet.
    const EncodingChoice& encoding();

    // Bytes consumed so far, after transcoding (for progress and tests).
    std::size_t bytesRead() const { return consumed_; }

    // Decides from the start of a line that is longer than the buffer (or
    // the limit) whether the whole line is needed; it is given the line's
    // first `lineHeadSize` bytes, as they stand in the file. For a line it
    // declines, next() hands out only these bytes, as if the line ended
    // there, and reads past the rest without keeping it.
    using LineCheck = std::function<bool(std::string_view head)>;
    static constexpr std::size_t lineHeadSize = 4u << 10;
    void skipUnneeded(LineCheck needed) { needed_ = std::move(needed); }

    // Error 62 for a file that was cut short while it was read; also for
    // the other readers of the file.
    static RuntimeError cutShort();
    // Error 62 for a file rewritten while it was read: a record looked up
    // where it stood is not there any more.
    static RuntimeError changedWhileRead();

    // The open file, for readers of the same file at other offsets (pread).
    int fd() const { return fd_; }

    // While the input keeps the reader waiting (a FIFO or a terminal whose
    // writer sends nothing), `stop` is asked at least once a second, and
    // whenever a signal arrives; once it says true the reading ends with
    // ReadStopped. A regular file never waits.
    void whileWaiting(std::function<bool()> stop) { stopAsked_ = std::move(stop); }

    // The longest line next() hands out whole, instead of maxLineLength.
    void setLineLimit(std::size_t bytes) { lineLimit_ = bytes; }

    // The number of the line next() handed out last, counting from 1;
    // lines handed out in blocks count when the caller reports them.
    std::uint64_t lineNumber() const { return lineNumber_; }
    void countLines(std::uint64_t lines) { lineNumber_ += lines; }

    void close() noexcept;

private:
    void waitForInput();
    std::function<bool()> stopAsked_;

    // The buffer: grown without writing its new bytes, so that the part of a
    // large buffer that no line reaches costs no memory, and by realloc,
    // which moves the pages of a large one instead of holding it twice.
    class Buffer {
    public:
        explicit Buffer(std::size_t size) { resize(size); }
        char* data() { return bytes_.get(); }
        const char* data() const { return bytes_.get(); }
        std::size_t size() const { return size_; }
        char& operator[](std::size_t i) { return bytes_.get()[i]; }
        char operator[](std::size_t i) const { return bytes_.get()[i]; }
        // Keeps the first min(size(), size) bytes.
        void resize(std::size_t size);

    private:
        struct Free {
            void operator()(char* p) const noexcept;
        };
        std::unique_ptr<char, Free> bytes_;
        std::size_t size_ = 0;
    };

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
    [[gnu::noinline]] bool longLine(std::string_view& line);
    [[gnu::noinline]] void skipRest();
    [[gnu::noinline]] void shrink();
    [[noreturn]] void lineTooLong() const;
    void checkWhole();
    Block bufferedBlock(std::vector<char>& into, std::size_t& length, std::size_t size);

    std::string path_;
    int fd_ = -1;
    Buffer buf_;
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
    // A regular file's size at open; -1 for anything else.
    std::int64_t sizeAtOpen_ = -1;
    std::uint64_t rawRead_ = 0; // bytes read from the file
    std::uint64_t lineNumber_ = 0;
    std::size_t lineLimit_ = maxLineLength;
    LineCheck needed_;
    bool lineChecked_ = false; // the line that fills the buffer was checked
    bool skipping_ = false;    // the rest of a line nobody needs is read past
    bool grown_ = false;       // the buffer was grown for a long line

    // UTF-16 only: the bytes as read, before transcoding into buf_.
    std::optional<Utf16Transcoder> utf16_;
    std::vector<unsigned char> raw_;
    std::size_t rawStart_ = 0;
    std::size_t rawEnd_ = 0;
    bool rawEof_ = false;
};

} // namespace quarnel
