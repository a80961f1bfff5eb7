#pragma once

class QApplication;

namespace quarnel::window {

// Everything the program sets once for the whole application before Form1 is
// made: its names, its icon, Qt's texts in German (installGermanTexts) and
// the "Windows" widget style. That style's compact metrics (13-pixel check
// boxes, frame captions on the frame line) are the ones the window's designed
// twips were made for; larger styles would cut the controls off. The tests
// call it too, so that they see the window as the program shows it.
void setUpApplication(QApplication& app);

} // namespace quarnel::window
