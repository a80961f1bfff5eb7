#pragma once

#include "TextDecoder.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// Reads a file as a stream of lines. A line ends at LF, CR LF or a lone CR; a
// leading UTF-8 byte-order mark is dropped; the last line needs no line end.
// Each line is decoded to UTF-8 by the TextDecoder. Memory stays at one buffer
// of 1 MiB, grown only for a line longer than that.
//
// Failures raise RuntimeError: 53 missing file, 76 missing folder, 70 no
// permission, 57 a read error of the device.
class LineReader {
public:
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end; false at the end of the input.
    // The view stays valid until the next call.
    bool next(std::string_view& line);

    // Bytes consumed so far (for progress and tests).
    std::size_t bytesRead() const { return consumed_; }

    void close() noexcept;

private:
    bool refill();
    bool findLineEnd(std::size_t& stop, bool& ascii);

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
    bool atStart_ = true;
    TextDecoder decoder_;
    std::string scratch_;
};

} // namespace quarnel
