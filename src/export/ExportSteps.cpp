#include "ExportSteps.h"

#include "ExportHost.h"

namespace quarnel {

bool ExportSteps::askRetry() {
    int answer = host_.messageBox(StillOpenMessage, mb::OKCancel + mb::Critical, ErrorTitle);
    return answer == mb::AnswerOK;
}

} // namespace quarnel
