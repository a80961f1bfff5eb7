#pragma once

// Quarnel's settings store: five functions over the registry functions, general
// in root key, key path, value name and value type. The window keeps the last
// directory used in the value LastPath of HKEY_LOCAL_MACHINE\SOFTWARE\Orvenk\Quarnel.
//
// Texts are UTF-8 inside the program and in the store: this platform's
// single-byte code page is UTF-8, so a text passes to and from the registry
// functions byte for byte, without conversion.
//
// None of the functions raises an error for a registry failure; failures show
// only in the status results (0 success, otherwise the registry function's
// return code, see platform/registry/RegistryStatus.h), or in an empty value.

#include "platform/registry/HKey.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace quarnel::settings {

inline constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr int REG_SZ = 1;
inline constexpr int REG_BINARY = 3;
inline constexpr int REG_DWORD = 4;
inline constexpr std::string_view QuarnelKey = "SOFTWARE\\Orvenk\\Quarnel";
inline constexpr std::string_view LastPathValue = "LastPath";

// Access requested for every key: query and set value, create and enumerate
// sub-keys, notify, create link.
inline constexpr std::uint32_t SettingsKeyAccess = 0x3F;

// Status of Registry_ReadTyped for a value of a type it does not handle, and of
// Registry_WriteTyped for a type it does not write.
inline constexpr long StatusTypeNotHandled = -1;

// A value as the settings functions pass it: empty, a text or a 32-bit number.
using RegValue = std::variant<std::monostate, std::string, std::uint32_t>;

// Creates the key, or opens it when it exists, and closes it at once. The
// result is not reported.
void Registry_CreateKey(std::uint32_t root, std::string_view keyPath);

// Opens the key and writes the value with Registry_WriteTyped. Nothing is
// reported; when the key cannot be opened or the store not written, the write
// fails silently.
void Registry_SetValue(std::uint32_t root, std::string_view keyPath, std::string_view valueName,
                       const RegValue& value, int valueType);

// The value read by Registry_ReadTyped from the opened key: a REG_SZ as its
// text WITH the terminating NUL as last character, a REG_DWORD as its number,
// and empty when the key or value cannot be read or has another type.
RegValue Registry_GetValue(std::uint32_t root, std::string_view keyPath,
                           std::string_view valueName);

// Writes `value` to the open key hKey:
//   REG_SZ:    the value as text (a number in decimal, empty as ""), with a data
//              size of its length plus 1 for the terminating NUL;
//   REG_DWORD: the value as a 32-bit number (a text must be a decimal number
//              that fits, else 87 and nothing is written; empty is 0), size 4;
//   any other type: nothing is written, StatusTypeNotHandled.
long Registry_WriteTyped(registry::HKey hKey, std::string_view valueName, int valueType,
                         const RegValue& value);

// Reads the value `valueName` of the open key hKey into `value`:
//   the type and size cannot be asked: that status, `value` unchanged;
//   REG_SZ: `value` = the text with its terminating NUL, or empty when the
//           read fails (its status is returned);
//   REG_DWORD: `value` = the number, unchanged when the read fails;
//   any other type: StatusTypeNotHandled, `value` unchanged.
long Registry_ReadTyped(registry::HKey hKey, std::string_view valueName, RegValue& value);

} // namespace quarnel::settings
