#pragma once

// The window's choices kept beside LastPath: the export format (by its
// extension, "txt") and each field box ("Field3" = 1 or 0). A box or format
// without a stored value starts as the window has it by design, so a
// settings file from before holds only LastPath and gives the defaults.

#include "settings/RegistrySettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel::settings {

inline constexpr std::string_view ExportFormatValue = "ExportFormat";

// The value that keeps field box `box`: "Field3", "Field10".
std::string fieldValueName(int box);

// A REG_SZ value without its terminator; none when it is missing or of
// another type.
std::optional<std::string> storedText(std::string_view valueName);
// A REG_DWORD value; none when it is missing or of another type.
std::optional<std::uint32_t> storedNumber(std::string_view valueName);

// Writes the value (creating the key where it is missing) unless the store
// holds it already: every export start stores every choice, and most are as
// they were. Fails silently, as every settings write.
void storeSetting(std::string_view valueName, const RegValue& value, int valueType);

} // namespace quarnel::settings
