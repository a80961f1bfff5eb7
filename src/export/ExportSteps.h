#pragma once

#include "runtime/RuntimeError.h"

#include <exception>
#include <string>
#include <string_view>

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

// "Fehler Nummer 70 in Modul Export_Text Zugriff verweigert …": an error as
// the user sees it, with the module text of its target.
std::string errorText(std::string_view module, const RuntimeError& e);

// Runs the disk steps of an export with the handling of error 70: a message
// with OK and "Abbrechen"; OK repeats the step that failed, "Abbrechen" ends
// the run (RunCancelled). A file held by another program (FileInUse) gets the
// message that it is still open; a missing right gets its own error text,
// naming the file. Every other error passes on to the run's handler.
//
// Steps made without retry (the opening of the output, where a missing right
// is for the user to correct in the name box) pass every error on but a file
// held by another program.
class ExportSteps {
public:
    enum class Retry { OnError70, Never };
    // The progress text held back, if any, is shown before the message;
    // `module` is the " in Modul … " of the error text.
    explicit ExportSteps(ExportHost& host, ProgressText* progress = nullptr,
                         Retry retry = Retry::OnError70, std::string_view module = " ")
        : host_(host), progress_(progress), retry_(retry), module_(module) {}

    template <class Step> void run(Step&& step) {
        for (;;) {
            try {
                step();
                return;
            } catch (const FileInUse& e) {
                if (!askRetry(std::string(StillOpenMessage) + pathNote(e.path())))
                    throw RunCancelled();
            } catch (const RuntimeError& e) {
                if (e.number() != err::PermissionDenied || retry_ == Retry::Never) throw;
                if (!askRetry(errorText(module_, e))) throw RunCancelled();
            }
        }
    }

private:
    bool askRetry(std::string_view message);
    ExportHost& host_;
    ProgressText* progress_;
    Retry retry_;
    std::string_view module_;
};

} // namespace quarnel
