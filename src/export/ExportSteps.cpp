#include "ExportSteps.h"

#include "ExportHost.h"
#include "ProgressText.h"

namespace quarnel {

bool ExportSteps::askRetry() {
    if (progress_) progress_->flush();
    int answer = host_.messageBox(StillOpenMessage, mb::OKCancel + mb::Critical, ErrorTitle);
    return answer == mb::AnswerOK;
}

} // namespace quarnel
