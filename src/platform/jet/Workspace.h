#pragma once

#include "platform/dao/DatabaseOptions.h"
#include "platform/jet/Database.h"

#include <string>
#include <string_view>

namespace quarnel::jet {

// What CreateDatabase does about a file already at the path.
enum class ExistingFile {
    Refuse,         // 3204, the engine's own rule
    ReplaceOnClose, // the user agreed: Close puts the new file in its place
};

// The default workspace of the engine: creates database files, which are Jet 4
// files (the format of Access 2000 to 2003) written by our own writer.
class Workspace {
public:
    // Begins the file `path`. `locale` and `options` are checked as every
    // engine checks them (dao::checkCreateDatabase, 3001) before the disk is
    // touched.
    //
    // The file is always a Jet 4 file with code page 1252 and the general sort
    // order, the one every Access since 2000 opens: asking for version 3.0
    // changes nothing. Nor does Encrypt: the engine's page encryption has no
    // password and protects nothing, and readers of the file need none.
    //
    // The pages go to a file of its own in the output's folder, which Close
    // puts in place: until then nothing is at `path` (or the old file stays).
    // A text longer than its field's Size is kept whole up to 255 characters
    // (the column takes the longest value written); a longer one is cut to
    // 255 and counted (Database::cutCount).
    Database CreateDatabase(const std::string& path, std::string_view locale, int options,
                            ExistingFile existing = ExistingFile::Refuse);

    // The database being written under `path` by this process, for a second
    // database object on it; any other file raises 3051 (the engine here only
    // writes). `exclusive` changes nothing: no other program sees the file
    // before Close. `readOnly` is refused with 3051 too.
    Database OpenDatabase(const std::string& path, bool exclusive, bool readOnly);
};

} // namespace quarnel::jet
