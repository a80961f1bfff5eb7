#pragma once

namespace quarnel::registry {

// The return codes of the registry functions: the platform's system error numbers.
inline constexpr long ErrorSuccess = 0;
inline constexpr long ErrorFileNotFound = 2; // key or value missing
inline constexpr long ErrorPathNotFound = 3; // the store's folder cannot be made
inline constexpr long ErrorAccessDenied = 5;
inline constexpr long ErrorInvalidHandle = 6;
inline constexpr long ErrorOutOfMemory = 14;
inline constexpr long ErrorInvalidParameter = 87;
inline constexpr long ErrorDiskFull = 112;
inline constexpr long ErrorBadPathname = 161;
inline constexpr long ErrorMoreData = 234;
inline constexpr long ErrorRegistryIoFailed = 1016;
inline constexpr long ErrorKeyDeleted = 1018; // the open key vanished from the store

} // namespace quarnel::registry
