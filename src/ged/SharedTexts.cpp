#include "SharedTexts.h"

#include "GedLine.h"
#include "runtime/LineEnds.h"
#include "runtime/LineReader.h"
#include "runtime/LinesFrom.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel {

namespace {

// The first pass reads pieces of this size. Around each "@" it looks back
// over the blanks before "0" and ahead over the id and the tag; the bytes
// it may look at are kept from one piece to the next.
constexpr std::size_t pieceSize = 1 << 20;
constexpr std::size_t lookBack = 128;
constexpr std::size_t lookAhead = 1024;
constexpr std::size_t maxIdSize = 200;

// Texts of up to this size are cached, each record's in the slot of its
// number: at most a few MiB a thread, found without a search.
constexpr std::size_t maxCachedText = 2 << 10;
constexpr std::size_t cacheSlots = 2048;

// Records are read from windows of this size, a KiB at a time: one for the
// notes, one for the sources a thread is reading.
constexpr std::size_t windowSize = 256 << 10;
constexpr std::size_t headSize = 1 << 10;

std::atomic<std::uint64_t> instances{0};

std::size_t hashOf(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

// The code units of raw bytes: one byte each, or two for UTF-16, so that
// the first pass finds ASCII structure in every character set.
template <std::ptrdiff_t Width, bool BigEndian> struct Units {
    static constexpr std::ptrdiff_t width = Width;
    static constexpr bool bigEndian = BigEndian;
    const unsigned char* bytes;
    std::ptrdiff_t size;

    // The code unit that starts at byte p; -1 outside the bytes.
    int at(std::ptrdiff_t p) const {
        if (p < 0 || p + Width > size) return -1;
        if (Width == 1) return bytes[p];
        return BigEndian ? bytes[p] << 8 | bytes[p + 1] : bytes[p] | bytes[p + 1] << 8;
    }
};

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Found {
    std::string id;
    std::ptrdiff_t lineStart;
    SharedTexts::Kind kind;
};

// Whether the "@" at byte u opens the id of a note or source record:
// "0 @N1@ NOTE …" at the start of a line, with the blanks a line may have.
// `atFirstLine(p)` tells whether byte p, where the bytes give nothing before
// it, is the start of the file's first line.
template <class Bytes, class FirstLine>
bool recordLineAt(const Bytes& s, std::ptrdiff_t u, FirstLine atFirstLine,
                  SharedTexts::Kinds kinds, Found& f) {
    constexpr std::ptrdiff_t w = Bytes::width;
    std::ptrdiff_t q = u - w;
    if (!isBlank(s.at(q))) return false;
    while (isBlank(s.at(q)))
        q -= w;
    if (s.at(q) != '0') return false;
    for (q -= w; isBlank(s.at(q)); q -= w) {
    }
    int before = s.at(q);
    if (before == -1 ? !atFirstLine(q + w) : before != '\n' && before != '\r') return false;

    // The id up to the next "@", then the tag; the id is copied only for
    // the records wanted. Letters beyond ASCII are part of an id (GEDCOM
    // 5.5.1 allows any character but a blank and @).
    const std::ptrdiff_t idStart = u + w;
    std::ptrdiff_t p = idStart;
    for (int c; (c = s.at(p)) != '@'; p += w)
        if (c < 0x21 || c == 0x7F || p - idStart == static_cast<std::ptrdiff_t>(maxIdSize) * w)
            return false;
    const std::ptrdiff_t idEnd = p;
    if (idEnd == idStart || !isBlank(s.at(p += w))) return false;
    while (isBlank(s.at(p)))
        p += w;
    char tag[5];
    std::size_t n = 0;
    for (int c; isLetter(c = s.at(p)); p += w) {
        if (n == sizeof tag) return false;
        tag[n++] = static_cast<char>(c & ~0x20);
    }
    int after = s.at(p);
    if (after != -1 && !isBlank(after) && after != '\n' && after != '\r') return false;
    std::string_view t(tag, n);
    if (kinds.notesAndSources && (t == "NOTE" || t == "SNOTE"))
        f.kind = SharedTexts::Kind::Note;
    else if (kinds.notesAndSources && t == "SOUR")
        f.kind = SharedTexts::Kind::Source;
    else if (kinds.families && t == "FAM")
        f.kind = SharedTexts::Kind::Family;
    else
        return false;
    f.id.clear();
    for (p = idStart; p < idEnd; p += w) {
        int c = s.at(p);
        // A UTF-16 unit as UTF-8 here; a byte of the other sets as it
        // stands, decoded with the whole id (idInUtf8).
        if (w == 2 && c >= 0x80)
            appendUtf8(f.id, static_cast<char32_t>(c));
        else
            f.id.push_back(static_cast<char>(c));
    }
    f.lineStart = q + w;
    return true;
}

// Whether the byte at i may be the level of a level-0 line: a "0" with a
// line end, blank or tab (or nothing) before it and a blank or tab after it.
bool mayBeLevelZero(const unsigned char* b, std::size_t i, std::size_t size) {
    if (b[i] != '0' || i + 1 >= size || !isBlank(b[i + 1])) return false;
    return i == 0 || isBlank(b[i - 1]) || b[i - 1] == '\n' || b[i - 1] == '\r';
}

// Calls found(i) for each i in [from, to) where mayBeLevelZero holds. A
// level-0 line is one in a dozen or so: sixteen bytes are looked at at once.
template <class Found>
void forEachLevelZero(const unsigned char* b, std::size_t from, std::size_t to, std::size_t size,
                      Found found) {
    // The vector loop looks at the byte before each: the file's first byte
    // has none.
    std::size_t i = from;
    if (i == 0 && i < to) {
        if (mayBeLevelZero(b, 0, size)) found(0);
        i = 1;
    }
#ifdef __SSE2__
    const __m128i zero = _mm_set1_epi8('0'), blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    auto load = [b](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
    };
    for (; i + 16 <= to && i + 17 <= size; i += 16) {
        __m128i here = _mm_cmpeq_epi8(load(i), zero);
        if (_mm_movemask_epi8(here) == 0) continue;
        __m128i before = load(i - 1), after = load(i + 1);
        __m128i lineOrBlank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before, cr)),
                         _mm_or_si128(_mm_cmpeq_epi8(before, blank), _mm_cmpeq_epi8(before, tab)));
        __m128i blankAfter = _mm_or_si128(_mm_cmpeq_epi8(after, blank), _mm_cmpeq_epi8(after, tab));
        auto bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(here, _mm_and_si128(lineOrBlank, blankAfter))));
        for (; bits; bits &= bits - 1)
            found(i + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
#endif
    for (; i < to; ++i)
        if (mayBeLevelZero(b, i, size)) found(i);
}

