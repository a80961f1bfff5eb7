#include "platform/registry/Registry.h"

#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

namespace quarnel::registry {
namespace {

struct OpenKey {
    HKey root{};
    std::string path;
    std::uint32_t access = 0;
};

// The keys opened in this process, by handle number.
class HandleTable {
public:
    HKey add(OpenKey key) {
        std::scoped_lock guard(mutex);
        do {
            next = next >= lastHandle ? firstHandle : next + 4;
        } while (keys.contains(next));
        keys.emplace(next, std::move(key));
        return HKey{next};
    }

    std::optional<OpenKey> find(HKey handle) {
        if (isPredefinedRoot(handle)) return OpenKey{handle, {}, ~0u};
        std::scoped_lock guard(mutex);
        auto it = keys.find(static_cast<std::uint32_t>(handle));
        if (it == keys.end()) return std::nullopt;
        return it->second;
    }

    bool remove(HKey handle) {
        std::scoped_lock guard(mutex);
        return keys.erase(static_cast<std::uint32_t>(handle)) == 1;
    }

private:
    // Below the roots' numbers, never 0.
    static constexpr std::uint32_t firstHandle = 0x100;
    static constexpr std::uint32_t lastHandle = 0x7FFFFF00;

    std::mutex mutex;
    std::unordered_map<std::uint32_t, OpenKey> keys;
    std::uint32_t next = lastHandle;
};

HandleTable& openKeys() {
    static HandleTable table;
    return table;
}

// The path of subKey below parentPath, or nothing when subKey is no valid path.
std::optional<std::string> joinPath(std::string_view parentPath, std::string_view subKey) {
    if (subKey.ends_with('\\')) subKey.remove_suffix(1);
    if (!isValidKeyPath(subKey)) return std::nullopt;
    std::string path(parentPath);
    if (!path.empty() && !subKey.empty()) path += '\\';
    path += subKey;
    return path;
}

bool isValidValueName(std::string_view name) {
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Runs a registry function, turning any exception into a status.
template <typename Body> long guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ErrorOutOfMemory;
    } catch (...) {
        return ErrorRegistryIoFailed;
    }
}

long addKeyIfMissing(HKey root, const std::string& path, bool& created) {
    return updateStore([&](RegistryTree& tree) {
        created = !keyExists(tree, root, path);
        if (created) addKey(tree, root, path);
        return ErrorSuccess;
    });
}

} // namespace

long regCreateKey(HKey key, std::string_view subKey, std::uint32_t options, std::uint32_t access,
                  HKey& result, Disposition* disposition) noexcept {
    return guarded([&] {
        std::optional<OpenKey> parent = openKeys().find(key);
        if (!parent) return ErrorInvalidHandle;
        if (options != RegOptionNonVolatile) return ErrorInvalidParameter;
        std::optional<std::string> path = joinPath(parent->path, subKey);
        if (!path) return ErrorBadPathname;

        StoreSnapshot store = readStore();
        if (store.status) return store.status;
        bool created = false;
        if (!keyExists(store.tree, parent->root, *path)) {
            if (!(parent->access & KeyCreateSubKey)) return ErrorAccessDenied;
            if (long status = addKeyIfMissing(parent->root, *path, created)) return status;
        }
        result = openKeys().add({parent->root, std::move(*path), access});
        if (disposition)
            *disposition = created ? Disposition::CreatedNewKey : Disposition::OpenedExistingKey;
        return ErrorSuccess;
    });
}

long regOpenKey(HKey key, std::string_view subKey, std::uint32_t access, HKey& result) noexcept {
    return guarded([&] {
        std::optional<OpenKey> parent = openKeys().find(key);
        if (!parent) return ErrorInvalidHandle;
        std::optional<std::string> path = joinPath(parent->path, subKey);
        if (!path) return ErrorBadPathname;

        StoreSnapshot store = readStore();
        if (store.status) return store.status;
        if (!keyExists(store.tree, parent->root, *path)) return ErrorFileNotFound;
        result = openKeys().add({parent->root, std::move(*path), access});
        return ErrorSuccess;
    });
}

long regSetValue(HKey key, std::string_view valueName, std::uint32_t type, const std::uint8_t* data,
                 std::uint32_t dataSize) noexcept {
    return guarded([&] {
        std::optional<OpenKey> open = openKeys().find(key);
        if (!open) return ErrorInvalidHandle;
        if (!(open->access & KeySetValue) || open->path.empty()) return ErrorAccessDenied;
        if ((!data && dataSize != 0) || dataSize > MaxValueSize || !isValidValueName(valueName))
            return ErrorInvalidParameter;
        if (type == RegDword && dataSize != 4) return ErrorInvalidParameter;

        RegistryValue value{std::string(valueName), type,
                            std::vector<std::uint8_t>(data, data + dataSize)};
        return updateStore([&](RegistryTree& tree) {
            if (!keyExists(tree, open->root, open->path)) return ErrorKeyDeleted;
            setValue(addKey(tree, open->root, open->path), std::move(value));
            return ErrorSuccess;
        });
    });
}

long regQueryValue(HKey key, std::string_view valueName, std::uint32_t* type, std::uint8_t* data,
                   std::uint32_t* dataSize) noexcept {
    return guarded([&] {
        std::optional<OpenKey> open = openKeys().find(key);
        if (!open) return ErrorInvalidHandle;
        if (!(open->access & KeyQueryValue)) return ErrorAccessDenied;
        if (data && !dataSize) return ErrorInvalidParameter;

        StoreSnapshot store = readStore();
        if (store.status) return store.status;
        if (!keyExists(store.tree, open->root, open->path)) return ErrorKeyDeleted;
        const RegistryKey* listed = findKey(store.tree, open->root, open->path);
        const RegistryValue* value = listed ? findValue(*listed, valueName) : nullptr;
        if (!value) return ErrorFileNotFound;

        auto size = static_cast<std::uint32_t>(value->data.size());
        if (type) *type = value->type;
        if (data) {
            if (*dataSize < size) {
                *dataSize = size;
                return ErrorMoreData;
            }
            std::copy(value->data.begin(), value->data.end(), data);
        }
        if (dataSize) *dataSize = size;
        return ErrorSuccess;
    });
}

long regCloseKey(HKey key) noexcept {
    return guarded([&] {
        if (isPredefinedRoot(key) || openKeys().remove(key)) return ErrorSuccess;
        return ErrorInvalidHandle;
    });
}

} // namespace quarnel::registry
