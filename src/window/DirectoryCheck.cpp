#include "window/DirectoryCheck.h"

#include "runtime/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace quarnel::window {

QString absoluteDirectory(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

void requireDirectory(const QString& path) {
    if (path.isEmpty()) throw RuntimeError(err::PathNotFound);
    QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw fileError(err::PathNotFound, name.toStdString());
        throw errorFromErrno(error, name.toStdString());
    }
    if (!S_ISDIR(st.st_mode)) throw fileError(err::PathNotFound, name.toStdString());
}

} // namespace quarnel::window
