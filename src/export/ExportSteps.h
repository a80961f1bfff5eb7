#pragma once

#include "runtime/RuntimeError.h"

#include <exception>

namespace quarnel {

class ExportHost;
class ProgressText;

// Thrown when the user ends the run with "Abbrechen" after error 70.
struct RunCancelled : std::exception {
    const char* what() const noexcept override { return "Export abgebrochen"; }
};

inline constexpr std::string_view StillOpenMessage =
    "Die Exportdatei ist noch geöffnet. Bitte schließen Sie die Datei und klicken Sie dann auf OK "
    "!";

// Runs the disk steps of an export with the handling of error 70: the message
// with OK and "Abbrechen"; OK repeats the step that failed, "Abbrechen" ends the
// run (RunCancelled). Every other error passes on to the run's handler.
//
// Steps made without retry (the opening of the output, where a 70 means a
// missing right rather than a file open elsewhere) pass every error on.
class ExportSteps {
public:
    enum class Retry { OnError70, Never };

    // The progress text held back, if any, is shown before the message.
    explicit ExportSteps(ExportHost& host, ProgressText* progress = nullptr,
                         Retry retry = Retry::OnError70)
        : host_(host), progress_(progress), retry_(retry) {}

    template <class Step> void run(Step&& step) {
        for (;;) {
            try {
                step();
                return;
            } catch (const RuntimeError& e) {
                if (e.number() != err::PermissionDenied || retry_ == Retry::Never) throw;
                if (!askRetry()) throw RunCancelled();
            }
        }
    }

private:
    bool askRetry();
    ExportHost& host_;
    ProgressText* progress_;
    Retry retry_;
};

} // namespace quarnel
