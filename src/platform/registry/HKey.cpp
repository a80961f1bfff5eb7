#include "platform/registry/HKey.h"

#include <array>
#include <utility>

namespace quarnel::registry {
namespace {

constexpr std::array<std::pair<HKey, std::string_view>, 5> roots{{
    {HKeyClassesRoot, "HKEY_CLASSES_ROOT"},
    {HKeyCurrentUser, "HKEY_CURRENT_USER"},
    {HKeyLocalMachine, "HKEY_LOCAL_MACHINE"},
    {HKeyUsers, "HKEY_USERS"},
    {HKeyCurrentConfig, "HKEY_CURRENT_CONFIG"},
}};

} // namespace

bool isPredefinedRoot(HKey key) {
    return !rootName(key).empty();
}

std::string_view rootName(HKey root) {
    for (const auto& [key, name] : roots)
        if (key == root) return name;
    return {};
}

std::optional<HKey> rootFromName(std::string_view name) {
    for (const auto& [key, rootText] : roots)
        if (rootText == name) return key;
    return std::nullopt;
}

} // namespace quarnel::registry
