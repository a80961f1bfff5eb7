#include "StoreTest.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quarnel::registry::test {
namespace fs = std::filesystem;

void StoreTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "quarnel-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    useStore(folder / "Quarnel.reg");
}

void StoreTest::TearDown() {
    // Tests may have taken the write permission away.
    std::error_code error;
    for (auto& entry : fs::recursive_directory_iterator(folder, error))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
    ::unsetenv("QUARNEL_REGISTRY_FILE");
}

void StoreTest::useStore(const fs::path& path) {
    store = path;
    ::setenv("QUARNEL_REGISTRY_FILE", path.c_str(), 1);
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string storeText(std::string_view keyLine, std::string_view valueLines) {
    std::ostringstream text;
    text << "Windows Registry Editor Version 5.00\r\n\r\n"
         << keyLine << "\r\n"
         << valueLines << "\r\n";
    return text.str();
}

} // namespace quarnel::registry::test
