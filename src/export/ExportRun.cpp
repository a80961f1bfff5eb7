#include "ExportRun.h"

#include "ged/ParallelScan.h"
#include "ged/SharedTexts.h"
#include "runtime/LineReader.h"
#include "runtime/NumberFormat.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::string_view OverwriteQuestion = "Existierende Datei überschreiben ?";
constexpr std::string_view StatusPrefix = "Ausgabedatei : ";
constexpr std::string_view ProgressPrefix = "Ausgabedatei : Exportiere Datensatz Nummer ";

// Hands each finished record to the target, with the progress text first.
class TargetFeed : public RecordHandler {
public:
    TargetFeed(ExportHost& host, ExportTarget& target, ExportSteps& steps)
        : host_(host), target_(target), steps_(steps) {}

    void firstRecord() override { target_.begin(host_.checkedBoxes(), steps_); }

    void record(RecordView& record, std::int32_t number, bool last) override {
        if (!last && host_.showsProgress()) {
            progress_.assign(ProgressPrefix);
            appendGrouped(progress_, number);
            host_.setProgress(progress_);
        }
        target_.write(record, number, host_.checkedBoxes(), steps_);
    }

private:
    ExportHost& host_;
    ExportTarget& target_;
    ExportSteps& steps_;
    std::string progress_;
};

std::string completionText(std::int64_t count) {
    std::string text(StatusPrefix);
    appendGrouped(text, count);
    text += " Datensätze exportiert";
    return text;
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw errorFromErrno(errno, path);
}

// The note and source records that pointers are resolved from, when notes
// or sources are exported: a first pass over the file, paid for only then.
std::unique_ptr<SharedTexts> sharedTexts(LineReader& input, const std::string& path,
                                         ExportHost& host, const ExportTarget& target) {
    if (!target.readsNotesAndSources()) return nullptr;
    FieldSelection boxes = host.checkedBoxes();
    if (!boxes.has(9) && !boxes.has(10)) return nullptr;
    return SharedTexts::index(path, input.encoding());
}

// Reads the GED file through the scanner into the target.
std::int32_t feedRecords(LineReader& input, const std::string& path, ExportHost& host,
                         ExportTarget& target, ExportSteps& steps) {
    std::unique_ptr<SharedTexts> shared = sharedTexts(input, path, host, target);
    TargetFeed feed(host, target, steps);
    return scanRecords(input, feed, target.readsNotesAndSources(), shared.get());
}

// Ends a run early the way a normal end does: what was written stays.
void endEarly(ExportHost& host, ExportTarget& target) {
    target.abandon();
    host.setEndEnabled(true);
    host.setStatus(completionText(target.recordsKept()));
}

// Any error but 70: its message, then every file closed and the program ended.
RunOutcome fail(ExportHost& host, ExportTarget& target, const RuntimeError& e) {
    std::string message = "Fehler Nummer " + std::to_string(e.number());
    message.append(target.moduleText()).append(e.description());
    host.messageBox(message, mb::Critical, ErrorTitle);
    target.abandon();
    host.endProgram();
    return RunOutcome::Fatal;
}

} // namespace

bool Exist_File(const std::string& Datei) {
    struct stat st {};
    return !Datei.empty() && ::stat(Datei.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

RunOutcome runExport(ExportHost& host, const ExportPaths& paths, ExportTarget& target) {
    ExportSteps steps(host);
    try {
        if (Exist_File(paths.ExportFilePath)) {
            if (host.messageBox(OverwriteQuestion, mb::YesNo, AppTitle) == mb::AnswerYes) {
                steps.run([&] { deleteFile(paths.ExportFilePath); });
            } else {
                host.messageBox(target.keepFileWarning(), mb::OK, AppTitle);
                host.focusNameBox();
                if (!target.runsAfterNo()) return RunOutcome::NotRun;
            }
        }
        host.setExportEnabled(false);
        host.setEndEnabled(false);
        // The database and the workbook are made before the GED file is
        // opened; the text file after it.
        std::optional<LineReader> input;
        if (target.opensBeforeInput()) target.open(steps);
        steps.run([&] { input.emplace(paths.GEDFilePath, paths.inputEncoding); });
        if (!target.opensBeforeInput()) target.open(steps);
        std::int32_t count = feedRecords(*input, paths.GEDFilePath, host, target, steps);
        target.finish(steps);
        host.setEndEnabled(true);
        host.setStatus(completionText(count));
        target.afterCompletion(host, steps);
        return RunOutcome::Completed;
    } catch (const RunCancelled&) {
        endEarly(host, target);
        return RunOutcome::Cancelled;
    } catch (const std::bad_alloc&) {
        return fail(host, target, RuntimeError(err::OutOfMemory));
    } catch (const RuntimeError& e) {
        return fail(host, target, e);
    }
}

} // namespace quarnel
