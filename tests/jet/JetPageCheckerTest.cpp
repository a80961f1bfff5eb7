#include "JetPageChecker.h"
#include "TempDir.h"
#include "platform/jet/Workspace.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace quarnel::jet;
using quarnel::dao::FieldType;
using quarnel::dao::GeneralLocale;
using quarnel::dao::TableDef;
namespace FieldAttribute = quarnel::dao::FieldAttribute;
using namespace quarnel::test;

namespace {

constexpr std::size_t PageSize = 4096;

std::uint32_t get32(const std::string& f, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}
std::uint16_t get16(const std::string& f, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, f.data() + at, 2);
    return v;
}
void put32(std::string& f, std::size_t at, std::uint32_t v) {
    std::memcpy(f.data() + at, &v, 4);
}
void put16(std::string& f, std::size_t at, std::uint16_t v) {
    std::memcpy(f.data() + at, &v, 2);
}

// A table of a Long, a text and a memo, with rows our writer lays out as the
// engine does: texts compressed and not, NULLs, a zero-length text, memos
// inline, on one long-value page and in a chain of pages.
struct Sample {
    TempDir dir;
    std::string path = dir.file("probe.mdb");
    std::vector<std::vector<JetCell>> rows;

    explicit Sample(bool withChain) {
        Workspace workspace;
        Database db = workspace.CreateDatabase(path, GeneralLocale, 0);
        TableDef table = db.CreateTableDef("Leute");
        table.Fields.Append({"Nr", FieldType::Long, 0, FieldAttribute::AutoIncrement, false});
        table.Fields.Append({"Name", FieldType::Text, 50, 0, true});
        table.Fields.Append({"Notiz", FieldType::Memo, 0, 0, true});
        db.TableDefs().Append(table);
        Recordset rs = db.OpenRecordset("Leute");
        auto add = [&](const char* name, std::u16string name16, std::string memo,
                       std::u16string memo16) {
            rs.AddNew();
            if (name) rs.Fields("Name").Value = std::string_view(name);
            if (!memo.empty() || name) rs.Fields("Notiz").Value = memo;
            rs.Update();
            std::vector<JetCell> row{static_cast<std::int32_t>(rows.size() + 1)};
            row.push_back(name ? JetCell(name16) : JetCell());
            row.push_back(!memo.empty() || name ? JetCell(memo16) : JetCell());
            rows.push_back(row);
        };
        add("Müller", u"Müller", "kurz", u"kurz");
        add("Иван", u"Иван", std::string(2000, 'x'), std::u16string(2000, u'x'));
        add("", u"", "", u"");
        add(nullptr, u"", "", u"");
        if (withChain) {
            std::string cyrillic;
            for (int i = 0; i < 5000; ++i)
                cyrillic += "Ж";
            add("lang", u"lang", cyrillic, std::u16string(5000, u'Ж'));
        }
        rs.Close();
        db.Close();
    }
};

TEST(JetPageChecker, ASoundFileKeepsEveryEngineRuleAndReadsBackCellForCell) {
    Sample sample(false);
    JetCheck check = checkJetFile(sample.path, allEngineRules());
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    EXPECT_EQ(check.columns, (std::vector<std::u16string>{u"Nr", u"Name", u"Notiz"}));
    EXPECT_EQ(check.rows, sample.rows);
}

TEST(JetPageChecker, ReadsAMemoChainedOverPages) {
    Sample sample(true);
    JetCheck check = checkJetFile(sample.path);
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    EXPECT_EQ(check.rows, sample.rows);
}

