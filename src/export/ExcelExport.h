#pragma once

#include "ExportRun.h"

#include <memory>
#include <string>

namespace quarnel {

// The workbook target with Quarnel's own spreadsheet application; the open
// step shows the saved file through host.openDocument.
std::unique_ptr<ExportTarget> excelTarget(ExportHost& host, std::string path);

// Writes the individuals of GEDFilePath into a new workbook saved under
// ExportFilePath (Excel 97-2003), through the export run. The application
// object AppExcel lives in the exporter: created at the start, released after
// the save, created once more to show the file when the user asks.
void Export_Excel(ExportHost& host, const ExportPaths& paths);

} // namespace quarnel
