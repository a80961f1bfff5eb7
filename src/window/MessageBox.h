#pragma once

#include <QMessageBox>
#include <memory>
#include <string>
#include <string_view>

namespace quarnel::window {

// One message box as the program asks for it: text, button code (mb::…, the
// buttons plus the icon) and title.
struct MessageRequest {
    std::string text;
    int buttons = 0;
    std::string title;
};

// The modal box for a request: the buttons of code & 0x0F (0 OK, 1 OK and
// "Abbrechen", 2 "Abbrechen", "Wiederholen", "Ignorieren", 3 "Ja", "Nein",
// "Abbrechen", 4 "Ja" and "Nein", 5 "Wiederholen" and "Abbrechen"), the
// first of them the default, and the icon of code & 0x70 (16 critical,
// 32 question, 48 exclamation, 64 information). An empty title shows the
// application title "Quarnel".
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const MessageRequest& request);

// The answer code of a pressed button: 1 OK, 2 Abbrechen, 3 Abbrechen of the
// abort set, 4 Wiederholen, 5 Ignorieren, 6 Ja, 7 Nein.
int answerOf(QMessageBox::StandardButton button);

// Shows the box modally and returns the answer.
int showMessageBox(QWidget* parent, const MessageRequest& request);

} // namespace quarnel::window
