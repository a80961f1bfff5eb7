// The registry functions' contract: sizes, return codes, access rights, and
// where the store lives.

#include "StoreTest.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace quarnel::registry {
namespace {

namespace fs = std::filesystem;
using test::StoreTest;

constexpr std::string_view quarnelKey = "SOFTWARE\\Orvenk\\Quarnel";
constexpr std::uint32_t allAccess = 0x3F;

class FunctionsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(regCreateKey(HKeyLocalMachine, quarnelKey, RegOptionNonVolatile, allAccess, key),
                  0);
    }
    void TearDown() override {
        regCloseKey(key);
        StoreTest::TearDown();
    }

    long setText(HKey target, std::string_view name, std::string_view text) {
        std::string data(text);
        return regSetValue(target, name, RegSz, reinterpret_cast<const std::uint8_t*>(data.c_str()),
                           static_cast<std::uint32_t>(data.size() + 1));
    }

    HKey key{};
};

TEST_F(FunctionsTest, QueryWithoutBufferGivesTypeAndSizeWithNul) {
    ASSERT_EQ(setText(key, "LastPath", "C:\\Daten"), 0);
    std::uint32_t type = 0;
    std::uint32_t size = 0;

    ASSERT_EQ(regQueryValue(key, "LastPath", &type, nullptr, &size), 0);
    EXPECT_EQ(type, RegSz);
    EXPECT_EQ(size, 9u);

    std::uint8_t buffer[16] = {};
    std::uint32_t small = 8;
    EXPECT_EQ(regQueryValue(key, "LastPath", nullptr, buffer, &small), ErrorMoreData);
    EXPECT_EQ(small, 9u);
    EXPECT_EQ(buffer[0], 0) << "a buffer too small stays untouched";

    std::uint32_t enough = sizeof buffer;
    ASSERT_EQ(regQueryValue(key, "lastpath", nullptr, buffer, &enough), 0) << "names ignore case";
    EXPECT_EQ(enough, 9u);
    EXPECT_EQ(std::memcmp(buffer, "C:\\Daten", 9), 0);
}

TEST_F(FunctionsTest, CreateTellsNewFromExistingKeys) {
    HKey other{};
    Disposition disposition{};
    ASSERT_EQ(regCreateKey(key, "Neu", RegOptionNonVolatile, allAccess, other, &disposition), 0);
    EXPECT_EQ(disposition, Disposition::CreatedNewKey);
    regCloseKey(other);

    ASSERT_EQ(regCreateKey(HKeyLocalMachine, "software\\orvenk\\quarnel\\neu", RegOptionNonVolatile,
                           allAccess, other, &disposition),
              0);
    EXPECT_EQ(disposition, Disposition::OpenedExistingKey);
    regCloseKey(other);

    // A key above a created one exists as well.
    EXPECT_EQ(regOpenKey(HKeyLocalMachine, "SOFTWARE\\Orvenk", KeyQueryValue, other), 0);
    regCloseKey(other);
}

struct RejectedCase {
    const char* name;
    std::function<long(HKey quarnel)> call;
    long expected;
};

class RejectedCalls : public FunctionsTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedCalls, ReturnTheirCode) {
    EXPECT_EQ(GetParam().call(key), GetParam().expected);
}

const std::uint8_t fourBytes[4] = {1, 2, 3, 4};

