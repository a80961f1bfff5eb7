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
// individual: until then it stays as it was. With the families' box, a second
// file of the same kind beside it (familiesFileOf) holds a header and one
// line per family, continued or replaced as the first.
class TextTarget : public ExportTarget {
public:
    // Writes to ExportFilePath.
    explicit TextTarget(std::string path);
    // Writes to sinks the caller owns (tests: a buffer or a failing device).
    explicit TextTarget(ByteSink& sink, ByteSink* familySink = nullptr);
    ~TextTarget() override;

    std::string_view moduleText() const override { return " in Modul Export_Text "; }
    std::string_view keepFileWarning() const override {
        return "Bitte ändern Sie den Dateinamen ab, die Daten werden ansonsten an die "
               "Originaldatei angehängt !";
    }
    bool appendsAfterNo() const override { return true; }
    bool opensBeforeInput() const override { return false; }
    std::string companionFile() const override;
    void replaceExisting() override { replace_ = true; }

    void open(ExportSteps& steps) override;
    void begin(const FieldSelection& fields, ExportSteps& steps) override;
    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps& steps) override;
    void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) override;
    void finish(ExportSteps& steps) override;
    void abandon() noexcept override;
    void discardEmpty() noexcept override;
    std::int64_t recordsKept() const override { return persons_.linesKept(); }
    std::int64_t familiesKept() const override { return families_.linesKept(); }

private:
    // One of the files: its sink, its writer and whether its header is out.
    struct File {
        std::unique_ptr<FileSink> ownSink;        // the file appended to
        std::unique_ptr<AtomicFile> replacement; // the new file after Yes
        ByteSink* sink = nullptr;
        std::unique_ptr<LineWriter> writer;
        bool headerWritten = false;
        bool dropped = false; // the new file could not take the old one's place
        bool closed = false;  // finished or abandoned: the sink is gone

        void open(const std::string& path, bool replace, ExportSteps& steps);
        void header(std::string_view text, ExportSteps& steps);
        void flushIfFull(ExportSteps& steps);
        void finish(ExportSteps& steps);
        // Flushes what it can; the whole lines that reached the device stay.
        void flushWhatItCan() noexcept;
        void close() noexcept;
        void discardEmpty() noexcept;
        std::int64_t linesKept() const;
    };

    const std::vector<RecordField>& fieldsFor(const FieldSelection& fields);

    std::string path_;
    bool replace_ = false;
    File persons_;
    File families_;
    // The fields of the selection last written, in order: the selection
    // is read for every record but seldom changes.
    FieldSelection listed_;
    std::vector<RecordField> fields_;
};

// The header line for a selection: "Index#Nachname#Vorname#…", where the last
// label, "Quellen", has no "#".
std::string textHeader(const FieldSelection& fields);

// The header line of the families' file: every label followed by "#".
std::string familiesHeader();

// The families' file beside `path`: "-Familien" before the extension
// ("familie.txt" -> "familie-Familien.txt").
std::string familiesFileOf(const std::string& path);

void Export_Text(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
