#include "EncodingDetection.h"

#include "Text.h"
#include "TextDecoder.h"

namespace quarnel {

namespace {

using enum InputEncoding;

struct Mark {
    std::string_view bytes;
    InputEncoding encoding;
};

constexpr Mark marks[] = {
    {"\xEF\xBB\xBF", Utf8},
    {"\xFF\xFE", Utf16Le},
    {"\xFE\xFF", Utf16Be},
};

const Mark* findMark(std::string_view head) {
    for (const Mark& mark : marks)
        if (head.starts_with(mark.bytes)) return &mark;
    return nullptr;
}

// UTF-16 from the first two bytes: a GED file starts with an ASCII character
// ("0", a blank or a line end), so one of them is zero and the other is not.
std::optional<InputEncoding> utf16FromBytes(std::string_view head) {
    if (head.size() < 2) return std::nullopt;
    auto first = static_cast<unsigned char>(head[0]);
    auto second = static_cast<unsigned char>(head[1]);
    if (first != 0 && first < 0x80 && second == 0) return Utf16Le;
    if (first == 0 && second != 0 && second < 0x80) return Utf16Be;
    return std::nullopt;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

bool startsWithWord(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return s.size() == word.size() || isBlank(s[word.size()]);
}

// The value of the "1 CHAR" line among the header lines, which end at the
// second line of level 0 (the first record after "0 HEAD").
std::optional<std::string_view> declaredCharacterSet(std::string_view head) {
    int levelZero = 0;
    while (!head.empty()) {
        std::size_t stop = head.find_first_of("\r\n");
        std::string_view line = skipBlanks(head.substr(0, stop));
        head = stop == std::string_view::npos ? std::string_view{} : head.substr(stop + 1);
        if (line.starts_with('0') && ++levelZero == 2) break;
        if (!startsWithWord(line, "1")) continue;
        line = skipBlanks(line.substr(1));
        if (startsWithWord(line, "CHAR")) return skipBlanks(line.substr(4));
    }
    return std::nullopt;
}

// The bytes up to the last line end when the head was cut off, so that a
// character split at the cut does not count as invalid.
std::string_view completeLines(std::string_view head, bool wholeFile) {
    if (wholeFile) return head;
    std::size_t last = head.find_last_of("\r\n");
    return last == std::string_view::npos ? head : head.substr(0, last + 1);
}

EncodingChoice chosenEncoding(std::string_view head, InputEncoding chosen) {
    EncodingChoice choice{chosen, EncodingSource::Chosen, 0, {}};
    const Mark* mark = findMark(head);
    if (isUtf16(chosen)) {
        if (mark && isUtf16(mark->encoding))
            choice.encoding = mark->encoding;
        else if (auto order = utf16FromBytes(head))
            choice.encoding = *order;
    }
    bool sameFamily = mark && (mark->encoding == choice.encoding ||
                               (mark->encoding == Utf8 && chosen == Utf8OrWindows1252));
    if (sameFamily) choice.markLength = mark->bytes.size();
    return choice;
}

} // namespace

EncodingChoice detectEncoding(std::string_view head, bool wholeFile,
                              std::optional<InputEncoding> chosen) {
    if (chosen) return chosenEncoding(head, *chosen);
    if (const Mark* mark = findMark(head))
        return {mark->encoding, EncodingSource::ByteOrderMark, mark->bytes.size(), {}};
    if (auto order = utf16FromBytes(head)) return {*order, EncodingSource::LeadingBytes, 0, {}};

    EncodingChoice choice;
    auto declared = declaredCharacterSet(head);
    if (!declared) return choice;
    choice.declared = std::string(*declared);
    auto named = encodingFromName(*declared);
    if (!named || isUtf16(*named)) return choice;
    std::string_view lines = completeLines(head, wholeFile);
    if (*named != Utf8 && !text::isAscii(lines) && isValidUtf8(lines)) {
        choice.encoding = Utf8;
        choice.source = EncodingSource::BytesOverHeader;
        return choice;
    }
    choice.encoding = *named;
    choice.source = EncodingSource::Header;
    return choice;
}

std::string describeEncoding(const EncodingChoice& choice) {
    std::string text = "Zeichensatz: ";
    text += encodingName(choice.encoding);
    std::string declared = "\"1 CHAR " + choice.declared + "\"";
    switch (choice.source) {
    case EncodingSource::Chosen:
        text += " (mit --encoding gewählt)";
        break;
    case EncodingSource::ByteOrderMark:
        text += " (erkannt an der Byte-Order-Mark)";
        break;
    case EncodingSource::LeadingBytes:
        text += " (erkannt an den ersten Bytes)";
        break;
    case EncodingSource::Header:
        text += " (laut Kopfzeile " + declared + ")";
        break;
    case EncodingSource::BytesOverHeader:
        text += " (erkannt an den Bytes; die Kopfzeile " + declared + " trifft nicht zu)";
        break;
    case EncodingSource::Default:
        if (choice.declared.empty())
            text += " (die Datei nennt keinen Zeichensatz)";
        else
            text += " (die Kopfzeile " + declared + " hilft nicht weiter)";
        break;
    }
    return text;
}

} // namespace quarnel
