#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarnel::registry {

// A key handle: one of the predefined roots, or a key opened by regCreateKey or
// regOpenKey (closed by regCloseKey). A plain number, as the platform's handles are.
enum class HKey : std::uint32_t {};

inline constexpr HKey HKeyClassesRoot{0x80000000};
inline constexpr HKey HKeyCurrentUser{0x80000001};
inline constexpr HKey HKeyLocalMachine{0x80000002};
inline constexpr HKey HKeyUsers{0x80000003};
inline constexpr HKey HKeyCurrentConfig{0x80000005};

bool isPredefinedRoot(HKey key);

// "HKEY_LOCAL_MACHINE" for HKeyLocalMachine; empty for a handle that is no root.
std::string_view rootName(HKey root);

// The root a name stands for, or nothing. Exact spelling, as the export format has it.
std::optional<HKey> rootFromName(std::string_view name);

} // namespace quarnel::registry
