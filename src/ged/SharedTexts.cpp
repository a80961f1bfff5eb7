#include "SharedTexts.h"

#include "GedLine.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"
#include "runtime/TextDecoder.h"
#include "runtime/Utf16Transcoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

// The first pass reads pieces of this size. Around each "@" it looks back
// over the blanks before "0" and ahead over the id and the tag; the bytes
// it may look at are kept from one piece to the next.
constexpr std::size_t pieceSize = 1 << 20;
constexpr std::size_t lookBack = 128;
constexpr std::size_t lookAhead = 1024;
constexpr std::size_t maxIdSize = 200;

// Texts of up to this size are cached, until all cached texts reach the
// budget; then the cache starts anew.
constexpr std::size_t maxCachedText = 64 << 10;
constexpr std::size_t cacheBudget = 8 << 20;

std::size_t readAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
    for (;;) {
        ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw RuntimeError(err::DeviceIO);
    }
}

// The code units of raw bytes: one byte each, or two for UTF-16, so that
// the first pass finds ASCII structure in every character set.
struct Units {
    const unsigned char* bytes;
    std::ptrdiff_t size;
    std::ptrdiff_t width;
    bool bigEndian;

    // The code unit that starts at byte p; -1 outside the bytes.
    int at(std::ptrdiff_t p) const {
        if (p < 0 || p + width > size) return -1;
        if (width == 1) return bytes[p];
        return bigEndian ? bytes[p] << 8 | bytes[p + 1] : bytes[p] | bytes[p + 1] << 8;
    }
};

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Found {
    std::string id;
    std::ptrdiff_t lineStart;
    SharedTexts::Kind kind;
};

// Whether the "@" at byte u opens the id of a note or source record:
// "0 @N1@ NOTE …" at the start of a line, with the blanks a line may have.
// `atFileStart` tells whether byte p (when outside the bytes) would be the
// first line of the file.
template <class FirstLine>
bool recordLineAt(const Units& s, std::ptrdiff_t u, FirstLine atFirstLine, Found& f) {
    const std::ptrdiff_t w = s.width;
    std::ptrdiff_t q = u - w;
    if (!isBlank(s.at(q))) return false;
    while (isBlank(s.at(q))) q -= w;
    if (s.at(q) != '0') return false;
    for (q -= w; isBlank(s.at(q)); q -= w) {}
    int before = s.at(q);
    if (before == -1 ? !atFirstLine(q + w) : before != '\n' && before != '\r') return false;

    std::ptrdiff_t p = u + w;
    f.id.clear();
    for (int c; (c = s.at(p)) != '@'; p += w) {
        if (c < 0x21 || c >= 0x7F || f.id.size() == maxIdSize) return false;
        f.id.push_back(static_cast<char>(c));
    }
    if (f.id.empty() || !isBlank(s.at(p += w))) return false;
    while (isBlank(s.at(p))) p += w;
    char tag[5];
    std::size_t n = 0;
    for (int c; isLetter(c = s.at(p)); p += w) {
        if (n == sizeof tag) return false;
        tag[n++] = static_cast<char>(c & ~0x20);
    }
    int after = s.at(p);
    if (after != -1 && !isBlank(after) && after != '\n' && after != '\r') return false;
    std::string_view t(tag, n);
    if (t == "NOTE" || t == "SNOTE") f.kind = SharedTexts::Kind::Note;
    else if (t == "SOUR") f.kind = SharedTexts::Kind::Source;
    else return false;
    f.lineStart = q + w;
    return true;
}

// The decoded lines of a file from a byte offset on, read a piece at a time.
class LinesFrom {
public:
    LinesFrom(int fd, std::uint64_t offset, InputEncoding encoding)
        : fd_(fd), offset_(offset), decoder_(encoding) {
        if (isUtf16(encoding)) utf16_.emplace(encoding == InputEncoding::Utf16Be);
    }

    // The next line without its line end; the view stays valid until the
    // next call.
    bool next(std::string_view& line) {
        for (;;) {
            std::size_t e = text_.find_first_of("\r\n", start_);
            // A CR at the end of what was read may have its LF still to come.
            if (e != std::string::npos && (text_[e] == '\n' || e + 1 < text_.size() || end_)) {
                line = decoded(e);
                start_ = e + 1;
                if (text_[e] == '\r' && start_ < text_.size() && text_[start_] == '\n') ++start_;
                return true;
            }
            if (end_) {
                if (start_ >= text_.size()) return false;
                line = decoded(text_.size());
                start_ = text_.size();
                return true;
            }
            more();
        }
    }

private:
    std::string_view decoded(std::size_t end) {
        std::string_view raw(text_.data() + start_, end - start_);
        // UTF-16 is UTF-8 already, transcoded as it was read.
        return utf16_ ? raw : decoder_.decode(raw, scratch_);
    }