bool isTag(const GedLine& g, std::uint32_t key) {
    return g.key == key && g.tag.size() == 4;
}

// A record's text is held as long as a line, and a byte more: the scanner
// that takes it then knows that it was cut, and cuts it between characters.
constexpr std::size_t heldText = LineReader::maxLineLength + 1;

void appendHeld(std::string& text, std::string_view more) {
    text.append(more.substr(0, heldText - std::min(text.size(), heldText)));
}

// Appends the value of a CONC (as it stands) or CONT (after a blank) line;
// false for any other line.
bool continued(std::string& text, const GedLine& g) {
    if (isTag(g, tagKey("CONC"))) {
        appendHeld(text, g.value);
    } else if (isTag(g, tagKey("CONT"))) {
        appendHeld(text, " ");
        appendHeld(text, unescapedValue(g.value));
    } else {
        return false;
    }
    return true;
}

void noteText(LinesFrom& lines, std::string_view own, std::string& text) {
    text.assign(unescapedValue(own));
    std::string_view line;
    // The rest of a note held as far as it may be is not read.
    while (text.size() < heldText && lines.next(line)) {
        if (isLevelZeroLine(line)) break;
        GedLine g = parseGedLine(line);
        if (g.isLevel('1')) continued(text, g);
    }
}

// The ids of a family's first 1 HUSB and 1 WIFE, one line each: a line end
// stands in no id.
void familyText(LinesFrom& lines, std::string& text) {
    std::optional<std::string_view> husband, wife;
    std::string kept[2];
    std::string_view line;
    while (lines.next(line)) {
        GedLine g = parseGedLine(line);
        if (g.isLevel('0')) break;
        if (!g.isLevel('1')) continue;
        int which = isTag(g, tagKey("HUSB")) ? 0 : isTag(g, tagKey("WIFE")) ? 1 : -1;
        if (which < 0 || !kept[which].empty()) continue;
        std::string_view id = TakeRecordId(g.value);
        if (id != voidId) kept[which] = id;
    }
    text = kept[0] + "\n" + kept[1];
}