// Where the bytes of the file are: the user table's TDEF, its data pages,
// the long-value pages.
struct Layout {
    const std::string& f;
    std::uint32_t pages() const { return static_cast<std::uint32_t>(f.size() / PageSize); }
    std::size_t at(std::uint32_t p) const { return std::size_t{p} * PageSize; }
    // The last page that is `what`.
    std::uint32_t find(const std::function<bool(std::size_t)>& what) const {
        for (std::uint32_t p = pages() - 1; p > 0; --p)
            if (what(at(p))) return p;
        ADD_FAILURE() << "no such page";
        return 0;
    }
    std::uint32_t tdef() const {
        return find([&](std::size_t b) { return f[b] == 0x02 && f[b + 40] == 0x4E; });
    }
    // The table's usage maps: the last page of maps, which the catalogue's
    // come before.
    std::uint32_t mapPage() const {
        return find([&](std::size_t b) { return f[b] == 0x01 && get32(f, b + 4) == 0; });
    }
    std::uint32_t dataPage() const {
        const std::uint32_t t = tdef();
        return find([&](std::size_t b) { return f[b] == 0x01 && get32(f, b + 4) == t; });
    }
    // The last: the catalogue's own long values stand before the table's.
    std::uint32_t lvalPage(bool chain) const {
        return find([&](std::size_t b) {
            if (f[b] != 0x01 || f.compare(b + 4, 4, "LVAL") != 0) return false;
            // A piece of a chain starts with the pointer to the next page.
            const std::uint32_t next = get32(f, b + (get16(f, b + 14) & 0x1FFF));
            return chain == (next != 0 && (next & 0xFF) == 0 && (next >> 8) < pages());
        });
    }
};

using Change = std::function<void(std::string&, const Layout&)>;

// The problems the checker names, one a line, in the sample's file changed.
std::string problemsAfter(const Sample& sample, const Change& change, const JetRules& rules) {
    const std::string sound = readFile(sample.path);
    std::string bytes = sound;
    change(bytes, Layout{sound});
    writeFile(sample.dir.file("changed.mdb"), bytes);
    std::string all;
    for (const std::string& p : checkJetFile(sample.dir.file("changed.mdb"), rules).problems)
        all += p + "\n";
    return all;
}

// Each fault the checker must see: what is changed in a sound file, and the
// problem it must name.
TEST(JetPageChecker, FindsEveryFaultPutIntoASoundFile) {
    const struct {
        const char* name;
        Change change;
        const char* problem;
    } cases[] = {
        {"free space count", [](std::string& f, const Layout& l) {
             const std::size_t b = l.at(l.dataPage());
             put16(f, b + 2, static_cast<std::uint16_t>(get16(f, b + 2) + 1));
         }, "free space"},
        {"row offset into the header", [](std::string& f, const Layout& l) {
             put16(f, l.at(l.dataPage()) + 14, 8);
         }, "row 0 starts at 8"},
        {"owner that is no table", [](std::string& f, const Layout& l) {
             put32(f, l.at(l.dataPage()) + 4, 9);
         }, "owner 9 is no table"},
        {"data page of another table", [](std::string& f, const Layout& l) {
             put32(f, l.at(l.dataPage()) + 4, 2);
         }, "the table's map does not list exactly the table's pages"},
        {"page type", [](std::string& f, const Layout& l) { f[l.at(l.dataPage())] = 0x07; },
         "unknown page type 7"},
        {"used page marked free", [](std::string& f, const Layout& l) {
             const std::size_t row = l.at(1) + (get16(f, l.at(1) + 14) & 0x1FFF);
             f[row + 5] = static_cast<char>(f[row + 5] | 0x08);
         }, "global map: page 3 in use is marked free"},
        {"row count of the TDEF", [](std::string& f, const Layout& l) {
             const std::size_t b = l.at(l.tdef());
             put32(f, b + 16, get32(f, b + 16) + 1);
         }, "the TDEF counts"},
        {"long-value page without its owner", [](std::string& f, const Layout& l) {
             f[l.at(l.lvalPage(false)) + 7] = 'X';
         }, "memo points to"},
        {"chain cut short", [](std::string& f, const Layout& l) {
             const std::size_t b = l.at(l.lvalPage(true));
             put32(f, b + (get16(f, b + 14) & 0x1FFF), 0);
         }, "its length says 10000"},
        {"column count of a row", [](std::string& f, const Layout& l) {
             const std::size_t b = l.at(l.dataPage());
             put16(f, b + (get16(f, b + 14) & 0x1FFF), 4);
         }, "wrong column count"},
        {"file cut in a page", [](std::string& f, const Layout&) { f.resize(f.size() - 100); },
         "no whole number of pages"},
    };
    Sample sample(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string all = problemsAfter(sample, c.change, {});
        EXPECT_NE(all.find(c.problem), std::string::npos) << all;
    }
}

