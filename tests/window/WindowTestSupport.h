#pragma once

#include "window/Form1.h"

#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace quarnel::window::test {

// A fresh, empty settings store in a temporary folder for one test case; the
// store used before comes back afterwards.
class TestStore {
public:
    TestStore();
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    // LastPath as the window reads it back: its text with the terminator,
    // a number as decimal text, "<none>" when there is no value.
    static std::string lastPath();
    static void setLastPath(const std::string& text);
    static void setLastPathNumber(std::uint32_t number);

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// A temporary folder that is the current directory for one test case.
class CurrentDirectory {
public:
    CurrentDirectory();
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

    // As the program reads it back.
    QString path() const;
    QTemporaryDir& folder() { return dir_; }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A message box that the window asked for, and the script that answers it.
struct MessageScript {
    std::vector<MessageRequest> shown;
    int answer = mb::AnswerOK;

    void attach(Form1& form);
};

// Writes a file with the given lines (LF-separated).
void writeFile(const QString& path, const QStringList& lines);

// A mouse click on the file `name` of the file list, as the user makes it.
void clickFile(Form1& form, const QString& name);
// A mouse click on the format GEDOption(index).
void clickOption(Form1& form, int index);
// What a program we did not write printed (output and errors), trimmed.
QString runProgram(const QString& program, const QStringList& arguments);

} // namespace quarnel::window::test
