#include "platform/registry/RegistryTree.h"

#include <algorithm>

namespace quarnel::registry {
namespace {

char foldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isBelow(std::string_view path, std::string_view ancestor) {
    return path.size() > ancestor.size() && path[ancestor.size()] == '\\' &&
           sameName(path.substr(0, ancestor.size()), ancestor);
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return foldCase(x) == foldCase(y); });
}

bool isValidKeyPath(std::string_view path) {
    if (path.empty()) return true;
    if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
        return false;
    return std::ranges::none_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool keyExists(const RegistryTree& tree, HKey root, std::string_view path) {
    if (path.empty()) return true;
    return std::ranges::any_of(tree.keys, [&](const RegistryKey& key) {
        return key.root == root && (sameName(key.path, path) || isBelow(key.path, path));
    });
}

RegistryKey* findKey(RegistryTree& tree, HKey root, std::string_view path) {
    auto it = std::ranges::find_if(tree.keys, [&](const RegistryKey& key) {
        return key.root == root && sameName(key.path, path);
    });
    return it == tree.keys.end() ? nullptr : &*it;
}

const RegistryKey* findKey(const RegistryTree& tree, HKey root, std::string_view path) {
    return findKey(const_cast<RegistryTree&>(tree), root, path);
}

RegistryKey& addKey(RegistryTree& tree, HKey root, std::string_view path) {
    if (RegistryKey* key = findKey(tree, root, path)) return *key;
    return tree.keys.emplace_back(RegistryKey{root, std::string(path), {}});
}

const RegistryValue* findValue(const RegistryKey& key, std::string_view name) {
    auto it = std::ranges::find_if(
        key.values, [&](const RegistryValue& value) { return sameName(value.name, name); });
    return it == key.values.end() ? nullptr : &*it;
}

void setValue(RegistryKey& key, RegistryValue value) {
    auto it = std::ranges::find_if(key.values, [&](const RegistryValue& existing) {
        return sameName(existing.name, value.name);
    });
    if (it == key.values.end()) {
        key.values.push_back(std::move(value));
        return;
    }
    it->type = value.type;
    it->data = std::move(value.data);
}

} // namespace quarnel::registry
