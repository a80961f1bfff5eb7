#pragma once

#include "export/ExportHost.h"
#include "export/ExportRun.h"
#include "window/MessageBox.h"
#include "window/Twips.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarnel::window {

class DirList;
class DriveList;
class FileList;

// The program's only window, "Export von GED-Dateien": the drive, directory
// and file lists, the output name, the field boxes, the format choice and the
// two buttons. Loading it (load) is the program's start; it is also the
// ExportHost every export runs against.
//
// Every message box of the program goes through messageBox. A test replaces
// the modal box by a script with setMessageBoxAnswerer, the desktop's "open
// this file" by setDocumentOpener and the clock of the progress texts by
// setClock.
class Form1 : public QWidget, public ExportHost {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up: centres the window, restores WorkPath from the setting
    // LastPath (the current directory on the first start or when it is gone,
    // with a message in the latter case) and points the lists at it. False
    // when an error ended the program; the window must not be shown then.
    bool load();

    // State owned by the window and read by the exports.
    std::string GEDFilePath;
    std::string ExportFilePath;
    std::string ExportExtension;
    std::string WorkPath;
    // The spreadsheet application, set and released by the spreadsheet export.
    std::shared_ptr<void> AppExcel;

    // The controls; the arrays count from 1.
    DriveList* GEDDrive() const { return drive_; }
    DirList* GEDDir() const { return dir_; }
    FileList* GEDFile() const { return file_; }
    QLabel* GEDLabel(int index) const { return labels_.at(index - 1); }
    QLineEdit* GEDText(int index) const { return texts_.at(index - 1); }
    QGroupBox* GEDFrame(int index) const { return frames_.at(index - 1); }
    QRadioButton* GEDOption(int index) const { return options_.at(index - 1); }
    QRadioButton* GEDOption2(int index) const { return options2_.at(index - 1); }
    QRadioButton* Option1() const { return option1_; }
    QPushButton* GEDButton(int index) const { return buttons_.at(index - 1); }
    QCheckBox* GEDCheck(int index) const { return checks_.at(index - 1); }

    // ExportHost.
    void setStatus(std::string_view text) override;
    // The run hands over a progress text at most about 30 times a second;
    // each is shown and painted at once.
    void setProgress(std::string_view text) override;
    std::chrono::steady_clock::time_point now() override { return clock_(); }
    void setExportEnabled(bool enabled) override;
    void setEndEnabled(bool enabled) override;
    // Focuses the name box with its text selected, ready to be typed over.
    void focusNameBox() override;
    bool isChecked(int box) override;
    // The boxes as their toggles left them: a run reads them for every
    // record, and during a run the window takes no clicks.
    FieldSelection checkedBoxes() override { return checkedBoxes_; }
    // The one way to a message box. An empty title shows "Quarnel".
    int messageBox(std::string_view text, int buttons, std::string_view title) override;
    void endProgram() override;
    // With the desktop's program for the file; where there is none, the
    // user is told so.
    void openDocument(const std::string& path) override;

    // Runs an exporter (Export_Text and its like) with the paths of the
    // window's state. While it runs the window takes no input: clicks and keys
    // meant for it are dropped, and it cannot be closed except by the export
    // ending the program; message boxes still answer. Afterwards the focus is
    // on the file list, for the next file, unless the run put it into the
    // name box.
    using Exporter = std::function<void(ExportHost&, const ExportPaths&)>;
    void runExporter(const Exporter& exporter);
    bool isExporting() const { return exporting_; }
    // True once the window was unloaded and the program asked to end.
    bool hasEnded() const { return ended_; }

    // Services a test replaces.
    using MessageBoxAnswerer = std::function<int(const MessageRequest&)>;
    void setMessageBoxAnswerer(MessageBoxAnswerer answerer) { answerer_ = std::move(answerer); }
    // True when a program took the file.
    using DocumentOpener = std::function<bool(const std::string&)>;
    void setDocumentOpener(DocumentOpener opener) { opener_ = std::move(opener); }
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The window becoming active reads the file list again: files saved
    // into the folder meanwhile appear.
    void changeEvent(QEvent* event) override;
    // A GED file dropped on the window is chosen as `quarnel FILE.ged`
    // chooses it; anything else is refused in the status line.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The name box's LostFocus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ExportSession;

    void createControls();
    void createButtons();
    void createCheckBoxes();
    void createFormatOptions();
    void createImportOptions();
    void place(QWidget* control, TwipsRect designed);
    void fitCaption(QWidget* control);
    int pixels(int twips) const;

    void centre();
    void pointListsAtWorkPath();
    void storeWorkPath();
    void restoreChoices();
    void storeChoices();
    bool failStartup(const RuntimeError& error);

    void showStatusText(std::string_view text);
    void paintStatus();

    // Reactions to the user.
    void connectHandlers();
    void driveChanged();
    void driveActivated();
    void directoryChanged();
    void fileChosen();
    void nameChanged();
    void formatChosen(int index);
    void exportClicked();
    void refreshFileList();
    void filesDropped(const QList<QUrl>& urls);

    QString directoryOnDrive(const QString& root) const;
    void deriveFromSelectedFile();
    QString outputName() const;
    std::string wrongNameMessage() const;
    void reportHandlerError(const RuntimeError& error);

    DriveList* drive_ = nullptr;
    DirList* dir_ = nullptr;
    FileList* file_ = nullptr;
    std::array<QLabel*, 1> labels_{};
    std::array<QLineEdit*, 1> texts_{};
    std::array<QGroupBox*, 3> frames_{};
    std::array<QRadioButton*, 5> options_{};
    std::array<QRadioButton*, 1> options2_{};
    QRadioButton* option1_ = nullptr;
    std::array<QPushButton*, 2> buttons_{};
    std::array<QCheckBox*, 12> checks_{};

    double dpi_ = 96;
    int statusHeight_ = 0;
    bool exporting_ = false;
    FieldSelection checkedBoxes_;
    // The boxes as the user chose them: a box the format disables keeps its
    // choice here, for the next format and the next start.
    FieldSelection chosenBoxes_;
    // The run focused the name box: the focus stays there when it ends.
    bool nameBoxFocusedByRun_ = false;
    bool ended_ = false;
    // The directory last opened on each drive: where choosing that drive
    // again leads, as a drive's current directory would.
    QHash<QString, QString> lastDirectoryOnDrive_;

    MessageBoxAnswerer answerer_;
    DocumentOpener opener_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

} // namespace quarnel::window
