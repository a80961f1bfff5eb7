#include "runtime/RuntimeError.h"
#include "TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace quarnel;

TEST(RuntimeError, EveryNumberHasItsGermanDescription) {
    struct Case {
        int number;
        const char* description;
    };
    for (auto [number, description] : {
             Case{5, "Ungültiger Prozeduraufruf oder ungültiges Argument"},
             Case{6, "Überlauf"},
             Case{52, "Dateiname oder -nummer falsch"},
             Case{53, "Datei nicht gefunden"},
             Case{57, "Geräte-E/A-Fehler"},
             Case{61, "Datenträger voll"},
             Case{62, "Einlesen hinter Dateiende"},
             Case{70, "Zugriff verweigert"},
             Case{75, "Fehler beim Zugriff auf Pfad/Datei"},
             Case{76, "Pfad nicht gefunden"},
         }) {
        RuntimeError e(number);
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.description(), description);
    }
}

TEST(RuntimeError, OperatingSystemErrorsMapToTheRuntimeNumbers) {
    test::TempDir dir;
    struct Case {
        int errnoValue;
        std::string path;
        int number;
    };
    for (const auto& [errnoValue, path, number] : {
             Case{EACCES, "", 70},
             Case{EPERM, "", 70},
             Case{ENOSPC, "", 61},
             Case{EIO, "", 57},
             Case{ENOENT, dir.file("fehlt.ged"), 53},
             Case{ENOENT, dir.file("kein-ordner/fehlt.ged"), 76},
             Case{EBUSY, "", 75},
         })
        EXPECT_EQ(errorFromErrno(errnoValue, path).number(), number) << errnoValue << " " << path;
}

// An error about a file names it at its end, in German quotes: in the note
// that says why where there is one, else in a note of its own.
TEST(RuntimeError, AFileErrorNamesItsPathAtTheEnd) {
    struct Case {
        const char* name;
        RuntimeError error;
        std::string description;
    };
    const std::string p = "/daten/familie.txt";
    const std::vector<Case> cases = {
        {"no right", errorFromErrno(EACCES, p),
         "Zugriff verweigert (keine Berechtigung für „/daten/familie.txt“)"},
        {"read-only disk", errorFromErrno(EROFS, p),
         "Zugriff verweigert (schreibgeschützter Datenträger: „/daten/familie.txt“)"},
        {"disk full", errorFromErrno(ENOSPC, p), "Datenträger voll („/daten/familie.txt“)"},
        {"device", errorFromErrno(EIO, p), "Geräte-E/A-Fehler („/daten/familie.txt“)"},
        {"folder missing", errorFromErrno(ENOTDIR, p),
         "Pfad nicht gefunden („/daten/familie.txt“)"},
        {"a folder", errorFromErrno(EISDIR, p),
         "Fehler beim Zugriff auf Pfad/Datei (ein Ordner, keine Datei: „/daten/familie.txt“)"},
        {"name too long", errorFromErrno(ENAMETOOLONG, p),
         "Fehler beim Zugriff auf Pfad/Datei (Dateiname zu lang: „/daten/familie.txt“)"},
        {"without a path", errorFromErrno(EIO), "Geräte-E/A-Fehler"},
        {"named later", namingPath(RuntimeError(err::DeviceIO), p),
         "Geräte-E/A-Fehler („/daten/familie.txt“)"},
        {"named into its note", namingPath(RuntimeError(61, "Datenträger voll (SQLite: full)"), p),
         "Datenträger voll (SQLite: full: „/daten/familie.txt“)"},
        {"named once", namingPath(errorFromErrno(EACCES, p), p),
         "Zugriff verweigert (keine Berechtigung für „/daten/familie.txt“)"},
        {"held by another program", FileInUse(p),
         "Zugriff verweigert (von einem anderen Programm geöffnet: „/daten/familie.txt“)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error.description(), c.description) << c.name;
}
