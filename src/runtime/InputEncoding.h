#pragma once

#include <optional>
#include <string_view>

namespace quarnel {

// The character sets a GED file can be written in. Every single-byte set keeps
// ASCII as it is, so a line of ASCII bytes never needs decoding.
enum class InputEncoding {
    Utf8OrWindows1252, // each line UTF-8 when valid, else Windows-1252
    Utf8,              // invalid sequences become U+FFFD
    Utf16Le,
    Utf16Be,
    Ansel,       // ANSI Z39.47 with GEDCOM's additions
    Windows1252, // also "ANSI" and "IBM WINDOWS"
    Latin1,      // read as Windows-1252, its superset on Windows
    Ascii,       // stray bytes above 0x7F read as Utf8OrWindows1252
    Cp850,       // DOS Latin-1, "IBMPC" and "IBM DOS"
    Cp437,       // DOS United States
    MacRoman,    // "MACINTOSH"
};

// The encoding a name stands for, upper or lower case, surrounding blanks
// ignored: the values of a header's "1 CHAR" line (UTF-8, UNICODE, ANSEL,
// ASCII, ANSI, IBM WINDOWS, WINDOWS-1252, IBMPC, IBM DOS, MACINTOSH, LATIN1,
// ISO-8859-1) and a few usual aliases (UTF-16LE, CP850, CP437, ...). UNICODE
// and UTF-16 give Utf16Le; the file's byte order decides in the end.
std::optional<InputEncoding> encodingFromName(std::string_view name);

// The name shown to the user, e.g. "UTF-16 LE" or "Mac OS Roman".
std::string_view encodingName(InputEncoding encoding);

inline bool isUtf16(InputEncoding encoding) {
    return encoding == InputEncoding::Utf16Le || encoding == InputEncoding::Utf16Be;
}

} // namespace quarnel
