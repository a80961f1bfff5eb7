#pragma once

// A stand-in for the spreadsheet application that records every call as the
// member path it was made through, e.g.
//   AppExcel.Workbooks(1).Worksheets(1).Cells(2, 1).Value = "I1"
// and can be told to fail at a call.

#include "runtime/RuntimeError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::test {

struct CallLog {
    std::vector<std::string> calls;
    // A call starting with this text raises error 1004 after it is recorded.
    std::string failOn;

    void add(std::string call) {
        calls.push_back(std::move(call));
        if (!failOn.empty() && calls.back().starts_with(failOn)) throw RuntimeError(1004);
    }
};

inline std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}
inline std::string boolean(bool b) {
    return b ? "True" : "False";
}

struct RecordedHandle {
    CallLog* log;
    std::string path;
    void add(std::string_view member) const { log->add(path + std::string(member)); }
};

struct RecordedFont : RecordedHandle {
    void setName(std::string_view name) const { add(".Name = " + quoted(name)); }
    void setSize(double points) const { add(".Size = " + std::to_string(int(points))); }
};

struct RecordedRange : RecordedHandle {
    void setValue(std::string_view text) const { add(".Value = " + quoted(text)); }
    void select() const { add(".Select"); }
    void setNumberFormat(std::string_view code) const { add(".NumberFormat = " + quoted(code)); }
    RecordedFont font() const { return {{log, path + ".Font"}}; }
    RecordedRange columns() const { return {{log, path + ".Columns"}}; }
    void autoFit() const { add(".AutoFit"); }
    void setRowHeight(double points) const { add(".RowHeight = " + std::to_string(int(points))); }
};

struct RecordedPageSetup : RecordedHandle {
    void setPrintArea(std::string_view area) const { add(".PrintArea = " + quoted(area)); }
};

struct RecordedWorksheet : RecordedHandle {
    RecordedRange cells(std::int32_t row, std::int16_t column) const {
        return {
            {log, path + ".Cells(" + std::to_string(row) + ", " + std::to_string(column) + ")"}};
    }
    RecordedRange range(std::string_view reference) const {
        return {{log, path + ".Range(" + quoted(reference) + ")"}};
    }
    RecordedPageSetup pageSetup() const { return {{log, path + ".PageSetup"}}; }
    void activate() const { add(".Activate"); }
    void setName(std::string_view name) const { add(".Name = " + quoted(name)); }
};

struct RecordedWorksheets : RecordedHandle {
    void add() const { RecordedHandle::add(".Add"); }
    void add(std::size_t before) const {
        RecordedHandle::add(".Add Before:=Worksheets(" + std::to_string(before) + ")");
    }
};

struct RecordedWorkbook : RecordedHandle {
    RecordedWorksheets worksheets() const { return {{log, path + ".Worksheets"}}; }
    RecordedWorksheet worksheets(int index) const {
        return {{log, path + ".Worksheets(" + std::to_string(index) + ")"}};
    }
    void saveAs(const std::string& filename) const { add(".SaveAs filename:=" + quoted(filename)); }
    void close() const { add(".Close"); }
};

struct RecordedWorkbooks : RecordedHandle {
    void add() const { RecordedHandle::add(".Add"); }
    void open(const std::string& filename) const {
        RecordedHandle::add(".Open filename:=" + quoted(filename));
    }
};

struct RecordedWindow : RecordedHandle {
    void setFreezePanes(bool freeze) const { add(".FreezePanes = " + boolean(freeze)); }
};

class RecordingApplication;

struct RecordedApplicationMember : RecordedHandle {
    void setDisplayAlerts(bool alerts) const { add(".DisplayAlerts = " + boolean(alerts)); }
    void quit() const { add(".Quit"); }
};

class RecordingApplication {
public:
    explicit RecordingApplication(CallLog& log) : log_(&log) {
        log_->add("Set AppExcel = CreateObject(\"Excel.Application\")");
    }
    ~RecordingApplication() { log_->calls.push_back("Set AppExcel = Nothing"); }

    void setVisible(bool visible) { log_->add("AppExcel.Visible = " + boolean(visible)); }
    RecordedWorkbooks workbooks() { return {{log_, "AppExcel.Workbooks"}}; }
    RecordedWorkbook workbooks(int index) {
        return {{log_, "AppExcel.Workbooks(" + std::to_string(index) + ")"}};
    }
    RecordedWorkbook activeWorkbook() { return {{log_, "AppExcel.ActiveWorkbook"}}; }
    RecordedRange columns(std::string_view columns) {
        return {{log_, "AppExcel.Columns(" + quoted(columns) + ")"}};
    }
    RecordedRange selection() { return {{log_, "AppExcel.Selection"}}; }
    RecordedWindow activeWindow() { return {{log_, "AppExcel.ActiveWindow"}}; }
    RecordedApplicationMember application() { return {{log_, "AppExcel.Application"}}; }

private:
    CallLog* log_;
};

} // namespace quarnel::test
