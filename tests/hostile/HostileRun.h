#pragma once

// Export runs under failing conditions: a host that can act in the middle of a
// run, GED files of many individuals, a small memory file system, and readers
// we did not write that tell which records reached an output file.

#include "CommandOutput.h"
#include "ScriptedHost.h"
#include "TempDir.h"
#include "export/AccessExport.h"
#include "export/ExcelExport.h"
#include "export/SqliteExport.h"
#include "export/TextExport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <vector>

namespace quarnel::test {

enum class Format { Text, Access, Excel, Sqlite };

inline const char* extensionOf(Format format) {
    switch (format) {
    case Format::Text: return "txt";
    case Format::Access: return "mdb";
    case Format::Excel: return "xls";
    case Format::Sqlite: return "sqlite";
    }
    return "";
}

inline std::ostream& operator<<(std::ostream& os, Format format) {
    return os << extensionOf(format);
}

inline std::string moduleOf(Format format) {
    switch (format) {
    case Format::Text: return " in Modul Export_Text ";
    case Format::Access: return " in Modul Export_Access ";
    case Format::Excel: return " in Modul Export_Excel ";
    case Format::Sqlite: return " in Modul Export_SQLite ";
    }
    return "";
}

inline std::unique_ptr<ExportTarget> makeTarget(Format format, ExportHost& host,
                                                const std::string& path) {
    switch (format) {
    case Format::Text:
        return std::make_unique<TextTarget>(path);
    case Format::Access:
        return std::make_unique<AccessTarget>(path);
    case Format::Excel:
        return excelTarget(host, path);
    case Format::Sqlite:
        return std::make_unique<SqliteTarget>(path);
    }
    return nullptr;
}

// A ScriptedHost that calls onProgress(n) at the progress text of record n,
// and asks the run to stop (as a signal does) while `stop` is set.
class FaultHost : public ScriptedHost {
public:
    std::function<void(int)> onProgress;
    bool stop = false;

    bool stopRequested() override { return stop; }

    void setProgress(std::string_view text) override {
        ScriptedHost::setProgress(text);
        if (onProgress) onProgress(static_cast<int>(progress.size()));
    }
};

// "0 HEAD", then individuals I1..In, each of about 90 bytes.
inline std::string individuals(int n) {
    std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= n; ++i) {
        std::string id = std::to_string(i);
        ged += "0 @I" + id + "@ INDI\n1 NAME Vorname /Nachname" + id +
               "/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Köln\n1 FAMS @F" + id + "@\n";
    }
    return ged + "0 TRLR\n";
}

inline std::vector<std::string> idsUpTo(int n) {
    std::vector<std::string> ids;
    for (int i = 1; i <= n; ++i)
        ids.push_back("I" + std::to_string(i));
    return ids;
}

inline std::vector<std::string> splitLines(const std::string& s, std::string_view end = "\n") {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(end, from)) != std::string::npos; from = at + end.size())
        lines.push_back(s.substr(from, at - from));
    return lines;
}

// The IndexNr of every record in a text file's complete lines after its first
// header line; a cut-off last line does not count.
inline std::vector<std::string> idsInText(const std::string& bytes) {
    std::vector<std::string> ids;
    bool header = true;
    for (const std::string& line : splitLines(bytes, "\r\n")) {
        if (header) {
            header = line.rfind("Index#", 0) != 0;
            continue;
        }
        ids.push_back(line.substr(0, line.find('#')));
    }
    return ids;
}

// The records of an output file as readers we did not write see them:
// mdbtools for the database, xlrd for the workbook. A message of the reader,
// if any, comes back as the only element.
inline std::vector<std::string> idsIn(Format format, const std::string& path) {
    switch (format) {
    case Format::Text:
        return idsInText(readFile(path));
    case Format::Access: {
        // Rows in the order they were added; a file mdbtools cannot read
        // gives its message instead.
        CommandResult out =
            runCommand("/usr/bin/mdb-export -H -Q -d '|' '" + path + "' Genealogie");
        if (out.status != 0) return {out.output};
        std::vector<std::string> ids;
        for (const std::string& line : splitLines(out.output)) {
            std::size_t from = line.find('|') + 1;
            ids.push_back(line.substr(from, line.find('|', from) - from));
        }
        return ids;
    }
    case Format::Excel: {
        std::string out =
            commandOutput("/usr/bin/python3 -c 'import sys, xlrd\n"
                          "for s in xlrd.open_workbook(sys.argv[1]).sheets():\n"
                          "    for r in range(1, s.nrows): print(s.cell_value(r, 0))' '" +
                          path + "'");
        return splitLines(out);
    }
    case Format::Sqlite: {
        CommandResult out =
            runCommand("/usr/bin/sqlite3 '" + path + "' 'SELECT IndexNr FROM Genealogie'");
        if (out.status != 0) return {out.output};
        return splitLines(out.output);
    }
    }
    return {};
}

// Runs fn with the file-system rights of root (the owner of the test folders)
// while an AsOrdinaryUser is active.
template <class Fn> void asOwner(Fn&& fn) {
    auto previous = static_cast<uid_t>(::setfsuid(0));
    fn();
    ::setfsuid(previous);
}

// A tmpfs of `bytes` mounted on a fresh folder, unmounted at the end; where
// mounting is not permitted, mounted() is false.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes) {
        std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
            0)
            mounted_ = true;
        else
            error_ = errno;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
    int error_ = 0;
};

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quarnel::test
