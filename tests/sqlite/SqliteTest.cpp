#include "FailingDisk.h"
#include "LeuteTable.h"
#include "SqliteShell.h"
#include "TempDir.h"
#include "platform/sqlite/Workspace.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using quarnel::RuntimeError;
using quarnel::dao::GeneralLocale;
using quarnel::dao::Null;
namespace err = quarnel::dao::err;
using namespace quarnel::sqlite;
using namespace quarnel::test;
using testing::HasSubstr;

namespace {

// A file with the table Leute: Nr (long, auto-increment), Name (text 10, no
// zero-length), Ort (text, engine default size), Notiz (memo).
struct SqliteFile {
    TempDir dir;
    std::string path = dir.file("leute.mdb");
    Workspace workspace;

    void create() {
        Database db = workspace.CreateDatabase(path, GeneralLocale, CreateOptions);
        db.TableDefs().Append(leute(db));
    }
    Database open() { return workspace.OpenDatabase(path, true, false); }
    std::string shell(const std::string& commands) const { return sqliteShell(path, commands); }
};

void addRow(Recordset& rs, std::int32_t nr, std::string_view name) {
    rs.AddNew();
    rs.Fields("Nr").Value = nr;
    rs.Fields("Name").Value = name;
    rs.Update();
}

} // namespace

TEST(SqliteSchema, DeclaresTheTypesSizesAndTheZeroLengthRule) {
    SqliteFile file;
    file.create();
    EXPECT_EQ(file.shell(".schema Leute"), "CREATE TABLE IF NOT EXISTS \"Leute\" (\n"
                                           "  \"Nr\" INTEGER,\n"
                                           "  \"Name\" VARCHAR(10) CHECK(\"Name\" <> ''),\n"
                                           "  \"Ort\" VARCHAR(50),\n"
                                           "  \"Notiz\" TEXT\n"
                                           ");\n");
    // No index, key or other table beside it.
    EXPECT_EQ(file.shell("SELECT type, name FROM sqlite_schema;"), "table|Leute\n");
}

TEST(SqliteCreateDatabase, KeepsTheOptionsAndMakesAnEmptyDatabase) {
    SqliteFile file;
    Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, CreateOptions);
    db.Close();
    EXPECT_EQ(file.shell("PRAGMA user_version; PRAGMA integrity_check; PRAGMA encoding;"),
              "34\nok\nUTF-8\n");
}

TEST(SqliteCreateDatabase, RefusesAnExistingFileAndLeavesIt) {
    SqliteFile file;
    writeFile(file.path, "alte Daten");
    RuntimeError e = raisedError([&] { file.workspace.CreateDatabase(file.path, GeneralLocale, 34); });
    EXPECT_EQ(e.number(), err::DatabaseExists);
    EXPECT_EQ(e.description(), "Die Datenbank existiert bereits: " + file.path);
    EXPECT_EQ(readFile(file.path), "alte Daten");
}

