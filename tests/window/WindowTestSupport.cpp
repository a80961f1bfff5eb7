#include "WindowTestSupport.h"

#include "settings/RegistrySettings.h"

#include <QDir>
#include <QFile>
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

void writeFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n').toUtf8());
}

} // namespace quarnel::window::test
