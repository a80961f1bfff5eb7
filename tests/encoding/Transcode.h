#pragma once

// Writers of test input in other character sets. They do not share code with
// the reader: glibc's iconv makes the code pages and UTF-16, and ANSEL is
// written from a short list of the letters the tests use.

#include <string>

namespace quarnel::test {

// utf8 converted by iconv to `charset` (an iconv name such as "CP850" or
// "UTF-16LE"); fails the test when a character has no form there.
std::string iconvFromUtf8(const std::string& utf8, const char* charset);

// The reverse: bytes in `charset` to UTF-8.
std::string iconvToUtf8(const std::string& bytes, const char* charset);

// utf8 written in ANSEL: ASCII as it is, the letters with diacritics as the
// diacritic byte followed by the base letter. Fails the test for a letter
// not in its list.
std::string anselFromUtf8(const std::string& utf8);

} // namespace quarnel::test
