#include "TerminalHost.h"

#include "runtime/NumberFormat.h"

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <unistd.h>

namespace quarnel {

namespace {

int buttonSet(int buttons) {
    return buttons & 7;
}

} // namespace

TerminalHost::TerminalHost(Options options, std::FILE* out, std::FILE* err, std::FILE* in)
    : options_(std::move(options)), out_(out), err_(err), in_(in),
      interactive_(in && ::isatty(fileno(in)) && ::isatty(fileno(err))) {
    options_.progress = options_.progress && ::isatty(fileno(err));
}

void TerminalHost::setProgress(std::string_view text) {
    if (!options_.progress) return;
    std::fprintf(err_, "\r%.*s\033[K", static_cast<int>(text.size()), text.data());
    std::fflush(err_);
    progressShown_ = true;
}

void TerminalHost::clearProgress() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", err_);
    progressShown_ = false;
}

void TerminalHost::setStatus(std::string_view text) {
    clearProgress();
    std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

bool TerminalHost::askTerminal(std::string_view prompt, char yes) {
    std::fprintf(err_, "%.*s ", static_cast<int>(prompt.size()), prompt.data());
    std::fflush(err_);
    char reply[32] = {};
    if (!std::fgets(reply, sizeof reply, in_)) return false;
    return reply[0] == yes || reply[0] == yes - 32;
}

void TerminalHost::showMessage(std::string_view text, std::string_view title) {
    clearProgress();
    std::fprintf(err_, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(err_);
}

int TerminalHost::messageBox(std::string_view text, int buttons, std::string_view title) {
    // --yes answers whether a file is replaced, never whether one is opened.
    if (text == OpenWorkbookQuestion) {
        clearProgress();
        return options_.open ? mb::AnswerYes : mb::AnswerNo;
    }
    showMessage(text, title);
    using Answer = Options::Answer;
    switch (buttonSet(buttons)) {
    case mb::YesNo: {
        bool yes = options_.answer == Answer::Ask
                       ? interactive_ && askTerminal("(j = Ja, n = Nein)", 'j')
                       : options_.answer == Answer::Yes;
        return yes ? mb::AnswerYes : mb::AnswerNo;
    }
    case mb::OKCancel: {
        bool ok = interactive_ && askTerminal("(o = OK, a = Abbrechen)", 'o');
        return ok ? mb::AnswerOK : mb::AnswerCancel;
    }
    default:
        return mb::AnswerOK;
    }
}

// Only --append answers OK; the OK of an error 70 is never given unasked.
int TerminalHost::keepFileWarning(std::string_view text) {
    using Answer = Options::Answer;
    if (options_.answer == Answer::Ask) return messageBox(text, mb::OKCancel, AppTitle);
    showMessage(text, AppTitle);
    return options_.answer == Answer::Append ? mb::AnswerOK : mb::AnswerCancel;
}

void TerminalHost::openDocument(const std::string& path) {
    // xdg-open picks the desktop's program for the file; without it, or
    // without a desktop, the path is all we can show.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        pid_t pid;
        char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
        if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) return;
    }
    std::fprintf(out_, "%s\n", path.c_str());
}

void TerminalHost::inputOpened(const EncodingChoice& encoding) {
    if (options_.verbose)
        std::fprintf(err_, "ged-export: %s\n", describeEncoding(encoding).c_str());
}

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

void noteStop(int signal) {
    caughtSignal = signal;
}

} // namespace

void TerminalHost::catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the second signal takes its default course
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int TerminalHost::stopSignal() {
    return caughtSignal;
}

void TerminalHost::noIndividuals(std::string_view text) {
    clearProgress();
    std::fprintf(err_, "ged-export: %.*s\n", static_cast<int>(text.size()), text.data());
}

void TerminalHost::valueCut(std::int64_t record, std::string_view column, std::size_t limit) {
    std::string line = "ged-export: Datensatz ";
    appendGrouped(line, record);
    line.append(", Spalte ").append(column).append(": auf ");
    appendGrouped(line, static_cast<std::int64_t>(limit));
    line += " Zeichen gekürzt\n";
    std::fputs(line.c_str(), err_);
}

} // namespace quarnel
