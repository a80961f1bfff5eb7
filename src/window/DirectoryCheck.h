#pragma once

#include <QString>

namespace quarnel::window {

// The absolute, cleaned form of a directory path ("." and ".." resolved in the
// text, symbolic links kept); a relative path counts from the current directory.
QString absoluteDirectory(const QString& path);

// Raises the run-time error that pointing a list at `path` meets: 76 (path not
// found) when it is empty, does not exist or is no directory, the number of the system
// error otherwise (70 access denied, 75 for a loop of links or a path that is
// too long, ...). Returns when the directory can be listed.
void requireDirectory(const QString& path);

} // namespace quarnel::window
