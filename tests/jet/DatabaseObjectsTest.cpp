#include "JetReaders.h"
#include "TempDir.h"
#include "platform/jet/Workspace.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using quarnel::RuntimeError;
using quarnel::dao::Field;
using quarnel::dao::FieldType;
using quarnel::dao::GeneralLocale;
using quarnel::dao::TableDef;
namespace DatabaseOption = quarnel::dao::DatabaseOption;
namespace FieldAttribute = quarnel::dao::FieldAttribute;
using namespace quarnel::jet;
using namespace quarnel::test;

namespace {

constexpr int Options = DatabaseOption::Version30 | DatabaseOption::Encrypt;

Field field(std::string name, FieldType type, int size, bool allowZeroLength, long attributes = 0) {
    Field f;
    f.Name = std::move(name);
    f.Type = type;
    f.Size = size;
    f.AllowZeroLength = allowZeroLength;
    f.Attributes = attributes;
    return f;
}

// The error number a call raises; 0 when it raises none.
int raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// The table Leute: Nr (long, auto-increment), Name (text 10, no zero-length),
// Ort (text, engine default size), Notiz (memo).
TableDef leute(const Database& db) {
    TableDef table = db.CreateTableDef("Leute");
    table.Fields.Append(field("Nr", FieldType::Long, 0, false, FieldAttribute::AutoIncrement));
    table.Fields.Append(field("Name", FieldType::Text, 10, false));
    table.Fields.Append(field("Ort", FieldType::Text, 0, true));
    table.Fields.Append(field("Notiz", FieldType::Memo, 0, true));
    return table;
}

struct JetFile {
    TempDir dir;
    std::string path = dir.file("leute.mdb");
    Workspace workspace;

    Database create() {
        Database db = workspace.CreateDatabase(path, GeneralLocale, Options);
        db.TableDefs().Append(leute(db));
        return db;
    }
};

} // namespace

TEST(JetCreateDatabase, TheFileAppearsOnlyAtCloseAndReplacesAnOldOneThen) {
    JetFile file;
    writeFile(file.path, "alte Datei");
    {
        Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, Options,
                                                    ExistingFile::ReplaceOnClose);
        db.TableDefs().Append(leute(db));
        Recordset rs = db.OpenRecordset("Leute");
        rs.AddNew();
        rs.Fields("Name").Value = std::string_view("Anna");
        rs.Update();
        // Until Close the old file stays, and no other name shows in the folder.
        EXPECT_EQ(readFile(file.path), "alte Datei");
        EXPECT_EQ(namesIn(file.dir.path()), std::vector<std::string>{"leute.mdb"});
        rs.Close();
        db.Close();
    }
    EXPECT_EQ(namesIn(file.dir.path()), std::vector<std::string>{"leute.mdb"});
    EXPECT_EQ(mdbExport(file.path, "Leute"), "Nr,Name,Ort,Notiz\n1,\"Anna\",,\n");
}

TEST(JetCreateDatabase, ADatabaseDroppedWithoutCloseLeavesNothingBehind) {
    for (bool existing : {false, true}) {
        JetFile file;
        if (existing) writeFile(file.path, "alte Datei");
        {
            Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, Options,
                                                        ExistingFile::ReplaceOnClose);
            db.TableDefs().Append(leute(db));
            Recordset rs = db.OpenRecordset("Leute");
            rs.AddNew();
            rs.Update();
        }
        EXPECT_EQ(namesIn(file.dir.path()),
                  existing ? std::vector<std::string>{"leute.mdb"} : std::vector<std::string>{});
        if (existing) {
            EXPECT_EQ(readFile(file.path), "alte Datei");
        }
    }
}

TEST(JetOpenDatabase, FindsOnlyTheDatabaseBeingWritten) {
    JetFile file;
    EXPECT_EQ(raised([&] { file.workspace.OpenDatabase(file.path, true, false); }), 3051);
    Database first = file.create();
    Database second = file.workspace.OpenDatabase(file.path, true, false);
    EXPECT_EQ(raised([&] { file.workspace.OpenDatabase(file.path, true, true); }), 3051);
    // The object of the creation is released; the second one goes on.
    first = std::move(second);
    Recordset rs = first.OpenRecordset("Leute");
    rs.AddNew();
    rs.Update();
    rs.Close();
    first.Close();
    EXPECT_EQ(raised([&] { file.workspace.OpenDatabase(file.path, true, false); }), 3051);
    EXPECT_EQ(mdbExport(file.path, "Leute"), "Nr,Name,Ort,Notiz\n1,,,\n");
}

TEST(JetRecordset, AddsRowsWithTheirBookmarksAndAutoNumbers) {
    JetFile file;
    Database db = file.create();
    Recordset rs = db.OpenRecordset("Leute");
    db.BeginTrans();
    for (const char* name : {"Anna", "Karl", "Eva"}) {
        rs.AddNew();
        rs.Fields("Name").Value = std::string_view(name);
        if (std::string_view(name) == "Karl") rs.Fields("Nr").Value = 10;
        rs.Update();
        rs.Bookmark(rs.LastModified());
    }
    EXPECT_EQ(rs.Bookmark(), 3);
    db.CommitTrans();
    rs.Close();
    db.Close();
    // A number given is kept; NULL takes the next one after the highest.
    EXPECT_EQ(mdbExport(file.path, "Leute"),
              "Nr,Name,Ort,Notiz\n1,\"Anna\",,\n10,\"Karl\",,\n11,\"Eva\",,\n");
}
