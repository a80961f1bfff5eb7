#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace quarnel::registry::test {

// A fresh folder for each test, with QUARNEL_REGISTRY_FILE pointing at
// <folder>/Quarnel.reg (not created).
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the store somewhere else.
    void useStore(const std::filesystem::path& path);

    std::filesystem::path folder;
    std::filesystem::path store;
};

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// The store text holding one key with the given value lines.
std::string storeText(std::string_view keyLine, std::string_view valueLines);

} // namespace quarnel::registry::test
