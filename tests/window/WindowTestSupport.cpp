#include "WindowTestSupport.h"

#include "settings/RegistrySettings.h"
#include "window/FileList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QtTest>

namespace quarnel::window::test {

using namespace quarnel::settings;

TestStore::TestStore() : previous_(qgetenv("QUARNEL_REGISTRY_FILE")) {
    qputenv("QUARNEL_REGISTRY_FILE", QFile::encodeName(dir_.filePath("Quarnel.reg")));
}

TestStore::~TestStore() {
    qputenv("QUARNEL_REGISTRY_FILE", previous_);
}

std::string TestStore::lastPath() {
    RegValue value = Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return std::to_string(*number);
    return "<none>";
}

void TestStore::setLastPath(const std::string& text) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, text, REG_SZ);
}

void TestStore::setLastPathNumber(std::uint32_t number) {
    Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, number, REG_DWORD);
}

CurrentDirectory::CurrentDirectory() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
}

CurrentDirectory::~CurrentDirectory() {
    QDir::setCurrent(previous_);
}

QString CurrentDirectory::path() const {
    return QDir::currentPath();
}

void MessageScript::attach(Form1& form) {
    form.setMessageBoxAnswerer([this](const MessageRequest& request) {
        shown.push_back(request);
        return answer;
    });
}

void clickFile(Form1& form, const QString& name) {
    FileList* list = form.GEDFile();
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    list->scrollToItem(items[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items[0]).center());
}

void clickOption(Form1& form, int index) {
    QRadioButton* option = form.GEDOption(index);
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(4, option->height() / 2));
}

QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return "<no end>";
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
        .trimmed();
}

void writeFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n').toUtf8());
}

} // namespace quarnel::window::test
