#include "window/MessageBox.h"

#include "export/ExportHost.h"

#include <QAbstractButton>
#include <array>

namespace quarnel::window {

namespace {

using Button = QMessageBox::StandardButton;

QMessageBox::StandardButtons buttonsOf(int code) {
    switch (code & 0x0F) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    case 5:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

// The first button of each set is the default one.
Button defaultOf(int code) {
    constexpr std::array<Button, 6> first = {QMessageBox::Ok,    QMessageBox::Ok,
                                             QMessageBox::Abort, QMessageBox::Yes,
                                             QMessageBox::Yes,   QMessageBox::Retry};
    int set = code & 0x0F;
    return set < 6 ? first[set] : QMessageBox::Ok;
}

QMessageBox::Icon iconOf(int code) {
    switch (code & 0x70) {
    case mb::Critical:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case mb::Exclamation:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const MessageRequest& request) {
    std::string_view title = request.title.empty() ? AppTitle : std::string_view(request.title);
    auto box = std::make_unique<QMessageBox>(
        iconOf(request.buttons), QString::fromUtf8(title.data(), qsizetype(title.size())),
        QString::fromStdString(request.text), buttonsOf(request.buttons), parent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultOf(request.buttons));
    return box;
}

int answerOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Cancel:
        return mb::AnswerCancel;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return mb::AnswerYes;
    case QMessageBox::No:
        return mb::AnswerNo;
    default:
        return mb::AnswerOK;
    }
}

int showMessageBox(QWidget* parent, const MessageRequest& request) {
    auto box = makeMessageBox(parent, request);
    box->exec();
    // Closing the box by its title bar counts as its escape button.
    return answerOf(box->standardButton(box->clickedButton()));
}

} // namespace quarnel::window
