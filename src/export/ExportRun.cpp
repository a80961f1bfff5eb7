#include "ExportRun.h"

#include "ProgressText.h"
#include "TextCuts.h"
#include "ged/ParallelScan.h"
#include "ged/SharedTexts.h"
#include "runtime/AtomicFile.h"
#include "runtime/FileLock.h"
#include "runtime/LineReader.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::string_view OverwriteQuestion = "Existierende Datei überschreiben ?";
constexpr std::string_view StatusPrefix = "Ausgabedatei : ";
constexpr std::string_view NoIndividualsText = "Keine Personen (0 @…@ INDI) in der Datei gefunden";

// Runs a step of the target: whatever fails there is about the output file,
// and its message names it.
template <class Step> void onOutput(const std::string& path, Step&& step) {
    try {
        step();
    } catch (const RuntimeError& e) {
        if (namesPath(e, path)) throw;
        throw namingPath(e, path);
    }
}

// Hands each finished record to the target, with the progress text first.
class TargetFeed : public RecordHandler {
public:
    TargetFeed(ExportHost& host, ExportTarget& target, const std::string& output,
               ExportSteps& steps, ProgressText& progress, TextCuts& cuts)
        : host_(host), target_(target), output_(output), steps_(steps), progress_(progress),
          cuts_(cuts) {
        familyOutput_ = target.companionFile();
        if (familyOutput_.empty()) familyOutput_ = output;
    }

    void firstRecord() override {
        const FieldSelection fields = boxes();
        onOutput(output_, [&] { target_.begin(fields, steps_); });
    }

    // A family goes to the file beside the output where the target writes
    // one, and what fails there names that file.
    void family(FamilyView& family) override {
        if (host_.stopRequested()) throw RunCancelled();
        const std::int64_t number = ++families_;
        onOutput(familyOutput_, [&] { target_.writeFamily(family, number, steps_); });
    }

    // The last record has no progress text of its own; the one held back
    // for the record before it is shown first.
    void record(RecordView& record, std::int32_t number, bool last) override {
        if (host_.stopRequested()) throw RunCancelled();
        if (last)
            progress_.flush();
        else
            progress_.record(number);
        const FieldSelection fields = boxes();
        onOutput(output_, [&] { target_.write(record, number, fields, steps_); });
        cuts_.note(record, number, fields);
    }

private:
    // The field boxes as they are now, the tree boxes as they were at the start.
    FieldSelection boxes() {
        FieldSelection fields = host_.checkedBoxes();
        fields.set(FieldSelection::ParentsBox, target_.writesParents());
        fields.set(FieldSelection::FamiliesBox, target_.writesFamilies());
        return fields;
    }

    ExportHost& host_;
    ExportTarget& target_;
    const std::string& output_;
    std::string familyOutput_;
    ExportSteps& steps_;
    ProgressText& progress_;
    TextCuts& cuts_;
    std::int64_t families_ = 0;
};

std::string completionText(const ExportTarget& target, std::int64_t count) {
    std::string text(StatusPrefix);
    appendGrouped(text, count);
    text += " Datensätze exportiert";
    if (target.writesFamilies()) {
        text += ", ";
        appendGrouped(text, target.familiesKept());
        text += target.familiesKept() == 1 ? " Familie" : " Familien";
    }
    return text;
}

// The output and the file beside it, held for the run.
struct OutputLocks {
    FileLock output;
    FileLock companion;
};

std::string errorMessage(const ExportTarget& target, const RuntimeError& e) {
    return errorText(target.moduleText(), e);
}

// Whether the run exports notes or sources (boxes 9 and 10). Without them
// their lines are read past, however long: a note of gigabytes in CONC lines
// is not held for nothing.
bool exportsTexts(const ExportTarget& target) {
    const FieldSelection& boxes = target.tables();
    return target.readsNotesAndSources() && (boxes.has(9) || boxes.has(10));
}

// The note and source records that pointers are resolved from, when notes
// or sources are exported, and the family records parents are read from,
// when they are: a first pass over the file, paid for only then.
std::unique_ptr<SharedTexts> sharedTexts(LineReader& input, const std::string& path,
                                         bool texts, const ExportTarget& target) {
    IndexedKinds kinds{texts, target.writesParents()};
    if (!kinds.notesAndSources && !kinds.families) return nullptr;
    return SharedTexts::index(input.fd(), path, input.encoding(), kinds);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string_view nameOf(const std::string& path) {
    return std::string_view(path).substr(path.rfind('/') + 1);
}

// FAT and exFAT (USB sticks) take O.GED for o.ged, yet give each spelling an
// inode number of its own, so the inode comparison misses it. A folder that
// tells case apart loses nothing by the refusal: the user only has to name
// the output otherwise than the GED file.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return text::Upper(nameOf(a)) == text::Upper(nameOf(b)) && sameFile(folderOf(a), folderOf(b));
}

