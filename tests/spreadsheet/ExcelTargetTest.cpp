#include "export/ExcelTarget.h"

#include "GedFixtures.h"
#include "RecordingApplication.h"
#include "ScriptedHost.h"
#include "TempDir.h"
#include "export/ExportRun.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

using RecordingTarget = ExcelTarget<RecordingApplication>;

// The scripted host, with what it is told written into the call log, so the
// log shows the order of host and application steps.
class LoggingHost : public ScriptedHost {
public:
    explicit LoggingHost(CallLog& log) : log_(log) {}
    void setStatus(std::string_view text) override {
        ScriptedHost::setStatus(text);
        log_.calls.push_back("Status: " + std::string(text));
    }
    void setEndEnabled(bool enabled) override {
        ScriptedHost::setEndEnabled(enabled);
        log_.calls.push_back(std::string("Ende ") + (enabled ? "an" : "aus"));
    }
    int messageBox(std::string_view text, int buttons, std::string_view title) override {
        log_.calls.push_back("MsgBox " + std::string(text));
        return ScriptedHost::messageBox(text, buttons, title);
    }

private:
    CallLog& log_;
};

class ExcelTargetOrder : public ::testing::Test {
protected:
    ExcelTargetOrder() {
        writeFile(ged, ThreeIndividuals);
        target = std::make_unique<RecordingTarget>(
            xls, [this] { return std::make_unique<RecordingApplication>(log); });
    }

    RunOutcome run() { return runExport(host, {ged, xls}, *target); }

    TempDir dir;
    std::string ged = dir.file("drei.ged");
    std::string xls = dir.file("drei.xls");
    CallLog log;
    LoggingHost host{log};
    std::unique_ptr<RecordingTarget> target;
};

