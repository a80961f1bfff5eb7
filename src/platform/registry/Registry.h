#pragma once

// The registry functions: create or open a key, set and query a value, close a
// key, in the shape of the platform's RegCreateKeyExA, RegOpenKeyExA,
// RegSetValueExA, RegQueryValueExA and RegCloseKey. The keys and values live in
// one store file (RegistryStore.h), which every call reads anew and every change
// rewrites, so several programs share it as they would share the registry.
//
// All functions return 0 (ErrorSuccess) or a RegistryStatus.h code and never
// throw. Texts are UTF-8, as everywhere in this program.

#include "platform/registry/HKey.h"
#include "platform/registry/RegistryStatus.h"
#include "platform/registry/ValueType.h"

#include <cstdint>
#include <string_view>

namespace quarnel::registry {

// Access rights, requested when a key is created or opened and checked by the
// value functions.
inline constexpr std::uint32_t KeyQueryValue = 0x0001;
inline constexpr std::uint32_t KeySetValue = 0x0002;
inline constexpr std::uint32_t KeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t KeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t KeyNotify = 0x0010;
inline constexpr std::uint32_t KeyCreateLink = 0x0020;

// Options of regCreateKey. Only non-volatile keys exist here.
inline constexpr std::uint32_t RegOptionNonVolatile = 0;

enum class Disposition : std::uint32_t { CreatedNewKey = 1, OpenedExistingKey = 2 };

// Largest data of one value.
inline constexpr std::uint32_t MaxValueSize = 1 << 20;

// Opens subKey below key (a root or an open key), creating it and any missing
// keys above it first. A path is key names joined by \ (no empty name, no
// control character; one trailing \ is allowed). On success `result` is a new
// handle for regCloseKey.
// 6 unknown handle, 87 options other than non-volatile, 161 bad path,
// 5 a new key below a key opened without KeyCreateSubKey, or no write access
// to the store (an existing key opens without writing).
long regCreateKey(HKey key, std::string_view subKey, std::uint32_t options, std::uint32_t access,
                  HKey& result, Disposition* disposition = nullptr) noexcept;

// Opens an existing key: 2 when it does not exist (also when the store is
// missing or cannot be parsed), 6 unknown handle, 161 bad path.
long regOpenKey(HKey key, std::string_view subKey, std::uint32_t access, HKey& result) noexcept;

// Sets a value of an open key to `dataSize` bytes of `data` (for REG_SZ the
// text with its NUL counted; REG_DWORD must be 4 bytes). The empty name is the
// key's default value. 5 without KeySetValue or on a root, 6 unknown handle,
// 87 bad size or a name holding a line break or NUL, 1018 key gone from the store,
// or the store's write failure.
long regSetValue(HKey key, std::string_view valueName, std::uint32_t type, const std::uint8_t* data,
                 std::uint32_t dataSize) noexcept;

// Queries a value of an open key. `type` (when given) receives its type.
// Without `data`, *dataSize (when given) receives the data size. With `data`,
// *dataSize is the buffer size on entry and the data size on return; a buffer
// too small gives 234 and copies nothing. 2 missing value, 5 without
// KeyQueryValue, 6 unknown handle, 87 data without dataSize, 1018 key gone.
long regQueryValue(HKey key, std::string_view valueName, std::uint32_t* type, std::uint8_t* data,
                   std::uint32_t* dataSize) noexcept;

// Closes an open key; closing a root does nothing. 6 unknown handle.
long regCloseKey(HKey key) noexcept;

} // namespace quarnel::registry
