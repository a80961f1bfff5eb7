#include "ExportSteps.h"

#include "ExportHost.h"
#include "ProgressText.h"

namespace quarnel {

bool ExportSteps::askRetry(std::string_view message) {
    if (progress_) progress_->flush();
    int answer = host_.messageBox(message, mb::OKCancel + mb::Critical, ErrorTitle);
    return answer == mb::AnswerOK;
}

std::string errorText(std::string_view module, const RuntimeError& e) {
    std::string text = "Fehler Nummer " + std::to_string(e.number());
    return text.append(module).append(e.description());
}

} // namespace quarnel
