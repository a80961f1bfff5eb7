#pragma once

#include <cstdint>

namespace quarnel::registry {

// The types of registry values, with the platform's numbers.
inline constexpr std::uint32_t RegNone = 0;
inline constexpr std::uint32_t RegSz = 1;       // text with its terminating NUL
inline constexpr std::uint32_t RegExpandSz = 2; // text with %variables%
inline constexpr std::uint32_t RegBinary = 3;
inline constexpr std::uint32_t RegDword = 4; // 32-bit number, little-endian, 4 bytes
inline constexpr std::uint32_t RegMultiSz = 7;
inline constexpr std::uint32_t RegQword = 11;

} // namespace quarnel::registry
