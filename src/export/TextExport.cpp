#include "TextExport.h"

#include "FamilienTable.h"
#include "runtime/FileSink.h"
#include "runtime/LineWriter.h"

#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel {

namespace {

constexpr std::array<std::string_view, FieldSelection::BoxCount> headerLabels = {
    "Index#",
    "Nachname#Vorname#",
    "Geburtsdatum#Gebortsort#",
    "Taufdatum#Taufort#",
    "Todesdatum#Todesort#",
    "Beruf#",
    "Geschlecht#",
    "Family#",
    "Anmerkungen#",
    "Quellen",
    "Eltern#Vater#Mutter#",
    "",
};

// Most fields are a few bytes long: copied inline, without a call, by two
// overlapping loads and stores.
template <class Word> void copyOverlapping(char* out, const char* from, std::size_t n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + n - sizeof tail, &tail, sizeof tail);
}

void copyField(char* out, std::string_view value) {
    const char* from = value.data();
    std::size_t n = value.size();
    if (n > 16)
        std::memcpy(out, from, n);
    else if (n >= 8)
        copyOverlapping<std::uint64_t>(out, from, n);
    else if (n >= 4)
        copyOverlapping<std::uint32_t>(out, from, n);
    else if (n >= 2)
        copyOverlapping<std::uint16_t>(out, from, n);
    else if (n == 1)
        *out = *from;
}

// A # inside a value would shift every later column of its line: in the text
// file it is written as the full-width number sign.
constexpr std::string_view hashInValue = "\xEF\xBC\x83"; // U+FF03

// The number of # in s, sixteen bytes at a time: this runs once per line.
std::size_t hashes(std::string_view s) {
#ifdef __SSE2__
    if (s.size() >= 16) {
        // A byte of `found` counts the matches of its column, up to 255.
        const __m128i hash = _mm_set1_epi8('#'), none = _mm_setzero_si128();
        __m128i found = none;
        std::size_t n = 0, blocks = 0;
        auto sum = [&] {
            __m128i sums = _mm_sad_epu8(found, none);
            n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            found = none;
            blocks = 0;
        };
        auto count = [&](const char* at, __m128i keep) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            found = _mm_sub_epi8(found, _mm_and_si128(_mm_cmpeq_epi8(bytes, hash), keep));
            if (++blocks == 255) sum();
        };
        const __m128i all = _mm_set1_epi8(-1);
        std::size_t i = 0;
        for (; i + 16 <= s.size(); i += 16)
            count(s.data() + i, all);
        if (i < s.size()) {
            // The last sixteen bytes, of which those not yet counted.
            alignas(16) static constexpr unsigned char tail[32] = {
                0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
            count(s.data() + s.size() - 16,
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + (s.size() - i))));
        }
        sum();
        return n;
    }
#endif
    std::size_t n = 0;
    for (char c : s)
        n += c == '#';
    return n;
}

void appendEscaped(LineWriter& writer, std::string_view value) {
    for (std::size_t from = 0;;) {
        std::size_t hash = value.find('#', from);
        writer.append(value.substr(from, hash - from));
        if (hash == std::string_view::npos) return;
        writer.line().append(hashInValue);
        from = hash + 1;
    }
}

} // namespace

std::string textHeader(const FieldSelection& fields) {
    std::string header;
    for (int box = 1; box <= FieldSelection::BoxCount; ++box) {
        // "Quellen" has no "#" of its own, being the last label but where
        // the parents' labels follow.
        if (box == FieldSelection::ParentsBox && fields.has(box) && fields.has(box - 1))
            header += '#';
        if (fields.has(box)) header += headerLabels[box - 1];
    }
    return header;
}

std::string familiesHeader() {
    std::string header;
    for (std::size_t i = familien::firstWritten; i < familien::columns.size(); ++i)
        header.append(familien::columns[i].label).push_back('#');
    return header;
}

std::string familiesFileOf(const std::string& path) {
    std::size_t name = path.rfind('/');
    name = name == std::string::npos ? 0 : name + 1;
    std::size_t dot = path.rfind('.');
    // A leading dot starts a hidden file's name, not its extension.
    if (dot == std::string::npos || dot <= name) dot = path.size();
    return path.substr(0, dot) + "-Familien" + path.substr(dot);
}

TextTarget::TextTarget(std::string path) : path_(std::move(path)) {}

TextTarget::TextTarget(ByteSink& sink, ByteSink* familySink) {
    persons_.sink = &sink;
    families_.sink = familySink;
}

TextTarget::~TextTarget() {
    abandon();
}

std::string TextTarget::companionFile() const {
    return writesFamilies() && !path_.empty() ? familiesFileOf(path_) : std::string();
}

