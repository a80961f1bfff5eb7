#pragma once

#include "ExportRun.h"
#include "SheetColumns.h"
#include "runtime/AtomicFile.h"
#include "runtime/LineWriter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

class ByteSink;

// One table as a CSV file after RFC 4180: UTF-8 with a byte-order mark (the
// one sign by which Excel takes a CSV file for UTF-8), a header row with the
// labels, one row per record, fields between separators, CR LF after every
// row. A field is put in double quotes (its quotes doubled) when it holds the
// separator, a quote, CR or LF.
//
// A field that a spreadsheet would take for a formula (first character =, +,
// -, @, tab or CR) gets an apostrophe before it, the mark by which Excel,
// LibreOffice Calc and Google Sheets enter a text as it stands.
class CsvTable {
public:
    CsvTable(ByteSink& sink, char separator) : writer_(sink), separator_(separator) {
        for (char c : {separator, '"', '\r', '\n'})
            quoted_[static_cast<unsigned char>(c)] = true;
    }

    void header(std::span<const TableColumn> columns);
    void row(std::span<const std::string_view> cells);

    LineWriter& writer() { return writer_; }
    // Rows below the header that reached the sink whole.
    std::int64_t rowsWritten() const;

private:
    void appendField(std::string_view value);
    bool needsQuotes(std::string_view value) const;

    LineWriter writer_;
    char separator_;
    std::array<bool, 256> quoted_{}; // the bytes that put a field in quotes
    bool headerWritten_ = false;
};

// The CSV export: the individuals as one CSV file; a further table (the
// families) goes to a file of its own beside it, named with "-Familien" (or
// its own suffix) before the extension. Each is written as a file of its own
// beside the output and takes the output's place at the end, or when the run
// ends early once it holds a row of an individual: until then an existing
// file stays as it was. A run that ends early keeps its whole rows, and a
// full disk leaves no torn row.
class CsvTarget : public ExportTarget {
public:
    static constexpr char DefaultSeparator = ';';

    explicit CsvTarget(std::string path, char separator = DefaultSeparator);
    // Writes to a sink the caller owns (tests: a buffer or a failing device).
    explicit CsvTarget(ByteSink& sink, char separator = DefaultSeparator);
    ~CsvTarget() override;

    std::string_view moduleText() const override { return " in Modul Export_Csv "; }
    std::string_view keepFileWarning() const override { return RenameToKeepWarning; }
    bool appendsAfterNo() const override { return false; }
    bool opensBeforeInput() const override { return false; }

    void open(ExportSteps& steps) override;
    void begin(const FieldSelection& fields, ExportSteps& steps) override;
    void write(const RecordView& record, std::int32_t number, const FieldSelection& fields,
               ExportSteps& steps) override;
    // The families go to the file beside the output, "-Familien" before the
    // extension, made with the output's and held as it is.
    std::string companionFile() const override;
    void writeFamily(const FamilyView& family, std::int64_t number, ExportSteps& steps) override;
    void finish(ExportSteps& steps) override;
    void abandon() noexcept override;
    void discardEmpty() noexcept override;
    std::int64_t recordsKept() const override;
    std::int64_t familiesKept() const override;

    // A further table in a file of its own, `suffix` before the extension
    // ("familie.csv" → "familie-Familien.csv"), with its header row; its rows
    // through addRow. Made after open(), closed with the individuals' file.
    CsvTable& addTable(std::string_view suffix, std::span<const TableColumn> columns,
                       ExportSteps& steps);
    void addRow(CsvTable& table, std::span<const std::string_view> cells, ExportSteps& steps);

private:
    struct File {
        std::unique_ptr<AtomicFile> sink; // none: the caller's sink
        std::unique_ptr<CsvTable> table;
    };
    void flushIfFull(CsvTable& table, ExportSteps& steps);

    std::string path_;
    ByteSink* callerSink_ = nullptr;
    char separator_;
    std::vector<File> files_; // the individuals' first
    PersonRows rows_;
    CsvTable* families_ = nullptr;
    bool placed_ = false;  // finished, or dropped: nothing more to place
    bool dropped_ = false; // the individuals' file could not take the old one's place
};

// "familie.csv" with "-Familien": "familie-Familien.csv".
std::string siblingName(const std::string& path, std::string_view suffix);

void Export_Csv(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