// A line that numbers a record for a program or a database (1 REFN, 1 RIN,
// 1 UID, 1 _UID, 1 EXID, 1 AFN): no text of it.
bool isIdentifier(const GedLine& g) {
    for (std::string_view tag : {"REFN", "RIN", "UID", "_UID", "EXID", "AFN"})
        if (text::Upper(g.tag) == tag) return true;
    return false;
}

// The title, else the abbreviation, else the text of a source record, each
// with its continuations; else the text on the record's own line; else the
// first other level-1 line with a text (LifeLines writes a source's text as
// 1 NOTE, others as 1 AUTH or 1 PUBL).
void sourceText(LinesFrom& lines, std::string_view own, std::string& text) {
    constexpr std::uint32_t keys[] = {tagKey("TITL"), tagKey("ABBR"), tagKey("TEXT")};
    std::optional<std::string> parts[4]; // the last: the first other line with a text
    std::string ownText(unescapedValue(own));
    bool onOwnLine = true; // level-1 CONC/CONT still continue the record's line
    std::string* current = nullptr;
    std::string_view line;
    while (lines.next(line)) {
        if (isLevelZeroLine(line)) break;
        GedLine g = parseGedLine(line);
        if (g.isLevel('1')) {
            current = nullptr;
            if (onOwnLine && continued(ownText, g)) continue;
            onOwnLine = false;
            std::size_t k = 0;
            while (k < 3 && !isTag(g, keys[k]))
                ++k;
            std::string_view value = text::TrimBlanksAndTabs(g.value);
            if (k == 3 && (parts[3] || value.empty() || isPointer(value) || isIdentifier(g) ||
                           isTag(g, tagKey("CONC")) || isTag(g, tagKey("CONT"))))
                continue;
            if (!parts[k]) current = &parts[k].emplace(unescapedValue(g.value));
        } else if (g.isLevel('2') && current) {
            continued(*current, g);
        }
    }
    auto holdsText = [](const std::string& s) { return !text::TrimBlanksAndTabs(s).empty(); };
    for (std::size_t k = 0; k < 3; ++k)
        if (parts[k] && holdsText(*parts[k])) return text.assign(*parts[k]), void();
    text = holdsText(ownText) || !parts[3] ? std::move(ownText) : std::move(*parts[3]);
}

} // namespace

// What each thread keeps of the index it reads, so that no thread waits for
// another: the next records to look at, its cache and its windows.
struct SharedTexts::ThreadState {
    struct Cached {
        const Record* record = nullptr;
        bool found = false;
        std::string text;
    };
    struct Window {
        std::uint64_t at = 0; // file offset of bytes[0]
        std::string bytes;
        std::uint64_t used = 0;
    };

    std::uint64_t instance = 0;
    std::size_t next = 0; // index of the record after the note found last
    // The records found lately by the hash of their id (index + 1; 0 none),
    // the few sources most individuals cite among them.
    std::array<std::pair<std::size_t, std::uint32_t>, 512> recent{};
    std::vector<Cached> cache;
    std::array<Window, 2> windows;
    std::uint64_t uses = 0;
};

