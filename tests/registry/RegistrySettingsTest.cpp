// The settings functions over a store in a temporary folder: the values the
// window relies on, and a store that is missing, corrupt, unwritable or shared
// by two writers.

#include "settings/RegistrySettings.h"

#include "StoreTest.h"
#include "TempDir.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryText.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quarnel::settings {
namespace {

namespace fs = std::filesystem;
using registry::HKey;
using registry::test::readBytes;
using registry::test::StoreTest;
using registry::test::storeText;
using registry::test::writeBytes;
using namespace std::string_literals;

constexpr std::string_view quarnelKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvenk\\Quarnel]";

class SettingsTest : public StoreTest {
protected:
    // The Quarnel key, opened as the settings functions open it.
    HKey openQuarnelKey() {
        HKey key{};
        EXPECT_EQ(
            registry::regOpenKey(HKey{HKEY_LOCAL_MACHINE}, QuarnelKey, SettingsKeyAccess, key), 0);
        return key;
    }

    RegValue lastPath() { return Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue); }
};

TEST_F(SettingsTest, TextComesBackWithItsTerminatingNul) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, "C:\\Daten"s, REG_SZ);

    EXPECT_EQ(lastPath(), RegValue("C:\\Daten\0"s));
}

TEST_F(SettingsTest, MissingValueGivesFailedStatusAndEmptyValue) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    HKey key = openQuarnelKey();
    RegValue value;

    EXPECT_EQ(Registry_ReadTyped(key, LastPathValue, value), registry::ErrorFileNotFound);
    EXPECT_EQ(value, RegValue());
    EXPECT_EQ(lastPath(), RegValue());
    registry::regCloseKey(key);
}

TEST_F(SettingsTest, BinaryValueGivesMinusOneAndLeavesValue) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    HKey key = openQuarnelKey();
    const std::uint8_t bytes[] = {0x01, 0xff};
    ASSERT_EQ(registry::regSetValue(key, "Roh", REG_BINARY, bytes, 2), 0);
    RegValue value = "vorher"s;

    EXPECT_EQ(Registry_ReadTyped(key, "Roh", value), StatusTypeNotHandled);
    EXPECT_EQ(value, RegValue("vorher"s));
    registry::regCloseKey(key);
}

TEST_F(SettingsTest, OtherTypesAreNotWritten) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    HKey key = openQuarnelKey();

    EXPECT_EQ(Registry_WriteTyped(key, "Roh", REG_BINARY, "01"s), StatusTypeNotHandled);
    EXPECT_EQ(Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, "Roh"), RegValue());
    registry::regCloseKey(key);
}

struct DwordCase {
    const char* name;
    RegValue written;
    std::uint32_t expected;
};

class DwordRoundTrip : public SettingsTest, public ::testing::WithParamInterface<DwordCase> {};

TEST_P(DwordRoundTrip, NumberComesBack) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, "Zahl", GetParam().written, REG_DWORD);

    EXPECT_EQ(Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, "Zahl"),
              RegValue(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Settings, DwordRoundTrip,
                         ::testing::Values(DwordCase{"Zero", std::uint32_t{0}, 0},
                                           DwordCase{"Ten", std::uint32_t{10}, 10},
                                           DwordCase{"Largest", std::uint32_t{0xFFFFFFFF},
                                                     0xFFFFFFFF},
                                           DwordCase{"DecimalText", "4711"s, 4711},
                                           DwordCase{"Empty", std::monostate{}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, MissingStoreReadsEmptyAndIsCreatedByTheKey) {
    EXPECT_EQ(lastPath(), RegValue());
    HKey key{};
    EXPECT_EQ(registry::regOpenKey(HKey{HKEY_LOCAL_MACHINE}, QuarnelKey, SettingsKeyAccess, key),
              registry::ErrorFileNotFound);
    EXPECT_FALSE(fs::exists(store)) << "reading must not create the store";

    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);

    EXPECT_EQ(readBytes(store), storeText(quarnelKeyLine, ""));
    EXPECT_EQ(lastPath(), RegValue());
}

// The lock that keeps writers apart is the store's folder itself: a write
// leaves the store alone in it, and a writer waits while another holds it.
TEST_F(SettingsTest, WritesLeaveNoLockFileAndWaitForTheFolderLock) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, "/daten"s, REG_SZ);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>({"Quarnel.reg"}));

    int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::thread writer(
        [] { Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, "/neu"s, REG_SZ); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(lastPath(), RegValue("/daten\0"s)) << "written while the folder was locked";
    ::close(held);
    writer.join();
    EXPECT_EQ(lastPath(), RegValue("/neu\0"s));
}