// Each rule today's writer still breaks is checked only when switched on:
// a fault against it is put into a sound file, and only the switch makes the
// checker name it.
TEST(JetPageChecker, EachSwitchedRuleNamesItsFaultOnlyWhenOn) {
    const struct {
        const char* name;
        bool JetRules::*rule;
        Change change;
        const char* problem;
    } cases[] = {
        {"global map", &JetRules::globalMapCoversFile,
         [](std::string& f, const Layout&) { f.append(600 * PageSize, '\0'); },
         "global map covers 512 of "},
        {"row limit", &JetRules::rowLimit, [](std::string& f, const Layout& l) {
             // The first row of a page made to reach 4,061 bytes before its end.
             put16(f, l.at(l.dataPage()) + 14, static_cast<std::uint16_t>(PageSize - 4061));
         }, "row of 4061 bytes"},
        {"long-value row", &JetRules::longValueSize, [](std::string& f, const Layout& l) {
             put16(f, l.at(l.lvalPage(false)) + 14, static_cast<std::uint16_t>(PageSize - 4077));
         }, "long-value row of 4077 bytes"},
        {"memo length", &JetRules::memoLengthLimit, [](std::string& f, const Layout& l) {
             // The inline memo of the first row (at the page's end; one byte
             // of null mask, the variable count, the offsets of Name and
             // Notiz before it) says 8,388,608 bytes.
             const std::size_t b = l.at(l.dataPage());
             const std::size_t row = b + (get16(f, b + 14) & 0x1FFF);
             const std::size_t offsets = b + PageSize - 1 - 2;
             const std::size_t memo = row + get16(f, offsets - 2 * 2);
             put32(f, memo, 0x80000000u | 8388608u);
         }, "memo of 8388608 bytes"},
        {"own long-value pages", &JetRules::ownLongValuePages, [](std::string& f, const Layout& l) {
             // The memo column's map lists the catalogue's long-value page too.
             const std::uint32_t chain = l.lvalPage(true);
             const std::size_t maps = l.at(l.mapPage());
             for (unsigned r = 0; r < get16(f, maps + 12); ++r) {
                 const std::size_t row = maps + (get16(f, maps + 14 + 2 * r) & 0x1FFF);
                 if (f[row] == 0 && (f[row + 5 + chain / 8] >> (chain % 8) & 1))
                     f[row + 5 + 21 / 8] = static_cast<char>(f[row + 5 + 21 / 8] | 1 << (21 % 8));
             }
         }, "lists pages it does not use"},
    };
    Sample sample(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool on : {false, true}) {
            JetRules rules;
            rules.*c.rule = on;
            const std::string all = problemsAfter(sample, c.change, rules);
            EXPECT_EQ(all.find(c.problem) != std::string::npos, on) << all;
        }
    }
}

// The engine's reader switches at every byte 00 of a text stored in the
// compressed form, in either mode; the check can read the escape of a text
// that starts with U+FEFF either way.
TEST(JetPageChecker, ReadsStoredTextsAsTheEngineOrAsTheEscapeMeansThem) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool engine;
        std::u16string expected;
        bool whole;
    } cases[] = {
        {"two bytes each", {0x41, 0x00, 0x16, 0x04}, true, u"AЖ", true},
        {"compressed", {0xFF, 0xFE, 0x4B, 0xF6}, true, u"Kö", true},
        {"compressed then not", {0xFF, 0xFE, 0x4B, 0x00, 0x16, 0x04}, true, u"KЖ", true},
        {"and back", {0xFF, 0xFE, 0x4B, 0x00, 0x16, 0x04, 0x00, 0x6C}, true, u"KЖl", true},
        {"FEFF escape, engine", {0xFF, 0xFE, 0x00, 0xFF, 0xFE, 0x00, 0x01, 0x62, 0x00}, true,
         u"\uFEFF\u0001b", true},
        {"FEFF escape, meant", {0xFF, 0xFE, 0x00, 0xFF, 0xFE, 0x00, 0x01, 0x62, 0x00}, false,
         u"\uFEFFĀb", true},
        {"odd last byte", {0x41, 0x00, 0x42}, true, u"A", false},
        {"empty", {}, true, u"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string out = u"old";
        EXPECT_EQ(readJetText(c.bytes.data(), c.bytes.size(), c.engine, out), c.whole);
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace
