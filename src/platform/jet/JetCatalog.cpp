#include "platform/jet/JetCatalog.h"

#include "platform/jet/JetDataPage.h"
#include "platform/jet/JetIndexLeaf.h"
#include "platform/jet/JetTableDef.h"
#include "platform/jet/JetTableLayout.h"
#include "platform/jet/JetUsageMap.h"

#include <array>
#include <cstring>
#include <ctime>

namespace quarnel::jet::catalog {

using namespace format;

namespace {

constexpr std::uint32_t MSysAcesTdef = 3;
constexpr std::uint32_t MSysQueriesTdef = 4;
constexpr std::uint32_t MSysRelationshipsTdef = 5;
constexpr std::uint32_t ParentIdNameLeaf = 7;
constexpr std::uint32_t IdLeaf = 8;
constexpr std::uint32_t MSysAcesMaps = 9;
constexpr std::uint32_t ObjectIdLeaf = 10;
constexpr std::uint32_t MSysQueriesMaps = 11;
constexpr std::uint32_t ObjectIdAttributeLeaf = 12;
constexpr std::uint32_t MSysRelationshipsMaps = 13;
constexpr std::uint32_t SzRelationshipLeaf = 14;
constexpr std::uint32_t SzObjectLeaf = 15;
constexpr std::uint32_t SzReferencedObjectLeaf = 16;

// Object ids of the containers and of MSysDb.
constexpr std::int32_t RootId = 0x0F000000;
constexpr std::int32_t TablesId = 0x0F000001;
constexpr std::int32_t DatabasesId = 0x0F000002;
constexpr std::int32_t RelationshipsId = 0x0F000003;
constexpr std::int32_t MSysDbId = 0x10000000;
constexpr std::uint32_t SystemObject = 0x80000000;

// The accounts behind the SIDs, unmasked.
struct Sid {
    std::uint8_t a, b;
};
constexpr Sid Engine{0x02, 0x03};
constexpr Sid Admin{0x03, 0x01};
constexpr Sid Users{0x02, 0x01};
constexpr Sid Creator{0x02, 0x04};

constexpr std::uint8_t FixedSystem = ColumnFixed | ColumnUpdatable | ColumnSystem;
constexpr std::uint8_t VarSystem = ColumnUpdatable | ColumnSystem;
constexpr std::uint8_t SidSystem = ColumnUpdatable | ColumnSystem | ColumnSid;
constexpr std::uint16_t Text255 = 510;

JetTableLayout msysObjects() {
    JetTableLayout t;
    t.add(u"Id", TypeLong, 0, FixedSystem);
    t.add(u"ParentId", TypeLong, 0, FixedSystem);
    t.add(u"Name", TypeText, Text255, VarSystem);
    t.add(u"Type", TypeInt, 0, FixedSystem);
    t.add(u"DateCreate", TypeDateTime, 0, FixedSystem);
    t.add(u"DateUpdate", TypeDateTime, 0, FixedSystem);
    t.add(u"Owner", TypeBinary, Text255, SidSystem);
    t.add(u"Flags", TypeLong, 0, FixedSystem);
    t.add(u"Database", TypeMemo, 0, VarSystem);
    t.add(u"Connect", TypeMemo, 0, VarSystem);
    t.add(u"ForeignName", TypeText, Text255, VarSystem);
    t.add(u"RmtInfoShort", TypeBinary, Text255, VarSystem);
    t.add(u"RmtInfoLong", TypeOle, 0, VarSystem);
    t.add(u"Lv", TypeOle, 0, VarSystem);
    t.add(u"LvProp", TypeOle, 0, VarSystem);
    t.add(u"LvModule", TypeOle, 0, VarSystem);
    t.add(u"LvExtra", TypeOle, 0, VarSystem);
    return t;
}

JetTableLayout msysAces() {
    JetTableLayout t;
    t.add(u"ObjectId", TypeLong, 0, FixedSystem);
    t.add(u"SID", TypeBinary, Text255, SidSystem);
    t.add(u"ACM", TypeLong, 0, FixedSystem);
    t.add(u"FInheritable", TypeBool, 0, FixedSystem);
    return t;
}

JetTableLayout msysQueries() {
    JetTableLayout t;
    t.add(u"ObjectId", TypeLong, 0, FixedSystem);
    t.add(u"Attribute", TypeByte, 0, FixedSystem);
    t.add(u"Order", TypeBinary, Text255, VarSystem);
    t.add(u"Name1", TypeText, Text255, VarSystem);
    t.add(u"Name2", TypeText, Text255, VarSystem);
    t.add(u"Expression", TypeMemo, 0, VarSystem);
    t.add(u"Flag", TypeInt, 0, FixedSystem);
    t.add(u"LvExtra", TypeLong, 0, FixedSystem);
    return t;
}

JetTableLayout msysRelationships() {
    JetTableLayout t;
    t.add(u"szRelationship", TypeText, Text255, VarSystem);
    t.add(u"grbit", TypeLong, 0, FixedSystem);
    t.add(u"ccolumn", TypeLong, 0, FixedSystem);
    t.add(u"icolumn", TypeLong, 0, FixedSystem);
    t.add(u"szObject", TypeText, Text255, VarSystem);
    t.add(u"szColumn", TypeText, Text255, VarSystem);
    t.add(u"szReferencedObject", TypeText, Text255, VarSystem);
    t.add(u"szReferencedColumn", TypeText, Text255, VarSystem);
    return t;
}

// One catalogue row: MSysObjects with the columns the engine fills.
struct ObjectRow {
    std::int32_t id;
    std::int32_t parentId;
    std::u16string name;
    std::int16_t type;
    double created;
    Sid owner;
    std::uint32_t flags;
    std::array<std::uint8_t, 12> properties{}; // long-value header of LvProp
    bool hasProperties = false;
};

struct AceRow {
    std::int32_t objectId;
    Sid sid;
    std::uint32_t acm;
    bool inheritable;
};

double engineCreationDate() {
    double d;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | CreationDate[i];
    std::memcpy(&d, &bits, 8);
    return d;
}

std::array<std::uint8_t, 2> masked(Sid s) {
    return {static_cast<std::uint8_t>(s.a ^ SidMask[0]),
            static_cast<std::uint8_t>(s.b ^ SidMask[1])};
}

std::vector<ObjectRow> objectRows(const std::vector<UserTable>& users) {
    const double d = engineCreationDate();
    std::vector<ObjectRow> rows = {
        {TablesId, RootId, u"Tables", 3, d, Engine, SystemObject},
        {DatabasesId, RootId, u"Databases", 3, d, Engine, SystemObject},
        {RelationshipsId, RootId, u"Relationships", 3, d, Engine, SystemObject},
        {MSysDbId, DatabasesId, u"MSysDb", 2, d, Admin, SystemObject},
        {MSysObjectsTdef, TablesId, u"MSysObjects", 1, d, Engine, SystemObject},
        {MSysAcesTdef, TablesId, u"MSysACEs", 1, d, Engine, SystemObject},
        {MSysQueriesTdef, TablesId, u"MSysQueries", 1, d, Engine, SystemObject},
        {MSysRelationshipsTdef, TablesId, u"MSysRelationships", 1, d, Engine, SystemObject},
    };
    for (const UserTable& user : users) {
        ObjectRow table{
            static_cast<std::int32_t>(user.tdefPage), TablesId, user.name, 1, user.created, Admin, 0};
        // The blob sits as the one row of its own long-value page.
        put32(&table.properties[0],
              static_cast<std::uint32_t>(user.properties.size()) | LongValueSingle);
        put32(&table.properties[4], rowPointer(user.propertiesPage, 0));
        table.hasProperties = true;
        rows.push_back(table);
    }
    return rows;
}

std::vector<AceRow> aceRows(const std::vector<UserTable>& users) {
    std::vector<AceRow> rows = {
        {MSysObjectsTdef, Admin, 0x60000, false},
        {MSysAcesTdef, Admin, 0x60000, false},
        {MSysQueriesTdef, Admin, 0x60000, false},
        {MSysRelationshipsTdef, Admin, 0xE0000, false},
        {TablesId, Creator, 0xF00FE, true},
        {TablesId, Admin, 0x60001, false},
        {RelationshipsId, Creator, 0xF00FE, true},
        {RelationshipsId, Admin, 0x60001, false},
        {DatabasesId, Admin, 0x60000, false},
        {MSysDbId, Admin, 0x6000E, false},
        {MSysDbId, Users, 0x0000E, false},
        {MSysQueriesTdef, Users, 0x00014, false},
        {MSysRelationshipsTdef, Users, 0x00014, false},
        {MSysObjectsTdef, Users, 0x00014, false},
        {TablesId, Users, 0xFFEFF, true},
        {RelationshipsId, Users, 0xFFFFF, true},
    };
    for (const UserTable& user : users) {
        // A user table takes the inheritable grants of the Tables container:
        // its owner (admin) the creator's, Users theirs.
        const auto id = static_cast<std::int32_t>(user.tdefPage);
        rows.push_back({id, Admin, 0xF00FE, false});
        rows.push_back({id, Users, 0xFFEFF, false});
    }
    return rows;
}

void writeLe32(std::uint8_t* at, std::int32_t v) {
    put32(at, static_cast<std::uint32_t>(v));
}

// Encodes one MSysObjects row into `out`; returns its size.
std::size_t encodeObject(const JetTableLayout& layout, const ObjectRow& o, std::uint8_t* out) {
    std::array<CellBytes, 17> cells{};
    std::uint8_t id[4], parent[4], type[2], created[8], flags[4];
    writeLe32(id, o.id);
    writeLe32(parent, o.parentId);
    put16(type, static_cast<std::uint16_t>(o.type));
    putDouble(created, o.created);
    put32(flags, o.flags);
    std::vector<std::uint8_t> name(o.name.size() * 2);
    for (std::size_t i = 0; i < o.name.size(); ++i)
        put16(&name[2 * i], o.name[i]);
    auto owner = masked(o.owner);
    cells[0] = {id, 4, true};
    cells[1] = {parent, 4, true};
    cells[2] = {name.data(), static_cast<std::uint16_t>(name.size()), true};
    cells[3] = {type, 2, true};
    cells[4] = {created, 8, true};
    cells[5] = {created, 8, true};
    cells[6] = {owner.data(), 2, true};
    cells[7] = {flags, 4, true};
    if (o.hasProperties) cells[14] = {o.properties.data(), 12, true};
    return encodeRow(layout, cells.data(), out);
}

std::size_t encodeAce(const JetTableLayout& layout, const AceRow& a, std::uint8_t* out) {
    std::array<CellBytes, 4> cells{};
    std::uint8_t object[4], acm[4];
    writeLe32(object, a.objectId);
    put32(acm, a.acm);
    auto sid = masked(a.sid);
    cells[0] = {object, 4, true};
    cells[1] = {sid.data(), 2, true};
    cells[2] = {acm, 4, true};
    cells[3] = {nullptr, 0, a.inheritable};
    return encodeRow(layout, cells.data(), out);
}

// A page of usage-map rows (owner 0), each map inline.
void writeMapPage(JetPageFile& file, std::uint32_t page, const std::vector<JetUsageMap>& maps) {
    JetDataPage p;
    p.reset(0u);
    for (const JetUsageMap& m : maps) {
        auto row = m.inlineRow();
        p.add(row.data(), row.size());
    }
    file.write(page, p.bytes());
}

JetUsageMap mapOf(std::initializer_list<std::uint32_t> pages) {
    JetUsageMap m;
    for (std::uint32_t p : pages)
        m.add(p);
    return m;
}

void writeTdef(JetPageFile& file, std::uint32_t page, const JetTableDef& def) {
    std::vector<std::uint8_t> bytes = tdefPage(def);
    file.write(page, bytes.data());
}

JetIndexDef index(std::u16string name, std::vector<std::uint16_t> columns, std::uint8_t flags,
                  bool primary, std::uint32_t root, std::uint32_t mapPage, unsigned mapRow,
                  std::uint32_t unique) {
    return {std::move(name), std::move(columns), flags, primary, root, rowPointer(mapPage, mapRow),
            unique};
}

// Pointers to the usage maps of the long-value columns, two rows each from
// row 2 of the table's map page, in column order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> longValueMaps(const JetTableLayout& t,
                                                                   std::uint32_t mapPage) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> maps(t.columns().size());
    unsigned row = 2;
    for (const JetColumn& c : t.columns()) {
        if (!c.longValue()) continue;
        maps[c.number] = {rowPointer(mapPage, row), rowPointer(mapPage, row + 1)};
        row += 2;
    }
    return maps;
}

