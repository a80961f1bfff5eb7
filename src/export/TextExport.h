#pragma once

#include "ExportRun.h"
#include "runtime/AtomicFile.h"
#include "runtime/FileSink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class ByteSink;
class LineWriter;

// The #-separated text file: a header line of the selected boxes' labels,
// then one line per individual, every selected field followed by "#". Lines
// end with CR LF; the text is UTF-8. An existing file is continued at its end,
// or after Yes replaced by a new one once the run has written a line of an
// individual: until then it stays as it was.
class TextTarget : public ExportTarget {
public:
    // Writes to ExportFilePath.
    explicit TextTarget(std::string path);
    // Writes to a sink the caller owns (tests: a buffer or a failing device).
    explicit TextTarget(ByteSink& sink);
    ~TextTarget() override;

    std::string_view moduleText() const override { return " in Modul Export_Text "; }
    std::string_view keepFileWarning() const override {
        return "Bitte ändern Sie den Dateinamen ab, die Daten werden ansonsten an die "
               "Originaldatei angehängt !";
    }
    bool appendsAfterNo() const override { return true; }
    bool opensBeforeInput() const override { return false; }
    void replaceExisting() override { replace_ = true; }

    void open(ExportSteps& steps) override;
    void begin(const FieldSelection& fields, ExportSteps& steps) override;
    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps& steps) override;
    void finish(ExportSteps& steps) override;
    void abandon() noexcept override;
    void discardEmpty() noexcept override;
    std::int64_t recordsKept() const override;

private:
    void flushIfFull(ExportSteps& steps);
    const std::vector<RecordField>& fieldsFor(const FieldSelection& fields);

    std::string path_;
    void putInPlace();

    bool replace_ = false;
    bool dropped_ = false; // the new file could not take the old one's place
    bool closed_ = false;  // finished or abandoned: the sink is gone
    std::unique_ptr<FileSink> ownSink_;        // the file appended to
    std::unique_ptr<AtomicFile> replacement_; // the new file after Yes
    ByteSink* sink_ = nullptr;
    std::unique_ptr<LineWriter> writer_;
    bool headerWritten_ = false;
    // The fields of the selection last written, in order: the selection
    // is read for every record but seldom changes.
    FieldSelection listed_;
    std::vector<RecordField> fields_;
};

// The header line for a selection: "Index#Nachname#Vorname#…", where the last
// label, "Quellen", has no "#".
std::string textHeader(const FieldSelection& fields);

void Export_Text(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