std::vector<std::string> cellsOfRow(int row, const std::vector<std::string>& values) {
    std::vector<std::string> calls;
    for (std::size_t c = 0; c < values.size(); ++c)
        calls.push_back("AppExcel.Workbooks(1).Worksheets(1).Cells(" + std::to_string(row) + ", " +
                        std::to_string(c + 1) + ").Value = \"" + values[c] + "\"");
    return calls;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string cell(int column, const std::string& value) {
    return "AppExcel.Workbooks(1).Worksheets(1).Cells(1, " + std::to_string(column) +
           ").Value = \"" + value + "\"";
}

// The default selection and three individuals, with Yes to the open question:
// the operations 1 to 22 in the application's order.
TEST_F(ExcelTargetOrder, DefaultSelectionMakesTheOperationsInOrder) {
    host.answers = {mb::AnswerYes};
    ASSERT_EQ(run(), RunOutcome::Completed);
    const std::string sheet = "AppExcel.Workbooks(1).Worksheets(1)";
    std::vector<std::string> expected = {
        "Ende aus",
        "Set AppExcel = CreateObject(\"Excel.Application\")", // 1
        "AppExcel.Visible = False",                           // 2
        "AppExcel.Workbooks.Add",                             // 3
        cell(1, "Index"),                                     // 4 ...
        cell(2, "Nachname"),
        cell(3, "Vorname"),
        "AppExcel.Columns(\"D:D\").Select", // 5
        "AppExcel.Selection.NumberFormat = \"@\"",
        cell(4, "Geburtsdatum"),
        cell(5, "Geburtsort"),
        "AppExcel.Columns(\"F:F\").Select",
        "AppExcel.Selection.NumberFormat = \"@\"",
        cell(6, "Taufdatum"),
        cell(7, "Taufort"),
        "AppExcel.Columns(\"H:H\").Select",
        "AppExcel.Selection.NumberFormat = \"@\"",
        cell(8, "Todesdatum"),
        cell(9, "Todesort"),
        cell(10, "Family-Index"),
    };
    expected =
        expected +
        cellsOfRow(2, {"I1", "Schmidt", "Anna", "1850-03-03", "Köln", "", "", "", "", "F2"}) +
        cellsOfRow(3, {"I2", "Meier", "Karl", "", "", "1850", "Bonn", "1901-01-12", "Bonn", ""}) +
        cellsOfRow(4, {"I3", "Huber", "Maria", "1880-04-01", "Rom", "", "", "", "", "F2"}) +
        std::vector<std::string>{
            sheet + ".Range(\"A1:J4\").Select",             // 6
            sheet + ".PageSetup.PrintArea = \"$A$1:$J$4\"", // 7
            "AppExcel.Selection.Font.Name = \"Arial\"",     // 8
            "AppExcel.Selection.Font.Size = 8",             // 9
            "AppExcel.Selection.Columns.AutoFit",           // 10
            "AppExcel.Selection.RowHeight = 12",            // 11
            sheet + ".Range(\"A1\").Select",                // 12
            sheet + ".Range(\"B2\").Select",                // 13
            "AppExcel.ActiveWindow.FreezePanes = True",     // 14
            "AppExcel.Application.DisplayAlerts = False",               // 15
            "AppExcel.ActiveWorkbook.SaveAs filename:=\"" + xls + "\"", // 16
            "Ende an",
            "Status: Ausgabedatei : 3 Datensätze exportiert",
            "AppExcel.ActiveWorkbook.Close",                            // 17
            "AppExcel.Application.Quit",                                // 18
            "Set AppExcel = Nothing",                                   // 19
            "MsgBox Excel-Datei jetzt öffnen ?",
            "Set AppExcel = CreateObject(\"Excel.Application\")", // 20
            "AppExcel.Visible = True",                            // 21
            "AppExcel.Workbooks.Open filename:=\"" + xls + "\"",  // 22
        };
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(host.messages.back().buttons, mb::YesNo);
    EXPECT_EQ(host.messages.back().title, "Quarnel");
    EXPECT_NE(target->AppExcel, nullptr) << "the shown application is kept";
}

TEST_F(ExcelTargetOrder, AnswerNoLeavesNoApplication) {
    host.answers = {mb::AnswerNo};
    ASSERT_EQ(run(), RunOutcome::Completed);
    EXPECT_EQ(log.calls.back(), "MsgBox Excel-Datei jetzt öffnen ?");
    EXPECT_EQ(target->AppExcel, nullptr);
}

// A failing call goes to the run's handler, which shows it without another
// call on the application. While the workbook is being made nothing is
// written yet: the run returns to the window (Refused); later the program ends.
struct FailingCall {
    const char* name;
    std::string call;
    RunOutcome outcome = RunOutcome::Fatal;
};

void PrintTo(const FailingCall& f, std::ostream* os) {
    *os << f.name;
}

class ExcelTargetFailure : public ExcelTargetOrder,
                           public ::testing::WithParamInterface<FailingCall> {};

TEST_P(ExcelTargetFailure, EndsTheRunWithoutAnotherCall) {
    log.failOn = GetParam().call;
    const RunOutcome outcome = GetParam().outcome;
    ASSERT_EQ(run(), outcome);
    auto failed = std::find_if(log.calls.begin(), log.calls.end(),
                               [&](const std::string& c) { return c.starts_with(log.failOn); });
    ASSERT_NE(failed, log.calls.end());
    // Dropping the reference is no call on the application.
    std::vector<std::string> after(failed + 1, log.calls.end());
    std::erase(after, "Set AppExcel = Nothing");
    // Named by the run: the workbook is the output file's.
    std::vector<std::string> expected{"MsgBox Fehler Nummer 1004 in Modul Export_Excel "
                                      "Anwendungs- oder objektdefinierter Fehler („" +
                                      xls + "“)"};
    if (outcome == RunOutcome::Refused) expected.push_back("Ende an"); // back to the window
    EXPECT_EQ(after, expected);
    EXPECT_EQ(host.messages.back().buttons, mb::Critical);
    EXPECT_EQ(host.messages.back().title, "Fehler in Quarnel");
    EXPECT_EQ(host.ended, outcome == RunOutcome::Fatal);
    EXPECT_EQ(host.nameBoxFocused, outcome == RunOutcome::Refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ExcelTargetFailure,
    ::testing::Values(FailingCall{"Create", "Set AppExcel = CreateObject", RunOutcome::Refused},
                      FailingCall{"AddWorkbook", "AppExcel.Workbooks.Add", RunOutcome::Refused},
                      FailingCall{"TextFormat", "AppExcel.Selection.NumberFormat"},
                      FailingCall{"RecordCell", "AppExcel.Workbooks(1).Worksheets(1).Cells(3, 6)"},
                      FailingCall{"AutoFit", "AppExcel.Selection.Columns.AutoFit"},
                      FailingCall{"FreezePanes", "AppExcel.ActiveWindow.FreezePanes"},
                      FailingCall{"SaveAs", "AppExcel.ActiveWorkbook.SaveAs"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarnel::test
