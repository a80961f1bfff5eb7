#pragma once

#include "runtime/RuntimeError.h"

#include <exception>

namespace quarnel {

class ExportHost;

// Thrown when the user ends the run with "Abbrechen" after error 70.
struct RunCancelled : std::exception {
    const char* what() const noexcept override { return "Export abgebrochen"; }
};

inline constexpr std::string_view StillOpenMessage =
    "Die Exportdatei ist noch geöffnet. Bitte schließen Sie die Datei und klicken Sie dann auf OK !";

// Runs the disk steps of an export with the handling of error 70: the message
// with OK and "Abbrechen"; OK repeats the step that failed, "Abbrechen" ends the
// run (RunCancelled). Every other error passes on to the run's handler.
class ExportSteps {
public:
    explicit ExportSteps(ExportHost& host) : host_(host) {}

    template <class Step> void run(Step&& step) {
        for (;;) {
            try {
                step();
                return;
            } catch (const RuntimeError& e) {
                if (e.number() != err::PermissionDenied) throw;
                if (!askRetry()) throw RunCancelled();
            }
        }
    }

private:
    bool askRetry();
    ExportHost& host_;
};

} // namespace quarnel
