#include "settings/RegistrySettings.h"

#include "platform/registry/Registry.h"

#include <charconv>
#include <optional>
#include <string>

namespace quarnel::settings {
namespace {

using registry::HKey;

static_assert(SettingsKeyAccess ==
              (registry::KeyQueryValue | registry::KeySetValue | registry::KeyCreateSubKey |
               registry::KeyEnumerateSubKeys | registry::KeyNotify | registry::KeyCreateLink));

// An open key that closes itself.
class OpenedKey {
public:
    OpenedKey() = default;
    ~OpenedKey() {
        if (isOpen) registry::regCloseKey(handle);
    }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    bool create(std::uint32_t root, std::string_view keyPath) {
        return isOpen = registry::regCreateKey(HKey{root}, keyPath, registry::RegOptionNonVolatile,
                                               SettingsKeyAccess, handle) == registry::ErrorSuccess;
    }
    bool open(std::uint32_t root, std::string_view keyPath) {
        return isOpen = registry::regOpenKey(HKey{root}, keyPath, SettingsKeyAccess, handle) ==
                        registry::ErrorSuccess;
    }
    HKey get() const { return handle; }

private:
    HKey handle{};
    bool isOpen = false;
};

std::string asText(const RegValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return std::to_string(*number);
    return {};
}

std::optional<std::uint32_t> asNumber(const RegValue& value) {
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return *number;
    const auto* text = std::get_if<std::string>(&value);
    if (!text) return 0;
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (text->empty() || error != std::errc{} || end != text->data() + text->size())
        return std::nullopt;
    return number;
}

long writeText(HKey hKey, std::string_view valueName, const std::string& text) {
    // c_str() ends with the NUL that the data size counts.
    return registry::regSetValue(hKey, valueName, registry::RegSz,
                                 reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                 static_cast<std::uint32_t>(text.size() + 1));
}

long writeNumber(HKey hKey, std::string_view valueName, std::uint32_t number) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    return registry::regSetValue(hKey, valueName, registry::RegDword, bytes, 4);
}

// The value changed its type between the two reads.
constexpr long StatusTypeChanged = -2;

long readText(HKey hKey, std::string_view valueName, std::uint32_t size, RegValue& value) {
    std::string buffer(size, '\0');
    std::uint32_t type = 0;
    long status = registry::regQueryValue(hKey, valueName, &type,
                                          reinterpret_cast<std::uint8_t*>(buffer.data()), &size);
    if (status == registry::ErrorSuccess && type != REG_SZ) status = StatusTypeChanged;
    if (status == registry::ErrorSuccess) {
        buffer.resize(size);
        value = std::move(buffer);
    } else {
        value = std::monostate{};
    }
    return status;
}

long readNumber(HKey hKey, std::string_view valueName, RegValue& value) {
    std::uint8_t bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    std::uint32_t type = 0;
    long status = registry::regQueryValue(hKey, valueName, &type, bytes, &size);
    if (status == registry::ErrorSuccess && type != REG_DWORD) status = StatusTypeChanged;
    if (status == registry::ErrorSuccess && size == sizeof bytes)
        value = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                           static_cast<std::uint32_t>(bytes[3]) << 24);
    return status;
}

} // namespace

void Registry_CreateKey(std::uint32_t root, std::string_view keyPath) {
    OpenedKey key;
    key.create(root, keyPath);
}

void Registry_SetValue(std::uint32_t root, std::string_view keyPath, std::string_view valueName,
                       const RegValue& value, int valueType) {
    OpenedKey key;
    if (key.open(root, keyPath)) Registry_WriteTyped(key.get(), valueName, valueType, value);
}

RegValue Registry_GetValue(std::uint32_t root, std::string_view keyPath,
                           std::string_view valueName) {
    RegValue value;
    OpenedKey key;
    if (key.open(root, keyPath)) Registry_ReadTyped(key.get(), valueName, value);
    return value;
}

long Registry_WriteTyped(registry::HKey hKey, std::string_view valueName, int valueType,
                         const RegValue& value) {
    switch (valueType) {
    case REG_SZ:
        return writeText(hKey, valueName, asText(value));
    case REG_DWORD: {
        std::optional<std::uint32_t> number = asNumber(value);
        return number ? writeNumber(hKey, valueName, *number) : registry::ErrorInvalidParameter;
    }
    default:
        return StatusTypeNotHandled;
    }
}

long Registry_ReadTyped(registry::HKey hKey, std::string_view valueName, RegValue& value) {
    // Type and size first, without a buffer, then the data. Another process
    // may rewrite the value in between: one that grew or changed its type is
    // read again from the start.
    long status = registry::ErrorMoreData;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        if ((status = registry::regQueryValue(hKey, valueName, &type, nullptr, &size)))
            return status;
        switch (type) {
        case REG_SZ:
            status = readText(hKey, valueName, size, value);
            break;
        case REG_DWORD:
            status = readNumber(hKey, valueName, value);
            break;
        default:
            return StatusTypeNotHandled;
        }
        if (status != registry::ErrorMoreData && status != StatusTypeChanged) return status;
    }
    value = std::monostate{};
    return status;
}

} // namespace quarnel::settings