void writePage0(JetPageFile& file) {
    std::array<std::uint8_t, PageSize> p{};
    p[PageMark] = 0x01;
    std::memcpy(&p[HeaderMagic], "Standard Jet DB", 16);
    put32(&p[HeaderVersion], 1); // Jet 4
    put32(&p[HeaderFreeMap], rowPointer(1, 0));
    put32(&p[HeaderReleasedMap], rowPointer(1, 1));
    put32(&p[HeaderCatalogue], MSysObjectsTdef);
    put32(&p[HeaderCatalogue + 4], MSysAcesTdef);
    put32(&p[HeaderCatalogue + 8], MSysQueriesTdef);
    put32(&p[HeaderCatalogue + 12], MSysRelationshipsTdef);
    put16(&p[HeaderCodePage], 1252);
    put32(&p[HeaderDatabaseKey], 0); // pages not encrypted
    // An empty password is stored as its mask, the whole days of the date.
    const auto days = static_cast<std::int32_t>(engineCreationDate());
    for (int i = 0; i < 10; ++i)
        put32(&p[HeaderPassword + 4 * i], static_cast<std::uint32_t>(days));
    put32(&p[HeaderEngineFlags], 0x11A6);
    put32(&p[HeaderSortOrder], GeneralSortOrder);
    std::memcpy(&p[HeaderCreated], CreationDate, 8);
    put32(&p[HeaderAfterMask], 0x654);
    std::memcpy(&p[HeaderVersionText], "4.0", 4);
    // Commit-byte table: one idle slot (00 01) per user, the first as the
    // engine leaves it.
    for (std::size_t at = CommitTable; at < CommitTableEnd; at += 2) {
        p[at] = 0x00;
        p[at + 1] = 0x01;
    }
    p[CommitTable] = 0x01;
    file.writeHeader(p.data());
}