// Reading and writing one file at once would destroy it, or never end when
// the run appends to what it reads.
void refuseInputAsOutput(const std::string& output, const ExportPaths& paths) {
    if (sameFile(output, paths.GEDFilePath) || sameNameIgnoringCase(output, paths.GEDFilePath))
        throw fileError(err::PathFileAccess, output, "die Ausgabedatei ist die GED-Datei:");
}

// Reads the GED file through the scanner into the target.
std::int32_t feedRecords(LineReader& input, const ExportPaths& paths, ExportHost& host,
                         ExportTarget& target, ExportSteps& steps, ProgressText& progress,
                         TextCuts& cuts) {
    const bool texts = exportsTexts(target);
    std::unique_ptr<SharedTexts> shared = sharedTexts(input, paths.GEDFilePath, texts, target);
    TargetFeed feed(host, target, paths.ExportFilePath, steps, progress, cuts);
    FamilyChoice families{target.writesParents(), target.writesFamilies()};
    return scanRecords(input, feed, texts, shared.get(), defaultBlockSize, coreCount(), families);
}

// What a run that ends early leaves, for its message: a run without a row
// leaves an old file as it was, and the user must not think it emptied.
std::string whatTheOutputHolds(const ExportTarget& target, bool existed, bool diskFull) {
    std::string note;
    if (target.recordsKept() == 0 && existed) return " (die Ausgabedatei ist unverändert)";
    if (!diskFull) return note;
    if (target.recordsKept() == 0) return " (keine Ausgabedatei angelegt)";
    // On a full disk the user needs to know what the file holds now.
    note = " (die Ausgabedatei enthält ";
    appendGrouped(note, target.recordsKept());
    return note + " vollständige Datensätze)";
}

// Ends a run early the way a normal end does: what was written stays.
void endEarly(ExportHost& host, ExportTarget& target, bool existed) {
    target.abandon();
    host.setEndEnabled(true);
    host.setStatus(completionText(target, target.recordsKept()) +
                   whatTheOutputHolds(target, existed, false));
}

// An error before any record was written: its message, and the host takes
// over again, so that the user can correct the name.
RunOutcome refuse(ExportHost& host, ExportTarget& target, const RuntimeError& e,
                  const std::string& output) {
    // An error about the file beside the output names that one already.
    const std::string companion = target.companionFile();
    const bool named = !companion.empty() && namesPath(e, companion);
    host.messageBox(errorMessage(target, named ? e : namingPath(e, output)), mb::Critical,
                    ErrorTitle);
    target.abandon();
    host.setExportEnabled(true);
    host.setEndEnabled(true);
    host.focusNameBox();
    return RunOutcome::Refused;
}

// Any other error but 70: every file closed, its message, and the program
// ended.
RunOutcome fail(ExportHost& host, ExportTarget& target, ProgressText& progress,
                const RuntimeError& e, const std::string& output, bool existed) {
    progress.flush();
    target.abandon();
    std::string message = errorMessage(target, e);
    const std::string held = whatTheOutputHolds(target, existed, e.number() == err::DiskFull);
    if (!held.empty()) {
        // What the output holds goes before the path, which ends the message.
        std::string description = e.description();
        const std::string quoted = "„" + output + "“)";
        for (const std::string& named : {" (" + quoted, ": " + quoted})
            if (description.ends_with(named))
                description.replace(description.size() - named.size(), named.size(),
                                    named.starts_with(":") ? ")" : "");
        message = errorMessage(target,
                               namingPath(RuntimeError(e.number(), description + held), output));
    }
    host.messageBox(message, mb::Critical, ErrorTitle);
    host.endProgram();
    return RunOutcome::Fatal;
}

// Only a regular file is an existing output that may be replaced or added
// to: a device, a FIFO or a socket would be removed by the replacement (as
// root even /dev/null), or block the run.
void refuseSpecialOutput(const std::string& output) {
    struct stat st {};
    if (::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode))
        throw fileError(err::PathFileAccess, output,
                        "die Ausgabedatei ist keine gewöhnliche Datei:");
}

