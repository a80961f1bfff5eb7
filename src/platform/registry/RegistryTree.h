#pragma once

#include "platform/registry/HKey.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::registry {

// One value of a key: its type and its data bytes exactly as they were set.
struct RegistryValue {
    std::string name; // empty for the key's default value
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const RegistryValue&) const = default;
};

// One key, named by its root and its path below the root ("SOFTWARE\Orvenk\Quarnel").
struct RegistryKey {
    HKey root{};
    std::string path;
    std::vector<RegistryValue> values;

    bool operator==(const RegistryKey&) const = default;
};

// The keys of one store in the order they were first created. As in the
// registry, a key exists also when only a sub-key of it is listed, and each root
// exists always (path ""). Key and value names compare case-insensitively
// (ASCII letters only).
struct RegistryTree {
    std::vector<RegistryKey> keys;

    bool operator==(const RegistryTree&) const = default;
};

bool sameName(std::string_view a, std::string_view b);

// A path of key names joined by \: none empty, none with a control character.
// The empty path is the root itself.
bool isValidKeyPath(std::string_view path);

bool keyExists(const RegistryTree& tree, HKey root, std::string_view path);

// The listed key, or nullptr (also for a key that exists only through a sub-key).
RegistryKey* findKey(RegistryTree& tree, HKey root, std::string_view path);
const RegistryKey* findKey(const RegistryTree& tree, HKey root, std::string_view path);

// The listed key, added at the end when it is not listed yet.
RegistryKey& addKey(RegistryTree& tree, HKey root, std::string_view path);

const RegistryValue* findValue(const RegistryKey& key, std::string_view name);

// Replaces the value of the same name (keeping its place and first spelling) or adds it.
void setValue(RegistryKey& key, RegistryValue value);

} // namespace quarnel::registry
