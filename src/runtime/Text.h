#pragma once

// The text operations of Quarnel's formulas, with character semantics: texts
// are UTF-8 and a character is one Unicode code point, never a byte, so
// Len("Köln") is 4. Positions are 1-based. A negative length or a start below 1
// raises run-time error 5; a length beyond the end takes what is there.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel::text {

// Number of characters (code points) in s.
std::size_t Len(std::string_view s);

// The first n characters of s.
std::string_view Left(std::string_view s, long long n);

// The last n characters of s.
std::string_view Right(std::string_view s, long long n);

// n characters of s from character position start; without n, up to the end.
std::string_view Mid(std::string_view s, long long start, long long n);
std::string_view Mid(std::string_view s, long long start);

// s without leading and trailing blanks (U+0020 only: tabs stay).
std::string_view Trim(std::string_view s);

// s without leading and trailing blanks and tabs: for values read from a
// file, where a tab at either end is as little a part of the text as a blank.
std::string_view TrimBlanksAndTabs(std::string_view s);

// s upper-cased: ASCII and the letters of Latin-1 and Windows-1252
// (ä → Ä, ÿ → Ÿ, œ → Œ, š → Š, ž → Ž). ß stays ß. Every character keeps its
// length in bytes, so positions found in Upper(s) hold in s.
std::string Upper(std::string_view s);

// Position (1-based, in characters) of the first occurrence of t in s at or
// after character position start; 0 when absent. Case-sensitive.
std::size_t InStr(std::string_view s, std::string_view t, long long start = 1);

// Byte offset of character position pos (1-based) in s; s.size() past the end.
std::size_t byteOffset(std::string_view s, std::size_t pos);

// True when every byte of s is below 0x80.
bool isAscii(std::string_view s);

} // namespace quarnel::text
