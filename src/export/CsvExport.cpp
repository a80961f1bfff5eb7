#include "CsvExport.h"

#include "FamilienTable.h"

namespace quarnel {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The first characters by which a spreadsheet takes a value for a formula,
// looked up for every field without a search.
constexpr std::array<bool, 256> formulaStarts = [] {
    std::array<bool, 256> starts{};
    for (unsigned char c : std::string_view("=+-@\t\r"))
        starts[c] = true;
    return starts;
}();

bool takenForFormula(std::string_view value) {
    return !value.empty() && formulaStarts[static_cast<unsigned char>(value.front())];
}

} // namespace

// ---- CsvTable

bool CsvTable::needsQuotes(std::string_view value) const {
    for (char c : value)
        if (quoted_[static_cast<unsigned char>(c)]) return true;
    return false;
}

// A long value goes to the file from where it lies (LineWriter::append).
void CsvTable::appendField(std::string_view value) {
    std::string& line = writer_.line();
    bool guarded = takenForFormula(value);
    bool quoted = needsQuotes(value);
    if (quoted) line.push_back('"');
    if (guarded) line.push_back('\'');
    if (!quoted) {
        writer_.append(value);
        return;
    }
    for (std::size_t from = 0;;) {
        std::size_t quote = value.find('"', from);
        writer_.append(value.substr(from, quote - from));
        if (quote == std::string_view::npos) break;
        line.append("\"\"");
        from = quote + 1;
    }
    line.push_back('"');
}

void CsvTable::header(std::span<const TableColumn> columns) {
    std::string& line = writer_.line();
    line.append(ByteOrderMark);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) line.push_back(separator_);
        appendField(columns[i].label);
    }
    writer_.endLine();
    headerWritten_ = true;
}

void CsvTable::row(std::span<const std::string_view> cells) {
    std::string& line = writer_.line();
    // One reservation for the row as it mostly is: no quotes, no guard;
    // none for a row of a long value, which stays where it lies.
    std::size_t size = cells.size() + 2;
    for (std::string_view cell : cells)
        size += cell.size();
    if (size < LineWriter::heldFrom) line.reserve(line.size() + size);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line.push_back(separator_);
        appendField(cells[i]);
    }
    writer_.endLine();
}

std::int64_t CsvTable::rowsWritten() const {
    std::int64_t lines = writer_.linesWritten();
    return headerWritten_ && lines > 0 ? lines - 1 : lines;
}

// ---- CsvTarget

namespace {

// "familie.csv" → "familie-Familien.csv", as the text export names its
// families' file.
constexpr std::string_view FamiliesSuffix = "-Familien";

} // namespace

std::string siblingName(const std::string& path, std::string_view suffix) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + std::string(suffix);
    return path.substr(0, dot) + std::string(suffix) + path.substr(dot);
}

CsvTarget::CsvTarget(std::string path, char separator)
    : path_(std::move(path)), separator_(separator) {}

CsvTarget::CsvTarget(ByteSink& sink, char separator) : callerSink_(&sink), separator_(separator) {}

CsvTarget::~CsvTarget() {
    abandon();
}

void CsvTarget::open(ExportSteps& steps) {
    File file;
    ByteSink* sink = callerSink_;
    if (!sink) {
        steps.run([&] { file.sink = std::make_unique<AtomicFile>(path_); });
        sink = file.sink.get();
    }
    file.table = std::make_unique<CsvTable>(*sink, separator_);
    files_.push_back(std::move(file));
    if (writesFamilies() && !callerSink_)
        families_ = &addTable(FamiliesSuffix, familien::tableColumns, steps);
}

std::string CsvTarget::companionFile() const {
    return writesFamilies() && !callerSink_ ? siblingName(path_, FamiliesSuffix) : std::string();
}

void CsvTarget::writeFamily(const FamilyView& family, std::int64_t, ExportSteps& steps) {
    if (families_) addRow(*families_, familien::cellsOf(family), steps);
}

std::int64_t CsvTarget::familiesKept() const {
    return families_ ? families_->rowsWritten() : 0;
}

CsvTable& CsvTarget::addTable(std::string_view suffix, std::span<const TableColumn> columns,
                              ExportSteps& steps) {
    File file;
    std::string path = siblingName(path_, suffix);
    steps.run([&] { file.sink = std::make_unique<AtomicFile>(path); });
    file.table = std::make_unique<CsvTable>(*file.sink, separator_);
    file.table->header(columns);
    files_.push_back(std::move(file));
    CsvTable& table = *files_.back().table;
    flushIfFull(table, steps);
    return table;
}

void CsvTarget::begin(const FieldSelection& fields, ExportSteps& steps) {
    CsvTable& persons = *files_.front().table;
    persons.header(rows_.columnsFor(fields));
    flushIfFull(persons, steps);
}

void CsvTarget::write(const RecordView& record, std::int32_t, const FieldSelection& fields,
                      ExportSteps& steps) {
    addRow(*files_.front().table, rows_.cellsOf(record, fields), steps);
}

void CsvTarget::addRow(CsvTable& table, std::span<const std::string_view> cells,
                       ExportSteps& steps) {
    table.row(cells);
    flushIfFull(table, steps);
}

void CsvTarget::flushIfFull(CsvTable& table, ExportSteps& steps) {
    if (table.writer().wantsFlush()) steps.run([&] { table.writer().flush(); });
}

void CsvTarget::finish(ExportSteps& steps) {
    for (File& file : files_) {
        steps.run([&] { file.table->writer().flush(); });
        // In the output's place; a folder that refuses the name is offered
        // again with the file kept.
        if (file.sink) steps.run([&] { file.sink->commit(); });
    }
    placed_ = true;
}

void CsvTarget::abandon() noexcept {
    if (placed_) return;
    // The whole rows that reached the device stay.
    for (File& file : files_)
        file.table->writer().flushWholeLines();
    // Without a row of an individual every old file stays as it was.
    if (recordsKept() == 0) return discardEmpty();
    for (File& file : files_) {
        try {
            if (file.sink) file.sink->commit();
        } catch (...) {
            // The old file stays as it was, and the rows go with the new one.
            dropped_ = dropped_ || &file == &files_.front();
        }
    }
    placed_ = true;
}

void CsvTarget::discardEmpty() noexcept {
    // The files of the run go without taking an old one's place.
    for (File& file : files_)
        file.sink.reset();
    placed_ = true;
}

std::int64_t CsvTarget::recordsKept() const {
    return files_.empty() || dropped_ ? 0 : files_.front().table->rowsWritten();
}

void Export_Csv(ExportHost& host, const ExportPaths& paths) {
    CsvTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
