#include "JetPageChecker.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace quarnel::test {

namespace {

constexpr std::size_t PageSize = 4096;
constexpr std::size_t DataHeader = 14; // type, 01, free space, owner, 4 bytes, row count
constexpr std::size_t MaxRowOnPage = PageSize - DataHeader - 2;
constexpr std::size_t EngineRowLimit = 4060;
constexpr std::size_t EngineLongValueRow = 4076;
constexpr std::uint32_t MemoLengthLimit = 8388607;
constexpr std::uint32_t MapPageBits = (PageSize - 4) * 8;

constexpr std::uint8_t DataPage = 0x01, TdefPage = 0x02, LeafPage = 0x04, MapPage = 0x05;
constexpr std::uint8_t TypeLong = 0x04, TypeText = 0x0A, TypeMemo = 0x0C;
constexpr std::uint8_t UserTable = 0x4E;
const std::uint8_t LvalOwner[4] = {'L', 'V', 'A', 'L'};

// TDEF offsets.
constexpr std::size_t TdefLength = 8, TdefRows = 16, TdefTableType = 40, TdefColumnCount = 45,
                      TdefIndexCount = 47, TdefRealIndexCount = 51, TdefOwnedMap = 55,
                      TdefFreeMap = 59, TdefFirstBlock = 63;
constexpr std::size_t ColumnBlock = 25, RealIndexBlock = 52, LogicalIndexBlock = 28;

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Column {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t length = 0;
    bool fixed = false;
};

struct Row {
    const std::uint8_t* data;
    std::size_t size;
};

class Checker {
public:
    Checker(std::vector<std::uint8_t> bytes, const JetRules& rules)
        : file(std::move(bytes)), rules(rules) {}

    JetCheck run() {
        if (file.size() < 2 * PageSize || file.size() % PageSize != 0) {
            fail("file size " + std::to_string(file.size()) + " is no whole number of pages");
            return std::move(result);
        }
        result.pages = static_cast<std::uint32_t>(file.size() / PageSize);
        if (file[0] != 0 || std::memcmp(&file[4], "Standard Jet DB", 15) != 0 || file[0x14] != 1)
            fail("page 0 is no Jet 4 header");
        for (std::uint32_t p = 1; p < result.pages; ++p)
            checkPage(p);
        checkGlobalMap();
        if (const auto tdef = userTable()) readUserTable(*tdef);
        return std::move(result);
    }

private:
    void fail(std::string what) {
        if (result.problems.size() < 50) result.problems.push_back(std::move(what));
    }
    const std::uint8_t* page(std::uint32_t p) const { return &file[std::size_t{p} * PageSize]; }
    bool isType(std::uint32_t p, std::uint8_t type) const {
        return p > 0 && p < result.pages && page(p)[0] == type;
    }
    bool isLval(std::uint32_t p) const {
        return isType(p, DataPage) && std::memcmp(page(p) + 4, LvalOwner, 4) == 0;
    }

    // Rows of a data page, each ending where the one before it begins.
    std::vector<Row> rowsOf(std::uint32_t p) const {
        std::vector<Row> rows;
        const std::uint8_t* b = page(p);
        std::size_t end = PageSize;
        for (unsigned i = 0, n = get16(b + 12); i < n; ++i) {
            std::size_t start = get16(b + DataHeader + 2 * i) & 0x1FFF;
            rows.push_back({b + start, end - start});
            end = start;
        }
        return rows;
    }

    void checkPage(std::uint32_t p) {
        const std::uint8_t* b = page(p);
        const std::string at = "page " + std::to_string(p) + ": ";
        switch (b[0]) {
        case DataPage:
            return checkDataPage(p, at);
        case TdefPage:
            if (get16(b + 2) != PageSize - 8 - get32(b + TdefLength))
                fail(at + "the TDEF's free space is off");
            if (get32(b + 4) != 0) fail(at + "a TDEF continues on a page of its own");
            return;
        case LeafPage:
            if (!isType(get32(b + 4), TdefPage)) fail(at + "an index page without its table");
            return;
        case MapPage:
            return;
        case 0:
            // A page the engine freed is blank.
            if (std::any_of(b, b + PageSize, [](std::uint8_t x) { return x != 0; }))
                fail(at + "unknown page type 0");
            blankPages.push_back(p);
            return;
        default:
            fail(at + "unknown page type " + std::to_string(b[0]));
        }
    }

    void checkDataPage(std::uint32_t p, const std::string& at) {
        const std::uint8_t* b = page(p);
        if (b[1] != 0x01) fail(at + "byte 1 of a data page is not 01");
        const std::uint32_t owner = get32(b + 4);
        if (!isLval(p) && owner != 0 && p != 1 && !isType(owner, TdefPage))
            fail(at + "owner " + std::to_string(owner) + " is no table");
        const unsigned n = get16(b + 12);
        const std::size_t table = DataHeader + 2 * n;
        std::size_t end = PageSize;
        for (unsigned i = 0; i < n; ++i) {
            const std::uint16_t offset = get16(b + DataHeader + 2 * i);
            const std::size_t start = offset & 0x1FFF;
            if (offset & 0xC000) {
                // The engine leaves such rows behind; a file written at once has none.
                fail(at + "row " + std::to_string(i) + " is deleted or moved");
                continue;
            }
            if (start < table || start >= end) {
                fail(at + "row " + std::to_string(i) + " starts at " + std::to_string(start));
                return;
            }
            end = start;
        }
        if (get16(b + 2) != end - table)
            fail(at + "free space " + std::to_string(get16(b + 2)) + " instead of " +
                 std::to_string(end - table));
    }

    // The pages a usage map at row pointer `pointer` lists, and how many
    // pages it covers.
    std::set<std::uint32_t> usageMap(std::uint32_t pointer, const std::string& what,
                                     std::uint64_t* covered = nullptr) {
        std::set<std::uint32_t> pages;
        const std::uint32_t p = pointer >> 8;
        const unsigned r = pointer & 0xFF;
        if (!isType(p, DataPage) || r >= get16(page(p) + 12)) {
            fail(what + ": map row " + std::to_string(p) + ":" + std::to_string(r) + " missing");
            return pages;
        }
        const Row row = rowsOf(p)[r];
        if (row.size < 5) {
            fail(what + ": map row too short");
            return pages;
        }
        auto bits = [&](const std::uint8_t* from, std::size_t bytes, std::uint64_t first) {
            for (std::size_t i = 0; i < bytes * 8; ++i)
                if (from[i / 8] >> (i % 8) & 1) pages.insert(static_cast<std::uint32_t>(first + i));
            if (covered) *covered = std::max<std::uint64_t>(*covered, first + bytes * 8);
        };
        if (row.data[0] == 0) {
            bits(row.data + 5, row.size - 5, get32(row.data + 1));
        } else if (row.data[0] == 1) {
            for (std::size_t k = 0; 1 + 4 * k + 4 <= row.size; ++k) {
                const std::uint32_t mapPage = get32(row.data + 1 + 4 * k);
                if (mapPage == 0) continue;
                if (!isType(mapPage, MapPage)) {
                    fail(what + ": bitmap page " + std::to_string(mapPage) + " is no map page");
                    continue;
                }
                bits(page(mapPage) + 4, PageSize - 4, std::uint64_t{k} * MapPageBits);
            }
        } else {
            fail(what + ": map of unknown type " + std::to_string(row.data[0]));
        }
        return pages;
    }

    // Page 1, row 0: a set bit is a free page. Every page of the file but a
    // blank one is in use.
    void checkGlobalMap() {
        std::uint64_t covered = 0;
        const std::set<std::uint32_t> free = usageMap(0x100, "global map", &covered);
        for (std::uint32_t p : free)
            if (p < result.pages && !std::binary_search(blankPages.begin(), blankPages.end(), p)) {
                fail("global map: page " + std::to_string(p) + " in use is marked free");
                break;
            }
        if (rules.globalMapCoversFile && covered < result.pages)
            fail("global map covers " + std::to_string(covered) + " of " +
                 std::to_string(result.pages) + " pages");
    }

    std::optional<std::uint32_t> userTable() {
        std::optional<std::uint32_t> found;
        for (std::uint32_t p = 1; p < result.pages; ++p)
            if (isType(p, TdefPage) && page(p)[TdefTableType] == UserTable) {
                if (found) fail("more than one user table");
                found = p;
            }
        if (!found) fail("no user table");
        return found;
    }

    void readUserTable(std::uint32_t tdef) {
        const std::uint8_t* t = page(tdef);
        const std::size_t used = std::min<std::size_t>(PageSize, get32(t + TdefLength) + 8);
        std::size_t at = TdefFirstBlock + 12 * get32(t + TdefRealIndexCount);
        const unsigned count = get16(t + TdefColumnCount);
        std::vector<Column> columns;
        for (unsigned i = 0; i < count && at + ColumnBlock <= used; ++i, at += ColumnBlock) {
            Column c;
            c.type = t[at];
            c.number = get16(t + at + 5);
            c.varIndex = get16(t + at + 7);
            c.fixed = t[at + 15] & 0x01;
            c.fixedOffset = get16(t + at + 21);
            c.length = get16(t + at + 23);
            columns.push_back(c);
        }
        for (Column& c : columns) {
            const std::size_t bytes = at + 2 <= used ? get16(t + at) : 0;
            for (std::size_t k = 0; k + 1 < bytes && at + 2 + k + 1 < used; k += 2)
                c.name.push_back(static_cast<char16_t>(get16(t + at + 2 + k)));
            at += 2 + bytes;
        }
        at += RealIndexBlock * get32(t + TdefRealIndexCount);
        const std::uint32_t indexes = get32(t + TdefIndexCount);
        at += LogicalIndexBlock * indexes;
        for (std::uint32_t i = 0; i < indexes && at + 2 <= used; ++i)
            at += 2 + get16(t + at);
        // The maps of the long-value columns, up to 0xFFFF.
        std::map<std::uint16_t, std::uint32_t> longValueMaps;
        while (at + 2 <= used && get16(t + at) != 0xFFFF && at + 10 <= used) {
            longValueMaps[get16(t + at)] = get32(t + at + 2);
            at += 10;
        }
        std::sort(columns.begin(), columns.end(),
                  [](const Column& a, const Column& b) { return a.number < b.number; });
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].number != i) fail("column numbers are not 0.." + std::to_string(i));
            result.columns.push_back(columns[i].name);
        }

        // The table's pages are the data pages it owns, all listed in its map.
        std::set<std::uint32_t> owned;
        for (std::uint32_t p = 1; p < result.pages; ++p)
            if (isType(p, DataPage) && get32(page(p) + 4) == tdef) owned.insert(p);
        if (usageMap(get32(t + TdefOwnedMap), "table map") != owned)
            fail("the table's map does not list exactly the table's pages");
        for (std::uint32_t p : usageMap(get32(t + TdefFreeMap), "table free map"))
            if (!owned.count(p)) fail("the table's free map lists page " + std::to_string(p));

        std::map<std::uint16_t, std::set<std::uint32_t>> referenced;
        for (std::uint32_t p : owned)
            for (const Row& row : rowsOf(p))
                readRow(row, columns, referenced, "page " + std::to_string(p));
        if (get32(t + TdefRows) != result.rows.size())
            fail("the TDEF counts " + std::to_string(get32(t + TdefRows)) + " rows of " +
                 std::to_string(result.rows.size()));
        checkLongValueMaps(columns, longValueMaps, referenced);
    }

    void checkLongValueMaps(const std::vector<Column>& columns,
                            const std::map<std::uint16_t, std::uint32_t>& maps,
                            const std::map<std::uint16_t, std::set<std::uint32_t>>& referenced) {
        std::map<std::uint32_t, int> listedBy;
        for (const Column& c : columns) {
            if (c.type != TypeMemo) continue;
            auto it = maps.find(c.number);
            if (it == maps.end()) {
                fail("memo column " + std::to_string(c.number) + " has no map");
                continue;
            }
            const std::set<std::uint32_t> listed = usageMap(it->second, "memo map");
            const auto ref = referenced.find(c.number);
            const std::set<std::uint32_t> used = ref == referenced.end() ? std::set<std::uint32_t>{} : ref->second;
            for (std::uint32_t p : listed) {
                if (!isLval(p)) fail("a memo map lists page " + std::to_string(p) + ", no LVAL page");
                ++listedBy[p];
            }
            if (!std::includes(listed.begin(), listed.end(), used.begin(), used.end()))
                fail("memo column " + std::to_string(c.number) + " uses pages its map lacks");
            if (rules.ownLongValuePages && listed != used)
                fail("memo column " + std::to_string(c.number) + " lists pages it does not use");
        }
        if (rules.ownLongValuePages)
            for (const auto& [p, n] : listedBy)
                if (n > 1) fail("LVAL page " + std::to_string(p) + " is in two memo maps");
    }

    void readRow(const Row& row, const std::vector<Column>& columns,
                 std::map<std::uint16_t, std::set<std::uint32_t>>& referenced,
                 const std::string& where) {
        const std::string at = where + ", row " + std::to_string(result.rows.size() + 1) + ": ";
        if (row.size > MaxRowOnPage || (rules.rowLimit && row.size > EngineRowLimit))
            fail(at + "row of " + std::to_string(row.size) + " bytes");
        const std::size_t mask = (columns.size() + 7) / 8;
        if (row.size < 2 + mask + 2 || get16(row.data) != columns.size()) {
            fail(at + "wrong column count");
            return;
        }
        const std::uint8_t* end = row.data + row.size;
        const std::uint8_t* nulls = end - mask;
        const unsigned vars = get16(nulls - 2);
        if (row.size < 2 + mask + 2 + 2 * (vars + 1)) {
            fail(at + "variable offsets outside the row");
            return;
        }
        auto varOffset = [&](unsigned i) { return get16(nulls - 4 - 2 * i); };
        std::vector<JetCell>& cells = result.rows.emplace_back(columns.size());
        for (const Column& c : columns) {
            if (!(nulls[c.number / 8] >> (c.number % 8) & 1)) continue;
            if (c.fixed) {
                if (c.type == TypeLong && 2u + c.fixedOffset + 4 <= row.size)
                    cells[c.number] = static_cast<std::int32_t>(get32(row.data + 2 + c.fixedOffset));
                else
                    fail(at + "fixed column outside the row");
                continue;
            }
            if (c.varIndex >= vars) {
                fail(at + "no offset for column " + std::to_string(c.number));
                continue;
            }
            const std::size_t from = varOffset(c.varIndex);
            const std::size_t to = varOffset(c.varIndex + 1);
            if (from > to || to > row.size - mask - 2 - 2 * (vars + 1)) {
                fail(at + "column " + std::to_string(c.number) + " at " + std::to_string(from) +
                     ".." + std::to_string(to));
                continue;
            }
            const std::uint8_t* value = row.data + from;
            const std::size_t size = to - from;
            if (c.type == TypeText) {
                cells[c.number] = text(value, size, at);
                if (std::get<std::u16string>(cells[c.number]).size() * 2 > c.length)
                    fail(at + "text longer than its column");
            } else if (c.type == TypeMemo) {
                cells[c.number] = memo(value, size, referenced[c.number], at);
            }
        }
    }

    std::u16string text(const std::uint8_t* b, std::size_t size, const std::string& at) {
        std::u16string out;
        if (!readJetText(b, size, rules.compressionSwitchAtEveryZero, out))
            fail(at + "a text ends in the middle of a character");
        return out;
    }

    // A memo field: 12 bytes (length and form, the pointer to its first long
    // value row, 4 unused), then the value itself when it is inline.
    std::u16string memo(const std::uint8_t* b, std::size_t size, std::set<std::uint32_t>& pages,
                        const std::string& at) {
        if (size < 12) {
            fail(at + "memo field of " + std::to_string(size) + " bytes");
            return {};
        }
        const std::uint32_t head = get32(b);
        const std::uint32_t length = head & 0x3FFFFFFF;
        if (rules.memoLengthLimit && length > MemoLengthLimit)
            fail(at + "memo of " + std::to_string(length) + " bytes");
        std::vector<std::uint8_t> data;
        if (head & 0x80000000u) {
            if (size - 12 != length) fail(at + "inline memo length is off");
            data.assign(b + 12, b + size);
        } else {
            if (size != 12) fail(at + "memo field with bytes after its pointer");
            const bool single = head & 0x40000000u;
            std::uint32_t pointer = get32(b + 4);
            for (std::size_t piece = 0; pointer != 0; ++piece) {
                const std::uint32_t p = pointer >> 8;
                const unsigned r = pointer & 0xFF;
                if (!isLval(p) || r >= get16(page(p) + 12) || piece > result.pages) {
                    fail(at + "memo points to " + std::to_string(p) + ":" + std::to_string(r));
                    return {};
                }
                pages.insert(p);
                const Row row = rowsOf(p)[r];
                if (rules.longValueSize && row.size > EngineLongValueRow)
                    fail(at + "long-value row of " + std::to_string(row.size) + " bytes");
                if (single) {
                    data.assign(row.data, row.data + row.size);
                    break;
                }
                if (row.size < 4) {
                    fail(at + "chain piece without its pointer");
                    return {};
                }
                data.insert(data.end(), row.data + 4, row.data + row.size);
                pointer = get32(row.data);
            }
            if (data.size() != length)
                fail(at + "memo of " + std::to_string(data.size()) + " bytes, its length says " +
                     std::to_string(length));
        }
        return text(data.data(), data.size(), at);
    }

    std::vector<std::uint8_t> file;
    JetRules rules;
    JetCheck result;
    std::vector<std::uint32_t> blankPages; // ascending
};

} // namespace

bool readJetText(const std::uint8_t* b, std::size_t size, bool switchAtEveryZero,
                 std::u16string& out) {
    out.clear();
    auto units = [&](std::size_t i) {
        for (; i + 1 < size; i += 2)
            out.push_back(static_cast<char16_t>(get16(b + i)));
        return i == size;
    };
    const bool compressedForm = size >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    if (!compressedForm) return units(0);
    if (!switchAtEveryZero && size > 2 && b[2] == 0) return units(3);
    bool compressed = true;
    for (std::size_t i = 2; i < size;) {
        if (b[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            out.push_back(b[i++]);
        } else if (i + 1 < size) {
            out.push_back(static_cast<char16_t>(get16(b + i)));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

JetCheck checkJetFile(const std::string& path, const JetRules& rules) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Checker(std::move(bytes), rules).run();
}

} // namespace quarnel::test
