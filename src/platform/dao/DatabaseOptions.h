#pragma once

#include <string_view>

namespace quarnel::dao {

// The locale text of the engine's general sort order.
inline constexpr std::string_view GeneralLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Bits of CreateDatabase's options.
namespace DatabaseOption {
inline constexpr int Encrypt = 2;
inline constexpr int Version30 = 32; // file format version 3.0
} // namespace DatabaseOption

// What every engine's CreateDatabase asks of its arguments, checked before the
// disk is touched: `locale` is ";"-separated KEY=value pairs of LANGID, CP and
// COUNTRY with numbers (decimal or 0x hex), LANGID required; `options`
// combines Encrypt and Version30. Anything else raises 3001.
void checkCreateDatabase(std::string_view locale, int options);

} // namespace quarnel::dao