SharedTexts::SharedTexts(int fd, std::string path, const EncodingChoice& encoding, Kinds kinds)
    : fd_(fd), path_(std::move(path)), encoding_(encoding), kinds_(kinds), instance_(++instances) {}

SharedTexts::ThreadState& SharedTexts::threadState() const {
    thread_local ThreadState state;
    if (state.instance != instance_) {
        state = ThreadState{};
        state.instance = instance_;
        state.cache.resize(cacheSlots);
    }
    return state;
}

SharedTexts::~SharedTexts() {
    ::close(fd_);
}

std::unique_ptr<SharedTexts> SharedTexts::index(int input, const std::string& path,
                                                const EncodingChoice& encoding, Kinds kinds) {
    struct stat st {};
    if (::fstat(input, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    int fd = ::fcntl(input, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw errorFromErrno(errno, path);
    std::unique_ptr<SharedTexts> texts(new SharedTexts(fd, path, encoding, kinds));
    try {
        texts->scan();
        texts->buildTable();
    } catch (const RuntimeError& e) {
        throw namingPath(e, path);
    }
    return texts;
}

// The first pass on two threads, each over half of the file: it is read
// at the speed of the disk cache, so the search for the records counts.
void SharedTexts::scan() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw RuntimeError(err::DeviceIO);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    size_ = size;
    switch (encoding_.encoding) {
    case InputEncoding::Utf16Le:
        return scanHalves<Units<2, false>>(size);
    case InputEncoding::Utf16Be:
        return scanHalves<Units<2, true>>(size);
    default:
        return scanHalves<Units<1, false>>(size);
    }
}

template <class Bytes> void SharedTexts::scanHalves(std::uint64_t size) {
    // Even, so that a UTF-16 unit is never cut; a small file takes one.
    const std::uint64_t half = size < (4u << 20) ? size : size / 2 & ~std::uint64_t{1};
    Part second;
    std::exception_ptr secondError;
    auto scanSecond = [&] {
        try {
            scanPart<Bytes>(half, size, second);
        } catch (...) {
            secondError = std::current_exception();
        }
    };
    std::thread other;
    if (half < size) try {
            other = std::thread(scanSecond);
        } catch (const std::system_error&) {
            // No second thread: this one scans both halves.
        }
    Part first;
    scanPart<Bytes>(0, half, first);
    if (other.joinable())
        other.join();
    else if (half < size)
        scanSecond();
    if (secondError) std::rethrow_exception(secondError);
    for (const Record& r : second.records)
        first.add(std::string_view(second.ids).substr(r.idAt, r.idSize), r.offset, r.kind);
    ids_ = std::move(first.ids);
    records_ = std::move(first.records);
}

// Finds the records whose line begins at or after byte `begin` and before
// `end` (a record line across `end` belongs here, one across `begin` to the
// part before).
template <class Bytes>
void SharedTexts::scanPart(std::uint64_t begin, std::uint64_t end, Part& part) const {
    constexpr std::ptrdiff_t width = Bytes::width;
    std::vector<unsigned char> buf(pieceSize + lookBack + lookAhead);
    std::uint64_t base = begin > lookBack ? begin - lookBack : 0; // file offset of buf[0]
    std::size_t have = 0;
    std::size_t from = begin - base; // bytes before it were looked at before
    bool eof = false;
    Found found;
    auto atFirstLine = [&](std::ptrdiff_t p) { return base + p == encoding_.markLength; };
    for (;;) {
        while (have < buf.size() && !eof) {
            std::size_t got = readAt(fd_, buf.data() + have, buf.size() - have, base + have, size_);
            eof = got == 0;
            have += got;
        }
        std::size_t to = std::min<std::uint64_t>(eof ? have : have - lookAhead, end - base);
        const bool last = eof || base + to >= end;
        Bytes bytes{buf.data(), static_cast<std::ptrdiff_t>(have)};
        auto take = [&](std::ptrdiff_t u) {
            if (recordLineAt(bytes, u, atFirstLine, kinds_, found))
                part.add(idInUtf8(found.id, width), base + found.lineStart, found.kind);
        };
        if constexpr (width == 1) {
            // Each level-0 line is found by its level.
            forEachLevelZero(buf.data(), from, to, have, [&](std::size_t zero) {
                std::size_t u = zero + 1;
                while (u < have && isBlank(buf[u]))
                    ++u;
                if (u < have && buf[u] == '@') take(static_cast<std::ptrdiff_t>(u));
            });
        } else {
            // By its "@": the low byte of a unit at an even offset.
            constexpr std::ptrdiff_t low = Bytes::bigEndian ? 1 : 0;
            for (const unsigned char* p = buf.data() + from;
                 (p = static_cast<const unsigned char*>(std::memchr(p, '@', buf.data() + to - p)));
                 ++p) {
                std::ptrdiff_t u = (p - buf.data()) - low;
                if ((base + u) % 2 == 0 && bytes.at(u) == '@') take(u);
            }
        }
        if (last) return;
        std::size_t keepFrom = (to - lookBack) & ~std::size_t{1};
        std::memmove(buf.data(), buf.data() + keepFrom, have - keepFrom);
        base += keepFrom;
        have -= keepFrom;
        from = to - keepFrom;
    }
}

void SharedTexts::Part::add(std::string_view id, std::uint64_t offset, Kind kind) {
    if (ids.size() + id.size() > UINT32_MAX) return;
    records.push_back({offset, static_cast<std::uint32_t>(ids.size()),
                       static_cast<std::uint16_t>(id.size()), kind});
    ids.append(id);
}

// Of two records with one id the first in the file counts.
void SharedTexts::buildTable() {
    std::size_t size = 16;
    while (size < 2 * records_.size())
        size *= 2;
    table_.assign(size, 0);
    std::size_t kept = 0; // records_ is compacted in place
    for (std::size_t k = 0; k < records_.size(); ++k) {
        const Record r = records_[k];
        std::size_t i = hashOf(idOf(r)) & (size - 1);
        while (table_[i] != 0 && idOf(records_[table_[i] - 1]) != idOf(r))
            i = (i + 1) & (size - 1);
        if (table_[i] != 0) continue;
        records_[kept++] = r;
        table_[i] = static_cast<std::uint32_t>(kept);
    }
    records_.resize(kept);
    records_.shrink_to_fit();
}

const SharedTexts::Record* SharedTexts::find(std::string_view id, std::size_t hash) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash & mask; table_[i] != 0; i = (i + 1) & mask)
        if (idOf(records_[table_[i] - 1]) == id) return &records_[table_[i] - 1];
    return nullptr;
}

