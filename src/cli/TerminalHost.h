#pragma once

#include "export/ExportHost.h"
#include "ged/FieldSelection.h"

#include <cstdio>
#include <optional>

namespace quarnel {

// The ExportHost of a terminal: status texts go to the terminal, message boxes
// become lines on stderr, questions are answered by --yes/--no/--append or
// asked on the terminal (without a terminal: No, and "Abbrechen" for
// OK/Abbrechen).
class TerminalHost : public ExportHost {
public:
    struct Options {
        FieldSelection fields = FieldSelection::defaults();
        // The answer to "Existierende Datei überschreiben ?" and to the
        // warning after "Nein": asked on the terminal, --yes, --no (Nein and
        // "Abbrechen") or --append (Nein and OK).
        enum class Answer { Ask, Yes, No, Append } answer = Answer::Ask;
        bool progress = true;       // rewrite the progress text in place
        bool verbose = false;       // name the character set read (--verbose)
        bool open = false;          // open the saved workbook (--open)
    };

    TerminalHost(Options options, std::FILE* out, std::FILE* err, std::FILE* in);

    void setStatus(std::string_view text) override;
    void setProgress(std::string_view text) override;
    bool showsProgress() const override { return options_.progress; }
    void setExportEnabled(bool) override {}
    void setEndEnabled(bool) override {}
    void focusNameBox() override {}
    bool isChecked(int box) override { return options_.fields.has(box); }
    FieldSelection checkedBoxes() override { return options_.fields; }
    int messageBox(std::string_view text, int buttons, std::string_view title) override;
    int keepFileWarning(std::string_view text) override;
    void endProgram() override { ended_ = true; }
    void openDocument(const std::string& path) override;
    void inputOpened(const EncodingChoice& encoding) override;
    void valueCut(std::int64_t record, std::string_view column, std::size_t limit) override;
    void noIndividuals(std::string_view text) override;
    bool stopRequested() override { return stopSignal() != 0; }

    // SIGINT and SIGTERM ask the run to stop instead of killing the program
    // in the middle of a file; a second one ends it at once.
    static void catchStopSignals();
    // The signal that asked to stop, or 0.
    static int stopSignal();

    bool ended() const { return ended_; }

private:
    void clearProgress();
    void showMessage(std::string_view text, std::string_view title);
    bool askTerminal(std::string_view prompt, char yes);

    Options options_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
    bool interactive_;
    bool progressShown_ = false;
    bool ended_ = false;
};

} // namespace quarnel