// The existing-file question and the buttons. False when the user kept the
// file ("Abbrechen" after "Nein"): nothing is touched, and the name box is
// ready for another name.
bool prepareOutput(ExportHost& host, const ExportPaths& paths, ExportTarget& target,
                   ExportSteps& steps, OutputLocks& locks, bool& existed) {
    const std::string companion = target.companionFile();
    std::vector<std::string> outputs{paths.ExportFilePath};
    if (!companion.empty()) outputs.push_back(companion);
    for (const std::string& output : outputs) {
        refuseInputAsOutput(output, paths);
        refuseSpecialOutput(output);
    }
    const std::string& output = paths.ExportFilePath;
    removeStaleTemporaries(output.substr(0, output.rfind('/') + 1));
    // Held before the question: another run's file is neither asked about
    // nor touched.
    steps.run([&] { locks.output.hold(paths.ExportFilePath); });
    if (!companion.empty()) steps.run([&] { locks.companion.hold(companion); });
    // One question covers both files, and each answer is for both.
    existed = Exist_File(paths.ExportFilePath) || (!companion.empty() && Exist_File(companion));
    if (existed) {
        // "Nein" only leads to the warning; whether the files are continued
        // or replaced is decided by its OK, and nothing is written before.
        const bool yes = host.messageBox(OverwriteQuestion, mb::YesNo, AppTitle) == mb::AnswerYes;
        if (!yes && host.keepFileWarning(target.keepFileWarning()) != mb::AnswerOK) {
            host.focusNameBox();
            return false;
        }
        // The old files stay as they were until the new ones hold a row.
        if (yes || !target.appendsAfterNo()) target.replaceExisting();
    }
    host.setExportEnabled(false);
    host.setEndEnabled(false);
    return true;
}

} // namespace

void probeNewOutput(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            error = EISDIR;
        if (error == EEXIST) return;
        throw errorFromErrno(error, path);
    }
    ::close(fd);
    ::unlink(path.c_str());
}

bool Exist_File(const std::string& Datei) {
    struct stat st {};
    return !Datei.empty() && ::stat(Datei.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

RunOutcome runExport(ExportHost& host, const ExportPaths& paths, ExportTarget& target) {
    ProgressText progress(host);
    ExportSteps steps(host, &progress, ExportSteps::Retry::OnError70, target.moduleText());
    // Until the output is open nothing is written: an error there is no
    // reason to end the program.
    ExportSteps opening(host, &progress, ExportSteps::Retry::Never, target.moduleText());
    // The output, from the question on until the run ends; a file the target
    // makes is held as soon as it is there.
    OutputLocks locks;
    // Whether the output was there before the run: what an early end leaves.
    bool existed = false;
    auto openTarget = [&] {
        onOutput(paths.ExportFilePath, [&] { target.open(opening); });
        opening.run([&] { locks.output.hold(paths.ExportFilePath); });
        if (std::string companion = target.companionFile(); !companion.empty())
            opening.run([&] { locks.companion.hold(companion); });
    };
    try {
        try {
            target.chooseTables(host.checkedBoxes());
            if (!prepareOutput(host, paths, target, opening, locks, existed))
                return RunOutcome::NotRun;
            // The database and the workbook are made before the GED file is
            // opened; the text file after it.
            if (target.opensBeforeInput()) openTarget();
        } catch (const RuntimeError& e) {
            return refuse(host, target, e, paths.ExportFilePath);
        }
        std::optional<LineReader> input;
        steps.run([&] {
            input.emplace(paths.GEDFilePath, paths.inputEncoding);
            // A FIFO whose writer sends nothing must not hold off "Abbrechen".
            input->whileWaiting([&host] { return host.stopRequested(); });
            host.inputOpened(input->encoding());
        });
        if (!target.opensBeforeInput()) {
            try {
                openTarget();
            } catch (const RuntimeError& e) {
                return refuse(host, target, e, paths.ExportFilePath);
            }
        }
        TextCuts cuts;
        std::int32_t count = feedRecords(*input, paths, host, target, steps, progress, cuts);
        if (count == 0) {
            // Not GEDCOM, empty, or only other records: an empty output would
            // look like a successful export.
            target.discardEmpty();
            host.setEndEnabled(true);
            host.noIndividuals(NoIndividualsText);
            return RunOutcome::NoIndividuals;
        }
        onOutput(paths.ExportFilePath, [&] { target.finish(steps); });
        host.setEndEnabled(true);
        host.setStatus(completionText(target, count) + target.reportCutValues(host) +
                       cuts.report(host, target));
        target.afterCompletion(host, steps);
        return RunOutcome::Completed;
    } catch (const RunCancelled&) {
        endEarly(host, target, existed);
        return RunOutcome::Cancelled;
    } catch (const ReadStopped&) {
        endEarly(host, target, existed);
        return RunOutcome::Cancelled;
    } catch (const std::bad_alloc&) {
        return fail(host, target, progress, RuntimeError(err::OutOfMemory), paths.ExportFilePath,
                    existed);
    } catch (const RuntimeError& e) {
        return fail(host, target, progress, e, paths.ExportFilePath, existed);
    }
}

} // namespace quarnel
