#include "settings/StoredChoices.h"

namespace quarnel::settings {

namespace {

RegValue stored(std::string_view valueName) {
    return Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, valueName);
}

} // namespace

std::string fieldValueName(int box) {
    return "Field" + std::to_string(box);
}

std::optional<std::string> storedText(std::string_view valueName) {
    RegValue value = stored(valueName);
    const auto* text = std::get_if<std::string>(&value);
    // The stored text ends with its terminator.
    if (!text || text->empty()) return std::nullopt;
    return text->substr(0, text->size() - 1);
}

std::optional<std::uint32_t> storedNumber(std::string_view valueName) {
    RegValue value = stored(valueName);
    const auto* number = std::get_if<std::uint32_t>(&value);
    if (!number) return std::nullopt;
    return *number;
}

void storeSetting(std::string_view valueName, const RegValue& value, int valueType) {
    const bool same = valueType == REG_SZ
                          ? storedText(valueName) == std::get<std::string>(value)
                          : storedNumber(valueName) == std::get<std::uint32_t>(value);
    if (same) return;
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, valueName, value, valueType);
}

} // namespace quarnel::settings
