// ged-export --encoding and --verbose.

#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace quarnel::test;

namespace {

struct Result {
    int status;
    std::string err;
};

Result gedExport(const TempDir& dir, const std::string& args) {
    std::string command = std::string(GED_EXPORT) + " " + args + " >" + dir.file("out") + " 2>" +
                          dir.file("err") + " </dev/null";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("err"))};
}

// "Köln" in CP850 under a header that claims ANSEL.
const std::string mislabelled = "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Karl /K\x94ln/\n";

} // namespace

TEST(EncodingOption, OverridesTheHeaderAndIsNamedWithVerbose) {
    TempDir dir;
    writeFile(dir.file("f.ged"), mislabelled);
    Result r = gedExport(dir, "--verbose --encoding ibm\\ dos --fields 1,2 --output " +
                                  dir.file("f.txt") + " " + dir.file("f.ged"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "ged-export: Zeichensatz: CP850 (mit --encoding gewählt)\n");
    EXPECT_EQ(readFile(dir.file("f.txt")), "Index#Nachname#Vorname#\r\nI1#Köln#Karl#\r\n");
}

TEST(EncodingOption, VerboseNamesWhatWasDetected) {
    TempDir dir;
    writeFile(dir.file("f.ged"), mislabelled);
    Result r = gedExport(dir, "--verbose --output " + dir.file("f.txt") + " " + dir.file("f.ged"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "ged-export: Zeichensatz: ANSEL (laut Kopfzeile \"1 CHAR ANSEL\")\n");
    // Without --verbose nothing is said about it.
    Result quiet = gedExport(dir, "--yes --output " + dir.file("f.txt") + " " + dir.file("f.ged"));
    EXPECT_EQ(quiet.err.find("Zeichensatz"), std::string::npos) << quiet.err;
}

TEST(EncodingOption, UnknownNameIsAUsageError) {
    TempDir dir;
    writeFile(dir.file("f.ged"), mislabelled);
    Result r = gedExport(dir, "--encoding EBCDIC " + dir.file("f.ged"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Unbekannter Zeichensatz: EBCDIC"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Aufruf: ged-export"), std::string::npos);
    EXPECT_FALSE(std::ifstream(dir.file("f.txt")).good());
}
