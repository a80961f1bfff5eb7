// The store's text: exactly what is written for one value, what is read from
// regedit's own form of the format, and what counts as unreadable.

#include "platform/registry/RegistryText.h"

#include "StoreTest.h"
#include "platform/registry/ValueType.h"
#include "settings/RegistrySettings.h"

namespace quarnel::registry {
namespace {

using namespace std::string_literals;
using settings::RegValue;
using test::readBytes;
using test::StoreTest;
using test::storeText;

constexpr std::string_view quarnelKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvenk\\Quarnel]";

struct WrittenCase {
    const char* name;
    std::string valueName;
    RegValue value;
    int type;
    std::string line; // the value's line in the store
    RegValue readBack;
};

class WrittenText : public StoreTest, public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(WrittenText, IsExactlyTheExportFormat) {
    const WrittenCase& row = GetParam();
    settings::Registry_CreateKey(settings::HKEY_LOCAL_MACHINE, settings::QuarnelKey);
    settings::Registry_SetValue(settings::HKEY_LOCAL_MACHINE, settings::QuarnelKey, row.valueName,
                                row.value, row.type);

    EXPECT_EQ(readBytes(store), storeText(quarnelKeyLine, row.line + "\r\n"));
    EXPECT_EQ(settings::Registry_GetValue(settings::HKEY_LOCAL_MACHINE, settings::QuarnelKey,
                                          row.valueName),
              row.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, WrittenText,
    ::testing::Values(WrittenCase{"Backslashes", "LastPath", "C:\\Daten"s, 1,
                                  R"("LastPath"="C:\\Daten")", "C:\\Daten\0"s},
                      WrittenCase{"Quotes", "LastPath", "/home/a/\"alt\""s, 1,
                                  R"("LastPath"="/home/a/\"alt\"")", "/home/a/\"alt\"\0"s},
                      WrittenCase{"Utf8", "LastPath", "/home/jörg"s, 1,
                                  "\"LastPath\"=\"/home/jörg\"", "/home/jörg\0"s},
                      WrittenCase{"EscapedName", "a\"b\\c", "x"s, 1, R"("a\"b\\c"="x")", "x\0"s},
                      WrittenCase{"LineBreakAsHex", "LastPath", "a\nb"s, 1,
                                  R"("LastPath"=hex(1):61,0a,62,00)", "a\nb\0"s},
                      WrittenCase{"Dword", "Zahl", std::uint32_t{10}, 4, R"("Zahl"=dword:0000000a)",
                                  std::uint32_t{10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryText, ReadsRegeditsOwnForm) {
    auto tree = parseRegistryText("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                                  "\r\n"
                                  "; von Hand\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvenk\\Quarnel]\r\n"
                                  "@=\"Standard\"\r\n"
                                  "\"Pfad\"=hex(2):25,00,\\\r\n"
                                  "  41,00\r\n"
                                  "\r\n"
                                  "[HKEY_CURRENT_USER\\Software]\n"
                                  "\"Leer\"=hex:\n"
                                  "[HKEY_LOCAL_MACHINE\\software\\orvenk\\quarnel]\n"
                                  "\"Zahl\"=dword:a\n");

    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->keys.size(), 2u) << "a key listed twice is one key";
    EXPECT_EQ(tree->keys[0].values, (std::vector<RegistryValue>{
                                        {"", RegSz, {'S', 't', 'a', 'n', 'd', 'a', 'r', 'd', 0}},
                                        {"Pfad", RegExpandSz, {0x25, 0, 0x41, 0}},
                                        {"Zahl", RegDword, {10, 0, 0, 0}},
                                    }));
    EXPECT_EQ(tree->keys[1].root, HKeyCurrentUser);
    EXPECT_EQ(tree->keys[1].values, (std::vector<RegistryValue>{{"Leer", RegBinary, {}}}));
}

TEST(RegistryText, KeepsAnyDataThroughWriteAndRead) {
    RegistryTree tree{{{HKeyLocalMachine,
                        "SOFTWARE\\Orvenk\\Quarnel",
                        {{"OhneNul", RegSz, {'a', 'b'}},
                         {"ZweiNul", RegSz, {'a', 0, 'b', 0}},
                         {"Leer", RegBinary, {}},
                         {"Gross", RegQword, {1, 2, 3, 4, 5, 6, 7, 8}},
                         {"KurzesDword", RegDword, {1, 2}}}}}};

    EXPECT_EQ(parseRegistryText(formatRegistryText(tree)), tree);
}

struct UnreadableCase {
    const char* name;
    std::string text;
};

class UnreadableText : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableText, IsRejected) {
    EXPECT_FALSE(parseRegistryText(GetParam().text).has_value());
}

std::string withValue(std::string_view line) {
    return storeText(quarnelKeyLine, std::string(line) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Registry, UnreadableText,
    ::testing::Values(
        UnreadableCase{"Empty", ""}, UnreadableCase{"OlderHeader", "REGEDIT4\r\n"},
        UnreadableCase{"UnknownEscape", withValue(R"("LastPath"="C:\Daten")")},
        UnreadableCase{"UnclosedText", withValue(R"("LastPath"="C:\\Daten)")},
        UnreadableCase{"TextThenMore", withValue(R"("LastPath"="a" b)")},
        UnreadableCase{"BadDword", withValue(R"("Zahl"=dword:1234567890)")},
        UnreadableCase{"BadHexByte", withValue(R"("Roh"=hex:01,1ff)")},
        UnreadableCase{"ContinuedPastEnd", withValue(R"("Roh"=hex:01,\)")},
        UnreadableCase{"DeletedValue", withValue(R"("LastPath"=-)")},
        UnreadableCase{"DeletedKey", storeText("[-HKEY_LOCAL_MACHINE\\SOFTWARE]", "")},
        UnreadableCase{"UnknownRoot", storeText("[HKEY_ANYWHERE\\SOFTWARE]", "")},
        UnreadableCase{"RootInLowerCase", storeText("[hkey_local_machine\\SOFTWARE]", "")},
        UnreadableCase{"EmptyKeyName", storeText("[HKEY_LOCAL_MACHINE\\SOFTWARE\\]", "")},
        UnreadableCase{"ValueBeforeKey",
                       "Windows Registry Editor Version 5.00\r\n\"a\"=\"b\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarnel::registry