struct CorruptCase {
    const char* name;
    std::string bytes;
};

class CorruptStore : public SettingsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStore, ReadsAsMissingKeyAndIsKeptAsBad) {
    writeBytes(store, GetParam().bytes);

    EXPECT_EQ(lastPath(), RegValue());
    HKey key{};
    EXPECT_EQ(registry::regOpenKey(HKey{HKEY_LOCAL_MACHINE}, QuarnelKey, SettingsKeyAccess, key),
              registry::ErrorFileNotFound);

    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, "/home/jörg"s, REG_SZ);

    EXPECT_EQ(readBytes(fs::path(store.string() + ".bad")), GetParam().bytes);
    EXPECT_TRUE(registry::parseRegistryText(readBytes(store)).has_value());
    EXPECT_EQ(lastPath(), RegValue("/home/jörg\0"s));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CorruptStore,
    ::testing::Values(CorruptCase{"NoExportHeader", "LastPath=/home\n"},
                      CorruptCase{"CutOffInsideText",
                                  storeText(quarnelKeyLine, "\"LastPath\"=\"C:\\\\Dat")},
                      CorruptCase{"BinaryNoise", "\x00\x01\xfe\xff\x00Quarnel"s}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnwritableCase {
    const char* name;
    // Makes the store unwritable, moving it where needed.
    std::function<void(const fs::path& folder, fs::path& store)> prepare;
    RegValue lastPathBefore;
    long writeStatus;
};

class UnwritableStore : public SettingsTest,
                        public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableStore, WritesFailSilently) {
    fs::path moved = store;
    GetParam().prepare(folder, moved);
    useStore(moved);
    std::string before = readBytes(store);
    // Permissions hold for this test even when it runs as root.
    quarnel::test::AsOrdinaryUser ordinaryUser;

    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, "/neu"s, REG_SZ);

    EXPECT_EQ(lastPath(), GetParam().lastPathBefore);
    EXPECT_EQ(readBytes(store), before);
    // The failure shows only in the status of the lower functions.
    HKey key{};
    long status = registry::regCreateKey(HKey{HKEY_LOCAL_MACHINE}, QuarnelKey,
                                         registry::RegOptionNonVolatile, SettingsKeyAccess, key);
    if (status == 0) {
        status = Registry_WriteTyped(key, LastPathValue, REG_SZ, "/neu"s);
        registry::regCloseKey(key);
    }
    EXPECT_EQ(status, GetParam().writeStatus);
}