void writePage1(JetPageFile& file) {
    const std::vector<std::uint8_t> free = globalFreeMap(file);
    JetDataPage p;
    p.reset(1u);
    auto released = JetUsageMap().inlineRow();
    p.add(free.data(), free.size());
    p.add(released.data(), released.size());
    file.write(1, p.bytes());
}

// Whether rows of these sizes fit one data page.
bool onePage(const std::vector<std::size_t>& sizes) {
    JetDataPage page;
    page.reset(0u);
    std::array<std::uint8_t, PageSize> row{};
    for (std::size_t n : sizes) {
        if (!page.fits(n)) return false;
        page.add(row.data(), n);
    }
    return true;
}

} // namespace

bool validTableName(std::u16string_view name) {
    return !name.empty() && name.size() <= 64 && hasTextKey(name);
}

double jetNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<double>(now + local.tm_gmtoff) / 86400.0 + 25569.0;
}

bool holds(const std::vector<UserTable>& users) {
    const JetTableLayout objects = msysObjects();
    const JetTableLayout aces = msysAces();
    std::array<std::uint8_t, PageSize> row;
    std::vector<std::size_t> objectSizes, aceSizes;
    std::vector<JetIndexEntry> byParentName, byId, byObject;
    for (const ObjectRow& o : objectRows(users)) {
        objectSizes.push_back(encodeObject(objects, o, row.data()));
        JetIndexEntry id{{}, MSysObjectsData, 0}, parentName{{}, MSysObjectsData, 0};
        appendLongKey(id.key, o.id);
        appendLongKey(parentName.key, o.parentId);
        appendTextKey(parentName.key, o.name);
        byId.push_back(std::move(id));
        byParentName.push_back(std::move(parentName));
    }
    for (const AceRow& a : aceRows(users)) {
        aceSizes.push_back(encodeAce(aces, a, row.data()));
        JetIndexEntry e{{}, MSysAcesData, 0};
        appendLongKey(e.key, a.objectId);
        byObject.push_back(std::move(e));
    }
    return onePage(objectSizes) && onePage(aceSizes) && leafFits(byParentName) &&
           leafFits(byId) && leafFits(byObject);
}

