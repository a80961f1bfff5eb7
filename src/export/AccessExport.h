#pragma once

#include "export/SqliteExport.h"

namespace quarnel {

class AccessTarget : public SqliteTarget {
public:
    using SqliteTarget::SqliteTarget;
};

void Export_Access(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