// The first bytes of a record from one of the thread's windows, which are
// read anew where none holds the record.
std::string_view SharedTexts::headOf(ThreadState& state, const Record& r) const {
    ThreadState::Window* w = nullptr;
    for (ThreadState::Window& candidate : state.windows)
        if (r.offset >= candidate.at && r.offset < candidate.at + candidate.bytes.size())
            w = &candidate;
    if (!w) {
        w = &*std::min_element(state.windows.begin(), state.windows.end(),
                               [](const auto& a, const auto& b) { return a.used < b.used; });
        w->bytes.resize(windowSize);
        w->bytes.resize(readAt(fd_, w->bytes.data(), windowSize, r.offset, size_));
        w->at = r.offset;
    }
    w->used = ++state.uses;
    std::size_t from = r.offset - w->at;
    return std::string_view(w->bytes).substr(from, headSize);
}

// Pointers are compared in the text the scanner sees, decoded from the
// file's character set: an id with letters beyond ASCII ("@Nö4@") is
// decoded as its lines are.
std::string_view SharedTexts::idInUtf8(std::string& id, std::ptrdiff_t width) const {
    if (width == 2 || std::all_of(id.begin(), id.end(), [](char c) { return c > 0; })) return id;
    std::string scratch;
    std::string_view decoded = TextDecoder(encoding_.encoding).decode(id, scratch);
    if (decoded.data() != id.data()) id.assign(decoded);
    return id;
}

