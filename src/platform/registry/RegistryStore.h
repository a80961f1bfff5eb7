#pragma once

#include "platform/registry/RegistryTree.h"

#include <filesystem>
#include <functional>

namespace quarnel::registry {

// The store file: $QUARNEL_REGISTRY_FILE when set and not empty, otherwise
// $XDG_CONFIG_HOME/Orvenk/Quarnel.reg ($XDG_CONFIG_HOME only when absolute, as
// the XDG rules say) or ~/.config/Orvenk/Quarnel.reg. Empty without a home.
// Looked up at every call, so a test can move it.
std::filesystem::path registryFilePath();

// The store as it is now. A missing store and a store that cannot be parsed
// both give an empty tree and status 0; the status is 5 or 1016 only when the
// file is there and cannot be read. Takes no lock: writes replace the file in
// one step, so a reader sees the old store or the new one.
struct StoreSnapshot {
    long status = 0;
    RegistryTree tree;
};
StoreSnapshot readStore();

// Reads the store, lets `change` edit it and writes it back, all under an
// exclusive lock on the store's folder, so that writers in other processes or threads
// never lose each other's changes. The text goes to a temporary file in the same
// folder which then replaces the store by rename: a crash leaves the old store
// or the new one, never half of one. A store that cannot be parsed is changed as
// if it were empty, after it has been kept as <store>.bad.
//
// `change` returns a status; a non-zero status, or a tree left as it was, writes
// nothing. Result: that status, or why the write failed (5 no write access,
// 3 the folder cannot be made, 112 disk full, 1016 anything else). A store file
// without any write permission bit is read-only, also for root.
using StoreChange = std::function<long(RegistryTree&)>;
long updateStore(const StoreChange& change);

} // namespace quarnel::registry
