#pragma once

// An ExportHost for tests: records what the run showed and answers message
// boxes from a script.

#include "export/ExportHost.h"
#include "ged/FieldSelection.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quarnel::test {

struct ShownMessage {
    std::string text;
    int buttons;
    std::string title;
};

class ScriptedHost : public ExportHost {
public:
    FieldSelection fields = FieldSelection::defaults();
    // Answers in order; when empty, OK for OK boxes, No for Yes/No and
    // "Abbrechen" for OK/Abbrechen.
    std::deque<int> answers;
    // Called before each answer is taken, e.g. to repair a folder.
    std::function<void(const ShownMessage&)> onMessage;

    // Called with every progress text, e.g. to lock a folder mid-run.
    std::function<void(const std::string&)> onProgressText;
    // The host's clock moves on by `tick` at every look: by default far
    // enough for every record to get its progress text.
    std::chrono::steady_clock::duration tick = std::chrono::hours(1);
    std::chrono::steady_clock::time_point clock{};

    std::vector<std::string> statuses;   // every setStatus
    std::vector<std::string> progress;   // every setProgress
    std::vector<ShownMessage> messages;
    std::vector<std::string> opened;     // openDocument
    bool exportEnabled = true;
    bool endEnabled = true;
    int nameBoxFocused = 0;
    bool ended = false;

    void setStatus(std::string_view text) override { statuses.emplace_back(text); }
    void setProgress(std::string_view text) override {
        progress.emplace_back(text);
        if (onProgressText) onProgressText(progress.back());
    }
    std::chrono::steady_clock::time_point now() override { return clock += tick; }
    void setExportEnabled(bool enabled) override { exportEnabled = enabled; }
    void setEndEnabled(bool enabled) override { endEnabled = enabled; }
    void focusNameBox() override { ++nameBoxFocused; }
    bool isChecked(int box) override { return fields.has(box); }
    void endProgram() override { ended = true; }
    void openDocument(const std::string& path) override { opened.push_back(path); }

    int messageBox(std::string_view text, int buttons, std::string_view title) override {
        messages.push_back({std::string(text), buttons, std::string(title)});
        if (onMessage) onMessage(messages.back());
        if (!answers.empty()) {
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        switch (buttons & 7) {
        case mb::YesNo: return mb::AnswerNo;
        case mb::OKCancel: return mb::AnswerCancel;
        default: return mb::AnswerOK;
        }
    }

    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
};

} // namespace quarnel::test