// Opens the Quarnel key with `access`, runs `call` on it and closes it.
long withKeyOpenedFor(std::uint32_t access, const std::function<long(HKey)>& call) {
    HKey key{};
    if (long status = regOpenKey(HKeyLocalMachine, quarnelKey, access, key)) return status;
    long status = call(key);
    regCloseKey(key);
    return status;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, RejectedCalls,
    ::testing::Values(
        RejectedCase{"MissingKey",
                     [](HKey) {
                         HKey key{};
                         return regOpenKey(HKeyLocalMachine, "SOFTWARE\\Fehlt", allAccess, key);
                     },
                     ErrorFileNotFound},
        RejectedCase{"MissingValue",
                     [](HKey key) {
                         std::uint32_t size = 0;
                         return regQueryValue(key, "Fehlt", nullptr, nullptr, &size);
                     },
                     ErrorFileNotFound},
        RejectedCase{"DwordOfThreeBytes",
                     [](HKey key) { return regSetValue(key, "Zahl", RegDword, fourBytes, 3); },
                     ErrorInvalidParameter},
        RejectedCase{"NameWithLineBreak",
                     [](HKey key) { return regSetValue(key, "a\nb", RegBinary, fourBytes, 4); },
                     ErrorInvalidParameter},
        RejectedCase{"BufferWithoutSize",
                     [](HKey key) {
                         std::uint8_t buffer[4];
                         return regQueryValue(key, "Zahl", nullptr, buffer, nullptr);
                     },
                     ErrorInvalidParameter},
        RejectedCase{"VolatileKey",
                     [](HKey key) {
                         HKey other{};
                         return regCreateKey(key, "Fluechtig", 1, allAccess, other);
                     },
                     ErrorInvalidParameter},
        RejectedCase{"EmptyKeyName",
                     [](HKey) {
                         HKey other{};
                         return regCreateKey(HKeyLocalMachine, "SOFTWARE\\\\Orvenk",
                                             RegOptionNonVolatile, allAccess, other);
                     },
                     ErrorBadPathname},
        RejectedCase{"SetWithQueryAccessOnly",
                     [](HKey) {
                         return withKeyOpenedFor(KeyQueryValue, [](HKey key) {
                             return regSetValue(key, "Zahl", RegDword, fourBytes, 4);
                         });
                     },
                     ErrorAccessDenied},
        RejectedCase{"QueryWithSetAccessOnly",
                     [](HKey) {
                         return withKeyOpenedFor(KeySetValue, [](HKey key) {
                             std::uint32_t size = 0;
                             return regQueryValue(key, "Zahl", nullptr, nullptr, &size);
                         });
                     },
                     ErrorAccessDenied},
        RejectedCase{
            "SetOnRoot",
            [](HKey) { return regSetValue(HKeyLocalMachine, "Zahl", RegDword, fourBytes, 4); },
            ErrorAccessDenied},
        RejectedCase{"ClosedKey",
                     [](HKey) {
                         return withKeyOpenedFor(allAccess, [](HKey key) {
                             regCloseKey(key);
                             return regSetValue(key, "Zahl", RegDword, fourBytes, 4);
                         });
                     },
                     ErrorInvalidHandle},
        RejectedCase{"UnknownRoot",
                     [](HKey) {
                         HKey other{};
                         return regOpenKey(HKey{0x80000009}, "SOFTWARE", allAccess, other);
                     },
                     ErrorInvalidHandle}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the store lives, from the environment.
struct LocationCase {
    const char* name;
    const char* registryFile;
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
};

class StoreLocation : public ::testing::TestWithParam<LocationCase> {
protected:
    static constexpr const char* variables[] = {"QUARNEL_REGISTRY_FILE", "XDG_CONFIG_HOME", "HOME"};

    void SetUp() override {
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved.size(); ++i)
            set(variables[i], saved[i] ? saved[i]->c_str() : nullptr);
    }
    static void set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::vector<std::optional<std::string>> saved;
};

TEST_P(StoreLocation, FollowsTheEnvironment) {
    set("QUARNEL_REGISTRY_FILE", GetParam().registryFile);
    set("XDG_CONFIG_HOME", GetParam().xdgConfigHome);
    set("HOME", GetParam().home);

    EXPECT_EQ(registryFilePath(), fs::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, StoreLocation,
    ::testing::Values(
        LocationCase{"ExplicitFile", "/tmp/t/x.reg", "/xdg", "/home/a", "/tmp/t/x.reg"},
        LocationCase{"XdgConfigHome", nullptr, "/xdg", "/home/a", "/xdg/Orvenk/Quarnel.reg"},
        LocationCase{"EmptyFileIsUnset", "", "/xdg", "/home/a", "/xdg/Orvenk/Quarnel.reg"},
        LocationCase{"HomeWithoutXdg", nullptr, nullptr, "/home/a",
                     "/home/a/.config/Orvenk/Quarnel.reg"},
        LocationCase{"RelativeXdgIgnored", nullptr, "rel", "/home/a",
                     "/home/a/.config/Orvenk/Quarnel.reg"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarnel::registry
