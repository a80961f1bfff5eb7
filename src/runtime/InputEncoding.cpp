#include "InputEncoding.h"

#include <array>
#include <string>
#include <utility>

namespace quarnel {

namespace {

using enum InputEncoding;

constexpr std::array<std::pair<std::string_view, InputEncoding>, 31> names = {{
    {"UTF-8", Utf8},
    {"UTF8", Utf8},
    {"UNICODE", Utf16Le},
    {"UTF-16", Utf16Le},
    {"UTF16", Utf16Le},
    {"UTF-16LE", Utf16Le},
    {"UTF-16BE", Utf16Be},
    {"ANSEL", Ansel},
    {"ASCII", Ascii},
    {"US-ASCII", Ascii},
    {"ANSI", Windows1252},
    {"IBM WINDOWS", Windows1252},
    {"IBM_WINDOWS", Windows1252},
    {"WINDOWS-1252", Windows1252},
    {"CP1252", Windows1252},
    {"LATIN1", Latin1},
    {"LATIN-1", Latin1},
    {"ISO-8859-1", Latin1},
    {"ISO8859-1", Latin1},
    {"IBMPC", Cp850},
    {"IBM PC", Cp850},
    {"IBM DOS", Cp850},
    {"IBM_DOS", Cp850},
    {"CP850", Cp850},
    {"IBM850", Cp850},
    {"CP437", Cp437},
    {"IBM437", Cp437},
    {"MACINTOSH", MacRoman},
    {"MACROMAN", MacRoman},
    {"MAC-ROMAN", MacRoman},
    {"MAC OS ROMAN", MacRoman},
}};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<InputEncoding> encodingFromName(std::string_view name) {
    std::string key(trimBlanks(name));
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& [text, encoding] : names)
        if (text == key) return encoding;
    return std::nullopt;
}

std::string_view encodingName(InputEncoding encoding) {
    switch (encoding) {
    case Utf8OrWindows1252:
        return "UTF-8, sonst Windows-1252 (je Zeile)";
    case Utf8:
        return "UTF-8";
    case Utf16Le:
        return "UTF-16 LE";
    case Utf16Be:
        return "UTF-16 BE";
    case Ansel:
        return "ANSEL";
    case Windows1252:
        return "Windows-1252";
    case Latin1:
        return "ISO-8859-1";
    case Ascii:
        return "ASCII";
    case Cp850:
        return "CP850";
    case Cp437:
        return "CP437";
    case MacRoman:
        return "Mac OS Roman";
    }
    return "?";
}

} // namespace quarnel
