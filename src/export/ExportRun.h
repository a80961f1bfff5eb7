#pragma once

#include "ExportHost.h"
#include "ExportTarget.h"
#include "runtime/InputEncoding.h"

#include <optional>
#include <string>

namespace quarnel {

// The two paths an export reads from the window's state, and how the GED file
// is to be read.
struct ExportPaths {
    std::string GEDFilePath;    // the selected GED file
    std::string ExportFilePath; // the output file
    // The GED file's character set; none: detected from the file.
    std::optional<InputEncoding> inputEncoding{};
};

enum class RunOutcome {
    Completed,     // every record written, "Ende" enabled, completion text shown
    Cancelled,     // "Abbrechen" after error 70: what was written is kept
    NotRun,        // the user kept an existing file; nothing was touched
    Refused,       // the output could not be made (wrong path, no right, the input
                   // itself): its error was shown, nothing was written, and the
                   // host takes input again with the name box focused
    Fatal,         // an error was shown and the host asked to end the program
    NoIndividuals, // the GED file held none: the host was told, no file left
};

// The export run shared by every format: the existing-file question, the
// buttons, the reading of the GED file through the record scanner, progress
// and completion texts, and the error handling.
RunOutcome runExport(ExportHost& host, const ExportPaths& paths, ExportTarget& target);

// Makes the output file once and removes it again, so that a wrong folder, a
// missing right or an impossible name shows before the first record, also
// for a target that writes its file only at the end (the workbook). An
// existing file is left alone: the target continues or replaces it itself.
// Throws the RuntimeError of the failure.
void probeNewOutput(const std::string& path);

// True when a directory search for the path finds a file. Never throws.
bool Exist_File(const std::string& Datei);

} // namespace quarnel
