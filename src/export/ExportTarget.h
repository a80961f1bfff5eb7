#pragma once

#include "ExportSteps.h"
#include "ged/FamilyRecord.h"
#include "ged/FieldSelection.h"
#include "ged/GEDRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

class ExportHost;

// The warning after a No to the overwrite question, for a format whose OK
// then replaces the old file as after Yes: a database, a workbook, a CSV file.
inline constexpr std::string_view RenameToKeepWarning =
    "Bitte ändern Sie den Dateinamen ab, die Originaldatei wird ansonsten gnadenlos "
    "überschrieben !";

// One output format of the export run: its texts and its start, record and
// end actions. The run (runExport) owns the order of the steps, the questions,
// the buttons, the status texts and the error handling; a target only writes.
//
// Every step that touches the disk goes through ExportSteps::run, so that an
// error 70 is offered for retry ("OK") or ends the run cleanly ("Abbrechen").
class ExportTarget {
public:
    virtual ~ExportTarget() = default;

    // " in Modul Export_Text " and its like, with the blanks on both sides.
    virtual std::string_view moduleText() const = 0;
    // The warning after the answer No to "Existierende Datei überschreiben ?".
    virtual std::string_view keepFileWarning() const = 0;
    // What the warning's OK does: true when the run then continues the
    // existing file at its end (the text export), false when it replaces it
    // as after "Ja" (the database, the workbook).
    virtual bool appendsAfterNo() const = 0;
    // False for a format without notes and sources: the scanner then skips
    // the note and source lines.
    virtual bool readsNotesAndSources() const { return true; }
    // The name of box 9's or 10's column in the output, for a note or source
    // cut as it is read: the heading of the text file and the sheets; the
    // databases name their fields.
    virtual std::string_view textColumnName(int box) const { return box == 9 ? "Anmerkungen" : "Quellen"; }
    // True when the target is opened before the GED file (database,
    // spreadsheet); false when after it (text).
    virtual bool opensBeforeInput() const = 0;
    // The answer Yes to the overwrite question. Every target writes a file of
    // its own and puts it in the output's place only once it holds a row: a
    // Yes only agrees, and the old file stays as it was until then (a run that
    // ends before its first row leaves it untouched). The text file is
    // appended to without it.
    virtual void replaceExisting() {}
    // The second file a run writes beside the output (the text export's
    // families), or nothing: the existing-file question, the lock and the
    // answers apply to it as to the output.
    virtual std::string companionFile() const { return {}; }

    // The boxes as they were at the start of the run: the parents' and the
    // families' box shape the tables and the reading of the file, and so
    // count for the whole run. Set before open.
    void chooseTables(const FieldSelection& fields) { tables_ = fields; }
    const FieldSelection& tables() const { return tables_; }
    bool writesParents() const { return tables_.has(FieldSelection::ParentsBox); }
    bool writesFamilies() const { return tables_.has(FieldSelection::FamiliesBox); }

    virtual void open(ExportSteps& steps) = 0;
    // Start action, at the first record start (the header).
    virtual void begin(const FieldSelection& fields, ExportSteps& steps) = 0;
    // Record action for record number `number`.
    virtual void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
                       ExportSteps& steps) = 0;
    // Family action for family number `number` (from 1, in file order), when
    // the run writes families; families and records come in any order.
    virtual void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) = 0;
    // End action after the last record: close or finish the target.
    virtual void finish(ExportSteps& steps) = 0;
    // After "Ende" is enabled and the completion text is shown: the
    // spreadsheet offers to open the saved file here.
    virtual void afterCompletion(ExportHost& /*host*/, ExportSteps& /*steps*/) {}
    // The run ends early ("Abbrechen" after error 70, or a fatal error): keep
    // what was written, close, never throw.
    virtual void abandon() noexcept = 0;
    // After a completed run: names each value cut to the format's limit to
    // the host, and returns what the completion text adds for them
    // (", 2 Zellen auf 32.767 Zeichen gekürzt"), or nothing.
    virtual std::string reportCutValues(ExportHost& /*host*/) const { return {}; }
    // The GED file held no individual: instead of finish, leave no output
    // behind (a file this run made is removed, one it added to is as it was).
    virtual void discardEmpty() noexcept { abandon(); }
    // Records that reached the target and stay there.
    virtual std::int64_t recordsKept() const = 0;
    // The same for families.
    virtual std::int64_t familiesKept() const = 0;

private:
    FieldSelection tables_;
};

} // namespace quarnel
