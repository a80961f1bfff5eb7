#pragma once

// A temporary folder that removes itself, and file helpers for tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/fsuid.h>
#include <unistd.h>

namespace quarnel::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// While alive, file-system access of this thread is checked as an ordinary
// user, so that a read-only folder refuses even a test run as root.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : previous_(static_cast<int>(::setfsuid(geteuid() == 0 ? 65534 : geteuid()))) {}
    ~AsOrdinaryUser() { ::setfsuid(static_cast<uid_t>(previous_)); }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    int previous_;
};

} // namespace quarnel::test