void TextTarget::File::open(const std::string& path, bool replace, ExportSteps& steps) {
    if (!sink && replace) {
        steps.run([&] { replacement = std::make_unique<AtomicFile>(path); });
        sink = replacement.get();
    } else if (!sink) {
        steps.run([&] { ownSink = std::make_unique<FileSink>(path, FileSink::Mode::Append); });
        sink = ownSink.get();
    }
    writer = std::make_unique<LineWriter>(*sink);
}

void TextTarget::File::header(std::string_view text, ExportSteps& steps) {
    writer->writeLine(text);
    headerWritten = true;
    flushIfFull(steps);
}

void TextTarget::open(ExportSteps& steps) {
    persons_.open(path_, replace_, steps);
    if (writesFamilies()) families_.open(companionFile(), replace_, steps);
}

void TextTarget::begin(const FieldSelection& fields, ExportSteps& steps) {
    persons_.header(textHeader(fields), steps);
    if (families_.writer) families_.header(familiesHeader(), steps);
}

const std::vector<RecordField>& TextTarget::fieldsFor(const FieldSelection& fields) {
    if (fields_.empty() || !(fields == listed_)) {
        fields_.clear();
        for (int box = 1; box <= FieldSelection::BoxCount; ++box)
            if (fields.has(box))
                for (RecordField field : fieldsOf(box))
                    fields_.push_back(field);
        listed_ = fields;
    }
    return fields_;
}

void TextTarget::write(const RecordView& record, std::int32_t, const FieldSelection& fields,
                       ExportSteps& steps) {
    // One resize and plain copies: this runs once per individual.
    const std::vector<RecordField>& list = fieldsFor(fields);
    std::size_t size = list.size();
    for (RecordField field : list)
        size += (record.*field).size();
    LineWriter& writer = *persons_.writer;
    std::string& line = writer.line();
    std::size_t at = line.size();
    // A line of a long note takes the note from where it lies, not as a
    // copy (the flush after it writes it).
    bool escaped = size >= LineWriter::heldFrom;
    if (!escaped) [[likely]] {
        line.resize(at + size);
        char* out = line.data() + at;
        for (RecordField field : list) {
            std::string_view value = record.*field;
            copyField(out, value);
            out += value.size();
            *out++ = '#';
        }
        escaped = hashes(std::string_view(line).substr(at)) != list.size();
        if (escaped) line.resize(at);
    }
    if (escaped)
        for (RecordField field : list) {
            appendEscaped(writer, record.*field);
            line.push_back('#');
        }
    writer.endLine();
    persons_.flushIfFull(steps);
}

// Families are few beside the individuals: written plainly.
void TextTarget::writeFamily(const FamilyView& family, std::int64_t, ExportSteps& steps) {
    std::string& line = families_.writer->line();
    for (std::size_t i = familien::firstWritten; i < familien::columns.size(); ++i) {
        appendEscaped(*families_.writer, family.*familien::columns[i].field);
        line.push_back('#');
    }
    families_.writer->endLine();
    families_.flushIfFull(steps);
}

void TextTarget::File::flushIfFull(ExportSteps& steps) {
    if (writer->wantsFlush()) steps.run([&] { writer->flush(); });
}

void TextTarget::File::finish(ExportSteps& steps) {
    if (!writer) return;
    steps.run([&] { writer->flush(); });
    if (ownSink) steps.run([&] { ownSink->close(); });
    if (replacement) steps.run([&] {
        replacement->commit();
        replacement.reset();
    });
    closed = true;
}

void TextTarget::finish(ExportSteps& steps) {
    persons_.finish(steps);
    families_.finish(steps);
}

void TextTarget::File::flushWhatItCan() noexcept {
    if (!closed && writer) writer->flushWholeLines();
}

void TextTarget::File::close() noexcept {
    if (closed) return;
    try {
        if (ownSink) ownSink->close();
        if (replacement) replacement->commit();
    } catch (...) {
        // The old file stays as it was, and the lines go with the new one.
        dropped = replacement != nullptr;
    }
    replacement.reset();
    closed = true;
}

void TextTarget::abandon() noexcept {
    persons_.flushWhatItCan();
    families_.flushWhatItCan();
    // Without a line of an individual both files stay as they were: no
    // header added to them, none made.
    if (persons_.linesKept() == 0) return discardEmpty();
    persons_.close();
    families_.close();
}

void TextTarget::File::discardEmpty() noexcept {
    if (closed) return;
    if (ownSink) ownSink->revert();
    replacement.reset();
    closed = true;
}

void TextTarget::discardEmpty() noexcept {
    persons_.discardEmpty();
    families_.discardEmpty();
}

std::int64_t TextTarget::File::linesKept() const {
    if (!writer || dropped) return 0;
    std::int64_t lines = writer->linesWritten();
    return headerWritten && lines > 0 ? lines - 1 : lines;
}

void Export_Text(ExportHost& host, const ExportPaths& paths) {
    TextTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