TEST(SqliteCreateDatabase, FailsOnTheDiskWithTheRuntimeNumbers) {
    {
        SqliteFile file;
        RuntimeError e = raisedError([&] {
            file.workspace.CreateDatabase(file.dir.file("fehlt/leute.mdb"), GeneralLocale, 34);
        });
        EXPECT_EQ(e.number(), quarnel::err::PathNotFound);
        EXPECT_EQ(e.description(), "Pfad nicht gefunden (SQLite: unable to open database file)");
    }
    {
        SqliteFile file;
        std::filesystem::permissions(file.dir.path(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
        AsOrdinaryUser user;
        RuntimeError e =
            raisedError([&] { file.workspace.CreateDatabase(file.path, GeneralLocale, 34); });
        EXPECT_EQ(e.number(), quarnel::err::PermissionDenied);
        EXPECT_EQ(e.description(), "Zugriff verweigert (SQLite: unable to open database file)");
    }
}

TEST(SqliteOpenDatabase, ExclusiveKeepsOtherProgramsOut) {
    SqliteFile file;
    file.create();
    Database db = file.open();
    RuntimeError second = raisedError([&] { file.workspace.OpenDatabase(file.path, true, false); });
    EXPECT_EQ(second.number(), quarnel::err::PermissionDenied);
    EXPECT_EQ(second.description(), "Zugriff verweigert (SQLite: database is locked)");
    EXPECT_THAT(file.shell("SELECT count(*) FROM Leute;"), HasSubstr("database is locked"));
    db.Close();
    EXPECT_EQ(file.shell("SELECT count(*) FROM Leute;"), "0\n");
    EXPECT_FALSE(std::filesystem::exists(file.path + "-journal"));
}

TEST(SqliteOpenDatabase, RefusesAMissingFileAndAFileThatIsNoDatabase) {
    SqliteFile file;
    EXPECT_EQ(raisedError([&] { file.open(); }).number(), quarnel::err::FileNotFound);
    writeFile(file.path, std::string(4096, 'x'));
    RuntimeError e = raisedError([&] { file.open(); });
    EXPECT_EQ(e.number(), err::NotADatabase);
    EXPECT_EQ(e.description(),
              "Die Datei ist keine Datenbank oder ist beschädigt (SQLite: file is not a database)");
}

TEST(SqliteRecordset, AddsRowsWithTheirBookmarks) {
    SqliteFile file;
    file.create();
    Database db = file.open();
    Recordset rs = db.OpenRecordset("Leute");
    for (std::int32_t nr : {1, 2, 3}) {
        rs.AddNew();
        rs.Fields("Nr").Value = nr;
        rs.Fields("Name").Value = "Name" + std::to_string(nr);
        if (nr == 2) rs.Fields("Ort").Value = "";
        rs.Update();
        rs.Bookmark(rs.LastModified());
        EXPECT_EQ(rs.Bookmark(), nr);
    }
    rs.Close();
    db.Close();
    EXPECT_EQ(file.shell("SELECT Nr, Name, quote(Ort), quote(Notiz) FROM Leute;"),
              "1|Name1|NULL|NULL\n2|Name2|''|NULL\n3|Name3|NULL|NULL\n");
}

TEST(SqliteRecordset, StoresEveryValueExactlyAsGiven) {
    const std::vector<std::string> values = {
        "O'Brien",
        "\"Müller\"",
        "x'); DROP TABLE Leute; --",
        "; DROP TABLE Leute",
        "?1 ?2 :name @x $y",
        std::string("\x01\x7f\x80\xfe\xff\xc3", 6), // bytes that are no UTF-8
        std::string("\0Anfang mit NUL", 15),
        std::string(300, 'L'), // longer than VARCHAR(10)
    };
    SqliteFile file;
    file.create();
    Database db = file.open();
    Recordset rs = db.OpenRecordset("Leute");
    std::string expected;
    for (std::size_t i = 0; i < values.size(); ++i) {
        rs.AddNew();
        rs.Fields("Nr").Value = static_cast<std::int32_t>(i + 1);
        rs.Fields("Name").Value = values[i];
        rs.Fields("Notiz").Value = values[i];
        rs.Update();
        expected += hexOf(values[i]) + "|" + hexOf(values[i]) + "\n";
    }
    rs.Close();
    db.Close();
    EXPECT_EQ(file.shell("SELECT hex(Name), hex(Notiz) FROM Leute ORDER BY Nr;"), expected);
    EXPECT_EQ(file.shell("SELECT name FROM sqlite_schema;"), "Leute\n");
}

TEST(SqliteRecordset, ZeroLengthTextIsRefusedAndNullIsNot) {
    SqliteFile file;
    file.create();
    Database db = file.open();
    Recordset rs = db.OpenRecordset("Leute");
    rs.AddNew();
    rs.Fields("Nr").Value = 1;
    rs.Fields("Name").Value = "";
    RuntimeError e = raisedError([&] { rs.Update(); });
    EXPECT_EQ(e.number(), err::ZeroLengthText);
    EXPECT_EQ(e.description(), "Das Feld darf keine Zeichenfolge der Länge Null enthalten "
                               "(SQLite: CHECK constraint failed: Name)");
    // The row waits with its values: repaired, the same Update succeeds.
    rs.Fields("Name").Value = Null;
    rs.Update();
    rs.Close();
    db.Close();
    EXPECT_EQ(file.shell("SELECT Nr, quote(Name) FROM Leute;"), "1|NULL\n");
}

TEST(SqliteTransaction, RowsBeforeAFailingStatementAreCommitted) {
    SqliteFile file;
    file.create();
    Database db = file.open();
    Recordset rs = db.OpenRecordset("Leute");
    db.BeginTrans();
    addRow(rs, 1, "Anna");
    addRow(rs, 2, "Karl");
    EXPECT_EQ(raisedError([&] { addRow(rs, 3, ""); }).number(), err::ZeroLengthText);
    EXPECT_TRUE(db.inTransaction());
    db.CommitTrans();
    rs.Close();
    db.Close();
    EXPECT_EQ(file.shell("SELECT Nr, Name FROM Leute;"), "1|Anna\n2|Karl\n");
}

TEST(SqliteTransaction, AFullDiskEndsTheTransactionAndLeavesAValidFile) {
    SqliteFile file;
    file.create();
    FailingDisk disk;
    Database db = file.open();
    Recordset rs = db.OpenRecordset("Leute");
    db.BeginTrans();
    addRow(rs, 1, "Anna");
    db.CommitTrans();
    db.BeginTrans();
    disk.failWritesAfter(64 * 1024, SQLITE_FULL, ENOSPC);
    RuntimeError e(0, "");
    std::string note(500, 'n');
    for (std::int32_t nr = 2; e.number() == 0 && nr < 100000; ++nr) {
        e = raisedError([&] {
            rs.AddNew();
            rs.Fields("Nr").Value = nr;
            rs.Fields("Name").Value = "Karl";
            rs.Fields("Notiz").Value = note;
            rs.Update();
        });
    }
    EXPECT_EQ(e.number(), quarnel::err::DiskFull);
    EXPECT_EQ(e.description(), "Datenträger voll (SQLite: database or disk is full)");
    // SQLite has rolled the open transaction back; what was committed stays.
    EXPECT_FALSE(db.inTransaction());
    disk.heal();
    rs.Close();
    db.Close();
    EXPECT_EQ(file.shell("PRAGMA integrity_check; SELECT Nr, Name FROM Leute;"), "ok\n1|Anna\n");
}

TEST(SqliteError, MapsSQLiteResultsToRuntimeNumbers) {
    TempDir dir;
    struct Case {
        const char* name;
        int resultCode;
        int systemErrno;
        std::string path;
        int number;
    };
    for (const Case& c : {
             Case{"locked by another program", SQLITE_BUSY, 0, "", 70},
             Case{"locked table", SQLITE_LOCKED, 0, "", 70},
             Case{"read-only file", SQLITE_READONLY, 0, "", 70},
             Case{"no permission", SQLITE_PERM, 0, "", 70},
             Case{"open without rights", SQLITE_CANTOPEN, EACCES, "", 70},
             Case{"open on a read-only disk", SQLITE_CANTOPEN, EROFS, "", 70},
             Case{"open in a missing folder", SQLITE_CANTOPEN, ENOENT, dir.file("x/y.mdb"), 76},
             Case{"open of a missing file", SQLITE_CANTOPEN, ENOENT, dir.file("y.mdb"), 53},
             Case{"open, reason unknown", SQLITE_CANTOPEN, 0, "", 75},
             Case{"full disk", SQLITE_FULL, 0, "", 61},
             Case{"write without space", SQLITE_IOERR_WRITE, ENOSPC, "", 61},
             Case{"write without rights", SQLITE_IOERR_WRITE, EACCES, "", 70},
             Case{"device error", SQLITE_IOERR_WRITE, EIO, "", 57},
             Case{"read error", SQLITE_IOERR_READ, 0, "", 57},
             Case{"out of memory", SQLITE_NOMEM, 0, "", 7},
             Case{"zero-length text", SQLITE_CONSTRAINT_CHECK, 0, "", 3315},
             Case{"other constraint", SQLITE_CONSTRAINT_NOTNULL, 0, "", 3000},
             Case{"not a database", SQLITE_NOTADB, 0, "", 3343},
             Case{"damaged file", SQLITE_CORRUPT, 0, "", 3343},
             Case{"anything else", SQLITE_ERROR, 0, "", 3000},
         }) {
        EXPECT_EQ(engineError(c.resultCode, c.systemErrno, "msg", c.path).number(), c.number)
            << c.name;
    }
    EXPECT_EQ(engineError(SQLITE_ERROR, 0, "near \"x\": syntax error").description(),
              "Fehler im Datenbankmodul (SQLite: near \"x\": syntax error)");
    EXPECT_EQ(engineError(SQLITE_FULL, 0, "").description(),
              "Datenträger voll (SQLite: database or disk is full)");
}
