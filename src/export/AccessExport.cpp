#include "export/AccessExport.h"

namespace quarnel {

void Export_Access(ExportHost& host, const ExportPaths& paths) {
    AccessTarget target(paths.ExportFilePath);
    runExport(host, paths, target);
}

} // namespace quarnel
