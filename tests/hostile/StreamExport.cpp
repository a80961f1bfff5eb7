// Exports a GED file (or FIFO) as text into nothing and prints the completion
// text and its own peak memory in KiB (VmHWM: getrusage would also count the
// memory of the process that started it, from before the exec). Messages go
// to stderr. BOXES: the fields, as "1,2,9"; the default ones without. With
// WORKBOOK, the export goes there as an .xls workbook instead.
//   hostile_stream_export FILE [BOXES [WORKBOOK]]

#include "export/ExcelExport.h"
#include "export/ExportHost.h"
#include "export/TextExport.h"
#include "runtime/ByteSink.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace quarnel;

class Discard : public ByteSink {
public:
    std::size_t write(std::string_view data) override { return data.size(); }
    void close() override {}
};

// Keeps only the last status text: a host that kept every progress text
// would itself grow with the file.
class QuietHost : public ExportHost {
public:
    std::string status;

    void setStatus(std::string_view text) override { status = text; }
    void setProgress(std::string_view) override {}
    void setExportEnabled(bool) override {}
    void setEndEnabled(bool) override {}
    void focusNameBox() override {}
    FieldSelection boxes = FieldSelection::defaults();

    bool isChecked(int box) override { return boxes.has(box); }
    int messageBox(std::string_view text, int buttons, std::string_view) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        return (buttons & 7) == mb::OKCancel ? mb::AnswerCancel : mb::AnswerOK;
    }
    // Each cut value, for the run's messages: "Anmerkungen 7 gekürzt 33554435".
    void valueCut(std::int64_t record, std::string_view column, std::size_t limit) override {
        std::fprintf(stderr, "%.*s %lld gekürzt %zu\n", static_cast<int>(column.size()),
                     column.data(), static_cast<long long>(record), limit);
    }
    void endProgram() override {}
    void openDocument(const std::string&) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) return 2;
    QuietHost host;
    if (argc >= 3) {
        host.boxes = FieldSelection();
        for (const char* p = argv[2]; *p;) {
            char* end;
            host.boxes.set(static_cast<int>(std::strtol(p, &end, 10)));
            p = *end == ',' ? end + 1 : end;
            if (end == p && *p) return 2;
        }
    }
    Discard sink;
    std::unique_ptr<ExportTarget> target;
    if (argc == 4)
        target = excelTarget(host, argv[3]);
    else
        target = std::make_unique<TextTarget>(sink);
    RunOutcome outcome = runExport(host, {argv[1], argc == 4 ? argv[3] : ""}, *target);
    long peakKib = -1;
    std::ifstream proc("/proc/self/status");
    for (std::string line; std::getline(proc, line);)
        if (line.starts_with("VmHWM:")) peakKib = std::stol(line.substr(6));
    std::printf("%s\n%ld\n", host.status.c_str(), peakKib);
    return outcome == RunOutcome::Completed ? 0 : 1;
}