bool SharedTexts::readText(ThreadState& state, const Record& r, std::string& text) const {
    // A view of the thread's window, which stays as it is until the thread
    // asks for the next record.
    const std::string_view head = headOf(state, r);
    LinesFrom lines(fd_, size_, r.offset, encoding_.encoding, head, idOf(r));
    std::string_view line;
    if (!lines.next(line)) return false;
    // The record must still stand where the first pass found it: a file
    // rewritten in place would hand every person another record's text.
    GedLine first = parseGedLine(line);
    if (!first.isLevel('0') || first.xref.size() != r.idSize + 2 ||
        first.xref.substr(1, r.idSize) != idOf(r))
        throw LineReader::changedWhileRead();
    // Taken by noteText and sourceText before they read the next line.
    std::string_view own = first.value;
    if (r.kind == Kind::Family) {
        familyText(lines, text);
        return true;
    }
    if (r.kind == Kind::Note)
        noteText(lines, own, text);
    else
        sourceText(lines, own, text);
    text.assign(text::TrimBlanksAndTabs(text));
    return !text.empty();
}

SharedTexts::Resolved SharedTexts::resolve(std::string_view id, TextArena& texts,
                                           std::string_view& text) const {
    return textOf(id, false, texts, text);
}

void SharedTexts::parentsOf(std::string_view id, TextArena& texts, std::string_view& husband,
                            std::string_view& wife) const {
    std::string_view text;
    if (textOf(id, true, texts, text) != Resolved::Text) return;
    std::size_t end = text.find('\n');
    husband = text.substr(0, end);
    wife = text.substr(end + 1);
}

SharedTexts::Resolved SharedTexts::textOf(std::string_view id, bool family, TextArena& texts,
                                          std::string_view& text) const {
    ThreadState& state = threadState();
    // Most files cite their notes in the order the note records stand (a
    // note for each individual), so the record after the last one found is
    // looked at first: it lies in memory beside it, where the table's slot
    // for a hash lies anywhere.
    const Record* r = nullptr;
    if (state.next < records_.size() && idOf(records_[state.next]) == id) {
        r = &records_[state.next];
    } else {
        const std::size_t hash = hashOf(id);
        auto& [recentHash, index] = state.recent[hash % state.recent.size()];
        if (index != 0 && recentHash == hash && idOf(records_[index - 1]) == id) {
            r = &records_[index - 1];
        } else {
            if (!(r = find(id, hash))) return Resolved::NoRecord;
            recentHash = hash;
            index = static_cast<std::uint32_t>(r - records_.data()) + 1;
        }
    }
    // A note pointer to a family, or a family link to a note, finds no
    // record of its kind.
    if ((r->kind == Kind::Family) != family) return Resolved::NoRecord;
    if (r->kind == Kind::Note) state.next = static_cast<std::size_t>(r - records_.data()) + 1;
    ThreadState::Cached& slot =
        state.cache[static_cast<std::size_t>(r - records_.data()) % cacheSlots];
    if (slot.record != r) {
        std::string read;
        bool found = false;
        try {
            found = readText(state, *r, read);
        } catch (const RuntimeError& e) {
            throw namingPath(e, path_);
        }
        if (read.size() > maxCachedText) {
            if (!found) return Resolved::NoText;
            text = texts.keep(read);
            return Resolved::Text;
        }
        slot = {r, found, std::move(read)};
    }
    if (!slot.found) return Resolved::NoText;
    text = texts.keep(slot.text);
    return Resolved::Text;
}

} // namespace quarnel
