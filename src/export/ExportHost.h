#pragma once

#include "ged/FieldSelection.h"
#include "runtime/EncodingDetection.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

// Message-box button codes and answers.
namespace mb {
inline constexpr int OK = 0;           // OK button only (when none is given)
inline constexpr int OKCancel = 1;     // OK and "Abbrechen"
inline constexpr int YesNo = 4;        // "Ja" and "Nein"
inline constexpr int Critical = 16;    // critical icon
inline constexpr int Exclamation = 48; // exclamation icon

inline constexpr int AnswerOK = 1;
inline constexpr int AnswerCancel = 2;
inline constexpr int AnswerYes = 6;
inline constexpr int AnswerNo = 7;
} // namespace mb

inline constexpr std::string_view AppTitle = "Quarnel";
inline constexpr std::string_view ErrorTitle = "Fehler in Quarnel";
// The question after a saved workbook; a host without a desktop answers it
// from its options instead of asking.
inline constexpr std::string_view OpenWorkbookQuestion = "Excel-Datei jetzt öffnen ?";

// What an export needs of the program that runs it: the window implements it
// with its widgets, ged-export with a terminal, tests with a script. The core
// never sees a widget.
class ExportHost {
public:
    virtual ~ExportHost() = default;

    // The status line GEDLabel(1): set the text and repaint it at once.
    virtual void setStatus(std::string_view text) = 0;
    // The progress text of a record. The run sets it at most about 30 times
    // a second (ProgressText), so a host shows each one at once. By default
    // the same as setStatus.
    virtual void setProgress(std::string_view text) { setStatus(text); }
    // False when no progress text is shown at all (ged-export without a
    // terminal): the run then does not build them.
    virtual bool showsProgress() const { return true; }
    // The clock the progress texts are timed by; a test steps its own.
    virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

    virtual void setExportEnabled(bool enabled) = 0; // GEDButton(1) "Exportieren"
    virtual void setEndEnabled(bool enabled) = 0;    // GEDButton(2) "Ende"
    virtual void focusNameBox() = 0;                 // GEDText(1)

    // GEDCheck(box), box 1..10: true when its value is 1 (checked).
    virtual bool isChecked(int box) = 0;
    // All ten at once, read before each record is written; a host whose
    // boxes cannot change during a run may answer without asking each.
    virtual FieldSelection checkedBoxes() {
        FieldSelection fields;
        for (int box = 1; box <= FieldSelection::BoxCount; ++box)
            fields.set(box, isChecked(box));
        return fields;
    }

    // Shows text with the button code (mb::…) under title; returns the answer.
    virtual int messageBox(std::string_view text, int buttons, std::string_view title) = 0;

    // The target's warning after the answer "Nein" to "Existierende Datei
    // überschreiben ?", with OK and "Abbrechen": OK goes on as the warning
    // says, "Abbrechen" keeps the file untouched. Returns the answer; by
    // default a message box.
    virtual int keepFileWarning(std::string_view text) {
        return messageBox(text, mb::OKCancel, AppTitle);
    }

    // Closes every file, unloads the window and ends the program.
    virtual void endProgram() = 0;

    // Shows a saved file to the user with the desktop's program for it.
    virtual void openDocument(const std::string& path) = 0;

    // The GED file is open, and read in this character set: told by the
    // reader that exports, since a stream cannot be read twice.
    virtual void inputOpened(const EncodingChoice&) {}
    // The GED file held no individual, and nothing was exported: by default
    // the status line says so.
    virtual void noIndividuals(std::string_view text) { setStatus(text); }
    // True once the user asked the program to stop (ged-export: SIGINT or
    // SIGTERM): the run then ends before the next record as after
    // "Abbrechen". Asked once per record.
    virtual bool stopRequested() { return false; }
    // The value of record `record` in column `column` was longer than the
    // format holds and was cut to `limit` characters. The completion text
    // counts such values; ged-export names each one.
    virtual void valueCut(std::int64_t /*record*/, std::string_view /*column*/,
                          std::size_t /*limit*/) {}
};

} // namespace quarnel
