#include "ExcelExport.h"

#include "ExcelTarget.h"
#include "platform/spreadsheet/Application.h"

namespace quarnel {

std::unique_ptr<ExportTarget> excelTarget(ExportHost& host, std::string path) {
    auto create = [&host] {
        return std::make_unique<spreadsheet::Application>(
            [&host](const std::string& file) { host.openDocument(file); });
    };
    return std::make_unique<ExcelTarget<spreadsheet::Application>>(std::move(path), create);
}

void Export_Excel(ExportHost& host, const ExportPaths& paths) {
    auto target = excelTarget(host, paths.ExportFilePath);
    runExport(host, paths, *target);
}

} // namespace quarnel
