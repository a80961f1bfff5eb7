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