    void more() {
        text_.erase(0, start_);
        start_ = 0;
        // Most records are short: the first read is small, later ones grow.
        std::size_t got = readAt(fd_, piece_.data(), readSize_, offset_);
        const char* piece = piece_.data();
        readSize_ = std::min(2 * readSize_, piece_.size());
        offset_ += got;
        if (!utf16_) {
            text_.append(piece, got);
            end_ = got == 0;
            return;
        }
        raw_.append(piece, got);
        std::size_t had = text_.size();
        // A unit of two bytes gives at most three bytes of UTF-8, a pair of
        // units four.
        text_.resize(had + 2 * raw_.size() + Utf16Transcoder::minRoom + 3);
        auto step = utf16_->transcode(reinterpret_cast<const unsigned char*>(raw_.data()),
                                      raw_.size(), text_.data() + had, text_.size() - had);
        raw_.erase(0, step.consumed);
        had += step.written;
        if (got == 0) {
            end_ = true;
            had += utf16_->finish(text_.data() + had);
        }
        text_.resize(had);
    }

    int fd_;
    std::uint64_t offset_;
    TextDecoder decoder_;
    std::optional<Utf16Transcoder> utf16_;
    std::array<char, 64 << 10> piece_;
    std::size_t readSize_ = 1 << 10;
    std::string raw_;  // UTF-16 bytes not yet transcoded
    std::string text_; // bytes read (UTF-8 for UTF-16 input)
    std::size_t start_ = 0;
    bool end_ = false;
    std::string scratch_;
};

bool isTag(const GedLine& g, std::uint32_t key) { return g.key == key && g.tag.size() == 4; }

// Appends the value of a CONC (as it stands) or CONT (after a blank) line;
// false for any other line.
bool continued(std::string& text, const GedLine& g) {
    if (isTag(g, tagKey("CONC"))) text.append(g.value);
    else if (isTag(g, tagKey("CONT"))) text.append(" ").append(unescapedValue(g.value));
    else return false;
    return true;
}

void noteText(LinesFrom& lines, std::string_view own, std::string& text) {
    text.assign(unescapedValue(own));
    std::string_view line;
    while (lines.next(line)) {
        GedLine g = parseGedLine(line);
        if (g.isLevel('0')) break;
        if (g.isLevel('1')) continued(text, g);
    }
}

// The title, else the abbreviation, else the text of a source record, each
// with its continuations; else the text on the record's own line.
void sourceText(LinesFrom& lines, std::string_view own, std::string& text) {
    constexpr std::uint32_t keys[] = {tagKey("TITL"), tagKey("ABBR"), tagKey("TEXT")};
    std::optional<std::string> parts[3];
    std::string ownText(unescapedValue(own));
    bool onOwnLine = true; // level-1 CONC/CONT still continue the record's line
    std::string* current = nullptr;
    std::string_view line;
    while (lines.next(line)) {
        GedLine g = parseGedLine(line);
        if (g.isLevel('0')) break;
        if (g.isLevel('1')) {
            current = nullptr;
            if (onOwnLine && continued(ownText, g)) continue;
            onOwnLine = false;
            for (std::size_t k = 0; k < 3; ++k)
                if (isTag(g, keys[k]) && !parts[k]) current = &parts[k].emplace(unescapedValue(g.value));
        } else if (g.isLevel('2') && current) {
            continued(*current, g);
        }
    }
    for (auto& part : parts)
        if (part && !text::Trim(*part).empty()) return text.assign(*part), void();
    text = std::move(ownText);
}

} // namespace

SharedTexts::SharedTexts(int fd, const EncodingChoice& encoding) : fd_(fd), encoding_(encoding) {}

SharedTexts::~SharedTexts() { ::close(fd_); }

std::unique_ptr<SharedTexts> SharedTexts::index(const std::string& path,
                                                const EncodingChoice& encoding) {
    // Without waiting for a writer, should the path be a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw errorFromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SharedTexts> texts(new SharedTexts(fd, encoding));
    texts->scan();
    texts->sortById();
    return texts;
}