// Each row opens the test folder (its owner's alone) to the ordinary user as far
// as the case needs.
INSTANTIATE_TEST_SUITE_P(
    Settings, UnwritableStore,
    ::testing::Values(UnwritableCase{"FolderIsAFile",
                                     [](const fs::path& folder, fs::path& store) {
                                         ::chmod(folder.c_str(), 0755);
                                         writeBytes(folder / "Datei", "kein Ordner");
                                         store = folder / "Datei" / "Quarnel.reg";
                                     },
                                     RegValue(), registry::ErrorPathNotFound},
                      UnwritableCase{
                          "ReadOnlyFolder",
                          [](const fs::path& folder, fs::path&) { ::chmod(folder.c_str(), 0555); },
                          RegValue(), registry::ErrorAccessDenied},
                      UnwritableCase{"ReadOnlyStoreFile",
                                     [](const fs::path& folder, fs::path& store) {
                                         // Only the file itself refuses.
                                         ::chmod(folder.c_str(), 0777);
                                         writeBytes(store, storeText(quarnelKeyLine,
                                                                     "\"LastPath\"=\"/alt\"\r\n"));
                                         ::chmod(store.c_str(), 0444);
                                     },
                                     RegValue("/alt\0"s), registry::ErrorAccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

RegValue roundValue(int round, int type) {
    if (type == REG_SZ) return "Runde " + std::to_string(round);
    return static_cast<std::uint32_t>(round);
}

// Writes one value per round, named prefix + round: a number or a text. The
// first failing status, or 0.
long writeRounds(const std::string& prefix, int rounds, int type) {
    for (int round = 1; round <= rounds; ++round) {
        HKey key{};
        long status =
            registry::regCreateKey(HKey{HKEY_LOCAL_MACHINE}, QuarnelKey,
                                   registry::RegOptionNonVolatile, SettingsKeyAccess, key);
        if (status) return status;
        status =
            Registry_WriteTyped(key, prefix + std::to_string(round), type, roundValue(round, type));
        registry::regCloseKey(key);
        if (status) return status;
    }
    return 0;
}

enum class Writers { Processes, Threads };

class TwoWriters : public SettingsTest, public ::testing::WithParamInterface<Writers> {
protected:
    static constexpr int rounds = 50;

    // Runs both writers at once; their statuses.
    std::vector<long> runBoth() {
        std::function<long()> writers[] = {[] { return writeRounds("Zahl", rounds, REG_DWORD); },
                                           [] { return writeRounds("Text", rounds, REG_SZ); }};
        std::vector<long> statuses(2, -1);
        if (GetParam() == Writers::Threads) {
            std::thread first([&] { statuses[0] = writers[0](); });
            std::thread second([&] { statuses[1] = writers[1](); });
            first.join();
            second.join();
            return statuses;
        }
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            if (children[i] == 0) ::_exit(writers[i]() == 0 ? 0 : 1);
        }
        for (int i = 0; i < 2; ++i) {
            int wait = 0;
            if (children[i] > 0 && ::waitpid(children[i], &wait, 0) == children[i] &&
                WIFEXITED(wait))
                statuses[i] = WEXITSTATUS(wait);
        }
        return statuses;
    }
};

TEST_P(TwoWriters, LoseNoValueAndLeaveAParseableStore) {
    EXPECT_EQ(runBoth(), std::vector<long>({0, 0}));

    auto tree = registry::parseRegistryText(readBytes(store));
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->keys.size(), 1u);
    EXPECT_EQ(tree->keys[0].values.size(), 2u * rounds);
    std::vector<std::string> lostOrWrong;
    for (int round = 1; round <= rounds; ++round) {
        for (int type : {REG_DWORD, REG_SZ}) {
            std::string name = (type == REG_SZ ? "Text" : "Zahl") + std::to_string(round);
            RegValue expected = roundValue(round, type);
            if (type == REG_SZ) std::get<std::string>(expected) += '\0';
            if (Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, name) != expected)
                lostOrWrong.push_back(name);
        }
    }
    EXPECT_EQ(lostOrWrong, std::vector<std::string>());
    // No temporary file and no lock file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"Quarnel.reg"}));
}

INSTANTIATE_TEST_SUITE_P(Settings, TwoWriters,
                         ::testing::Values(Writers::Processes, Writers::Threads),
                         [](const auto& info) {
                             return std::string(info.param == Writers::Threads ? "Threads"
                                                                               : "Processes");
                         });

} // namespace
} // namespace quarnel::settings

namespace quarnel::settings {
namespace {

// A value read while another process rewrites it, now short, now long:
// every read gives one of the two whole values, never an empty one (the
// size read first may belong to the other value).
TEST_F(SettingsTest, AValueReadWhileAnotherProcessRewritesItIsNeverEmpty) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    const std::string shortPath = "/a", longPath = "/" + std::string(300, 'l');
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, shortPath, REG_SZ);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int round = 0; round < 100; ++round)
            Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue,
                              round % 2 ? shortPath : longPath, REG_SZ);
        ::_exit(0);
    }
    int reads = 0;
    std::vector<std::string> wrong;
    for (int status = 0; ::waitpid(writer, &status, WNOHANG) == 0; ++reads) {
        RegValue value = lastPath();
        if (value != RegValue(shortPath + '\0') && value != RegValue(longPath + '\0'))
            wrong.push_back(std::holds_alternative<std::string>(value)
                                ? std::get<std::string>(value).substr(0, 20)
                                : "(kein Text)");
    }
    EXPECT_EQ(wrong, std::vector<std::string>()) << "of " << reads << " reads";
}

} // namespace
} // namespace quarnel::settings