void write(JetPageFile& file, const std::vector<UserTable>& users) {
    const JetTableLayout objects = msysObjects();
    const JetTableLayout aces = msysAces();
    const JetTableLayout queries = msysQueries();
    const JetTableLayout relationships = msysRelationships();

    // MSysObjects rows and their two indexes.
    std::vector<ObjectRow> objectList = objectRows(users);
    std::vector<JetIndexEntry> byId, byParentName;
    JetDataPage page;
    page.reset(MSysObjectsTdef);
    std::array<std::uint8_t, PageSize> row;
    for (const ObjectRow& o : objectList) {
        std::size_t n = encodeObject(objects, o, row.data());
        auto at = static_cast<std::uint8_t>(page.add(row.data(), n));
        JetIndexEntry id{{}, MSysObjectsData, at};
        appendLongKey(id.key, o.id);
        JetIndexEntry parentName{{}, MSysObjectsData, at};
        appendLongKey(parentName.key, o.parentId);
        appendTextKey(parentName.key, o.name);
        byId.push_back(std::move(id));
        byParentName.push_back(std::move(parentName));
    }
    file.write(MSysObjectsData, page.bytes());

    std::vector<JetIndexEntry> byObject;
    page.reset(MSysAcesTdef);
    const std::vector<AceRow> aceList = aceRows(users);
    for (const AceRow& a : aceList) {
        std::size_t n = encodeAce(aces, a, row.data());
        auto at = static_cast<std::uint8_t>(page.add(row.data(), n));
        JetIndexEntry e{{}, MSysAcesData, at};
        appendLongKey(e.key, a.objectId);
        byObject.push_back(std::move(e));
    }
    file.write(MSysAcesData, page.bytes());

    // Table definitions.
    JetTableDef objectsDef =
        tableDef(objects, SystemTable, static_cast<std::uint32_t>(objectList.size()), 0,
                 rowPointer(MSysObjectsMaps, 0), rowPointer(MSysObjectsMaps, 1));
    objectsDef.engineTable = true;
    objectsDef.longValueMaps = longValueMaps(objects, MSysObjectsMaps);
    objectsDef.indexes = {
        index(u"ParentIdName", {1, 2}, 0x81, false, ParentIdNameLeaf, MSysObjectsMaps, 16,
              distinctKeys(byParentName)),
        index(u"Id", {0}, 0x81, true, IdLeaf, MSysObjectsMaps, 17, distinctKeys(byId)),
    };
    writeTdef(file, MSysObjectsTdef, objectsDef);

    JetTableDef acesDef = tableDef(aces, SystemTable, static_cast<std::uint32_t>(aceList.size()), 0,
                                   rowPointer(MSysAcesMaps, 0), rowPointer(MSysAcesMaps, 1));
    acesDef.engineTable = true;
    acesDef.longValueMaps = longValueMaps(aces, MSysAcesMaps);
    acesDef.indexes = {index(u"ObjectId", {0}, 0x88, false, ObjectIdLeaf, MSysAcesMaps, 2,
                             distinctKeys(byObject))};
    writeTdef(file, MSysAcesTdef, acesDef);

    JetTableDef queriesDef = tableDef(queries, SystemTable, 0, 0, rowPointer(MSysQueriesMaps, 0),
                                      rowPointer(MSysQueriesMaps, 1));
    queriesDef.engineTable = true;
    queriesDef.longValueMaps = longValueMaps(queries, MSysQueriesMaps);
    queriesDef.indexes = {index(u"ObjectIdAttribute", {0, 1, 2}, 0x81, true, ObjectIdAttributeLeaf,
                                MSysQueriesMaps, 4, 0)};
    writeTdef(file, MSysQueriesTdef, queriesDef);

    JetTableDef relationshipsDef =
        tableDef(relationships, SystemTable, 0, 0, rowPointer(MSysRelationshipsMaps, 0),
                 rowPointer(MSysRelationshipsMaps, 1));
    relationshipsDef.engineTable = true;
    relationshipsDef.longValueMaps = longValueMaps(relationships, MSysRelationshipsMaps);
    relationshipsDef.indexes = {
        index(u"szRelationship", {0}, 0x82, false, SzRelationshipLeaf, MSysRelationshipsMaps, 2, 0),
        index(u"szObject", {4}, 0x82, false, SzObjectLeaf, MSysRelationshipsMaps, 3, 0),
        index(u"szReferencedObject", {6}, 0x82, false, SzReferencedObjectLeaf,
              MSysRelationshipsMaps, 4, 0),
    };
    writeTdef(file, MSysRelationshipsTdef, relationshipsDef);

    // Index leaf pages.
    file.write(ParentIdNameLeaf, leafPage(MSysObjectsTdef, std::move(byParentName)).data());
    file.write(IdLeaf, leafPage(MSysObjectsTdef, std::move(byId)).data());
    file.write(ObjectIdLeaf, leafPage(MSysAcesTdef, std::move(byObject)).data());
    file.write(ObjectIdAttributeLeaf, leafPage(MSysQueriesTdef, {}).data());
    for (std::uint32_t leaf : {SzRelationshipLeaf, SzObjectLeaf, SzReferencedObjectLeaf})
        file.write(leaf, leafPage(MSysRelationshipsTdef, {}).data());

    // Usage maps: table pages, the long-value columns (LvProp holds the user
    // table's properties), then the index pages.
    std::vector<JetUsageMap> maps = {mapOf({MSysObjectsData}), mapOf({MSysObjectsData})};
    JetUsageMap propertyPages;
    for (const UserTable& user : users)
        propertyPages.add(user.propertiesPage);
    for (const JetColumn& c : objects.columns()) {
        if (!c.longValue()) continue;
        const bool props = c.name == u"LvProp";
        maps.push_back(props ? propertyPages : JetUsageMap());
        maps.push_back(props ? propertyPages : JetUsageMap());
    }
    maps.push_back(mapOf({ParentIdNameLeaf}));
    maps.push_back(mapOf({IdLeaf}));
    writeMapPage(file, MSysObjectsMaps, maps);
    writeMapPage(file, MSysAcesMaps,
                 {mapOf({MSysAcesData}), mapOf({MSysAcesData}), mapOf({ObjectIdLeaf})});
    writeMapPage(file, MSysQueriesMaps,
                 {JetUsageMap(), JetUsageMap(), JetUsageMap(), JetUsageMap(),
                  mapOf({ObjectIdAttributeLeaf})});
    writeMapPage(file, MSysRelationshipsMaps,
                 {JetUsageMap(), JetUsageMap(), mapOf({SzRelationshipLeaf}), mapOf({SzObjectLeaf}),
                  mapOf({SzReferencedObjectLeaf})});

    for (const UserTable& user : users) {
        // A user table's property blob: one row of a long-value page.
        std::uint8_t lval[4] = {'L', 'V', 'A', 'L'};
        page.reset(lval);
        page.add(user.properties.data(), user.properties.size());
        file.write(user.propertiesPage, page.bytes());
    }

    writePage1(file);
    writePage0(file);
}

} // namespace quarnel::jet::catalog