void SharedTexts::scan() {
    const std::ptrdiff_t width = isUtf16(encoding_.encoding) ? 2 : 1;
    const bool bigEndian = encoding_.encoding == InputEncoding::Utf16Be;
    std::vector<unsigned char> buf(pieceSize + lookBack + lookAhead);
    std::uint64_t base = 0; // file offset of buf[0]
    std::size_t have = 0;
    std::size_t from = 0; // bytes before it were looked at with the last piece
    bool end = false;
    Found found;
    auto atFirstLine = [&](std::ptrdiff_t p) { return base + p == encoding_.markLength; };
    for (;;) {
        while (have < buf.size() && !end) {
            std::size_t got = readAt(fd_, buf.data() + have, buf.size() - have, base + have);
            end = got == 0;
            have += got;
        }
        std::size_t to = end ? have : have - lookAhead;
        Units units{buf.data(), static_cast<std::ptrdiff_t>(have), width, bigEndian};
        for (const unsigned char* p = buf.data() + from;
             (p = static_cast<const unsigned char*>(std::memchr(p, '@', buf.data() + to - p)));
             ++p) {
            // In UTF-16 the "@" is the low byte of a unit that starts at an
            // even offset.
            std::ptrdiff_t u = (p - buf.data()) - (bigEndian ? 1 : 0);
            if (width == 2 && ((base + u) % 2 != 0 || units.at(u) != '@')) continue;
            if (recordLineAt(units, u, atFirstLine, found))
                add(found.id, base + found.lineStart, found.kind);
        }
        if (end) return;
        std::size_t keepFrom = (to - lookBack) & ~std::size_t{1};
        std::memmove(buf.data(), buf.data() + keepFrom, have - keepFrom);
        base += keepFrom;
        have -= keepFrom;
        from = to - keepFrom;
    }
}

void SharedTexts::add(std::string_view id, std::uint64_t offset, Kind kind) {
    if (ids_.size() + id.size() > UINT32_MAX) return;
    records_.push_back({offset, static_cast<std::uint32_t>(ids_.size()),
                        static_cast<std::uint16_t>(id.size()), kind});
    ids_.append(id);
}

// Sorted by id for the search; of two records with one id the first in the
// file counts.
void SharedTexts::sortById() {
    auto byId = [this](const Record& a, const Record& b) { return idOf(a) < idOf(b); };
    std::stable_sort(records_.begin(), records_.end(), byId);
    auto sameId = [this](const Record& a, const Record& b) { return idOf(a) == idOf(b); };
    records_.erase(std::unique(records_.begin(), records_.end(), sameId), records_.end());
    records_.shrink_to_fit();
}

const SharedTexts::Record* SharedTexts::find(std::string_view id) const {
    auto it = std::lower_bound(records_.begin(), records_.end(), id,
                               [this](const Record& r, std::string_view key) { return idOf(r) < key; });
    return it != records_.end() && idOf(*it) == id ? &*it : nullptr;
}

bool SharedTexts::readText(const Record& r, std::string& text) const {
    LinesFrom lines(fd_, r.offset, encoding_.encoding);
    std::string_view line;
    if (!lines.next(line)) return false;
    std::string own(parseGedLine(line).value);
    if (r.kind == Kind::Note) noteText(lines, own, text);
    else sourceText(lines, own, text);
    text.assign(text::Trim(text));
    return !text.empty();
}

bool SharedTexts::resolve(std::string_view id, TextArena& texts, std::string_view& text) const {
    const Record* r = find(id);
    if (!r) return false;
    {
        std::lock_guard lock(cacheMutex_);
        if (auto it = cache_.find(r); it != cache_.end()) {
            if (it->second.found) text = texts.keep(it->second.text);
            return it->second.found;
        }
    }
    Cached read;
    read.found = readText(*r, read.text);
    const bool found = read.found;
    if (found) text = texts.keep(read.text);
    remember(r, std::move(read));
    return found;
}

void SharedTexts::remember(const Record* r, Cached&& read) const {
    if (read.text.size() > maxCachedText) return;
    std::size_t cost = read.text.size() + 64; // about what a map entry holds besides
    std::lock_guard lock(cacheMutex_);
    if (cachedBytes_ + cost > cacheBudget) {
        cache_.clear();
        cachedBytes_ = 0;
    }
    if (cache_.emplace(r, std::move(read)).second) cachedBytes_ += cost;
}

} // namespace quarnel
