#include "window/Form1.h"

#include "export/AccessExport.h"
#include "export/BoxesNotWritten.h"
#include "export/CsvExport.h"
#include "export/ExcelExport.h"
#include "export/TextExport.h"
#include "export/XlsxExport.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"
#include "settings/RegistrySettings.h"
#include "settings/StoredChoices.h"
#include "window/DesktopOpener.h"
#include "window/DirList.h"
#include "window/DriveList.h"
#include "window/FileList.h"
#include "window/OptionGroup.h"
#include "window/StartFile.h"
#include "window/WindowIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <climits>

namespace quarnel::window {

namespace {

using namespace std::string_view_literals;

constexpr auto MissingPathMessage =
    "Eingestellter Pfad existiert nicht mehr. Es wird der aktuelle Pfad verwendet."sv;
constexpr auto StartupMessageTitle = "Fehlermeldung von Quarnel"sv;
constexpr auto WrongNameMessage = "Falscher Dateiname !"sv;
constexpr auto NoSpreadsheetProgramMessage =
    "Kein Programm zum Öffnen von Excel-Dateien gefunden."sv;
constexpr auto DropRefusedText = "Nur eine GED-Datei (.ged) lässt sich hier ablegen"sv;

// The designed window: its inside area and the place of every control, in
// twips; places inside a frame count from the frame's corner.
constexpr int DesignedWidth = 7350;
constexpr int DesignedHeight = 6315;
constexpr TwipsRect DrivePlace{504, 180, 2244, 288};
constexpr TwipsRect DirPlace{2772, 180, 2136, 1320};
constexpr TwipsRect FilePlace{4932, 180, 1815, 1035};
constexpr TwipsRect StatusPlace{576, 2232, 1128, 192};
constexpr TwipsRect NamePlace{576, 2448, 6132, 300};
// The format group holds two more options than it was designed for, one
// row each: it grows by their rows, and the import group below moves down by
// as much. The window keeps its size.
constexpr int OptionRow = 216;
constexpr int AddedFormats = 2;
constexpr std::array<TwipsRect, 3> FramePlaces{{
    {576, 3096, 4080, 2244},
    {4680, 3096, 2025, 1170 + AddedFormats * OptionRow},
    {4680, 4284 + AddedFormats * OptionRow, 2028, 1056},
}};
constexpr std::array<TwipsRect, 5> OptionPlaces{{
    {144, 396, 1236, 192},
    {144, 612, 1560, 192},
    {144, 828, 1665, 195},
    {144, 828 + OptionRow, 1665, 192},
    {144, 828 + 2 * OptionRow, 1665, 192},
}};
// The right margin of an option in its frame, as the designed ones have.
constexpr int FrameMargin = 216;
constexpr TwipsRect Option2Place{144, 360, 1452, 192};
constexpr TwipsRect Option1Place{144, 576, 840, 192};
constexpr std::array<TwipsRect, 2> ButtonPlaces{{
    {576, 5652, 1596, 372},
    {2412, 5652, 1596, 372},
}};

struct CheckDesign {
    const char* caption;
    bool right;   // column
    int row;      // 1 to 6
    bool checked; // on load
    bool enabled; // on load
};

// GEDCheck(1) to GEDCheck(12); 11 and 12 are the parents' columns and the
// families' table.
constexpr std::array<CheckDesign, 12> CheckDesigns{{
    {"GED-Index", false, 1, true, false},
    {"Name + Vorname", false, 2, true, false},
    {"Geburtsdatum und -ort", false, 3, true, true},
    {"Taufdatum und -ort", false, 4, true, true},
    {"Todesdatum und -Ort", false, 5, true, true},
    {"Beruf", false, 6, false, true},
    {"Geschlecht", true, 1, false, true},
    {"Familien-Index", true, 2, true, true},
    {"Anmerkungen", true, 3, false, false},
    {"Quellen", true, 4, false, false},
    {"Eltern", true, 5, false, true},
    {"Familien", true, 6, false, true},
}};

constexpr std::array<int, 12> CheckTabOrder{1, 5, 4, 6, 3, 2, 12, 11, 10, 9, 8, 7};

// Boxes 1 and 2 are always exported; the user chooses from box 3 on.
constexpr int FirstChosenBox = 3;

// The extension of GEDOption(1), (2), …
constexpr std::array<const char*, 5> FormatExtensions{"xls", "txt", "mdb", "xlsx", "csv"};

TwipsRect checkPlace(int index) {
    const CheckDesign& design = CheckDesigns.at(index - 1);
    constexpr std::array<int, 6> rows{396, 612, 828, 1044, 1260, 1476};
    if (index == 3) return {108, rows[2], 1875, 195};
    int top = rows.at(design.row - 1);
    return design.right ? TwipsRect{2196, top, 1596, 192} : TwipsRect{108, top, 1812, 192};
}

QString arrayName(const char* name, int index) {
    return QString("%1(%2)").arg(name).arg(index);
}

QString fromText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string textOf(const settings::RegValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return std::to_string(*number);
    return {};
}

// directory & separator & name, without doubling the separator at the root.
std::string joinPath(const QString& directory, const QString& name) {
    return (directory.endsWith('/') ? directory + name : directory + '/' + name).toStdString();
}

std::string currentDirectory() {
    return QDir::currentPath().toStdString();
}

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// One export run: the window drops its input until the run ends. Events that
// arrived meanwhile are delivered (and dropped) before the window opens up,
// so a click made during a long export does not act after it.
class Form1::ExportSession : public QObject {
public:
    explicit ExportSession(Form1& form) : form_(form) {
        form_.exporting_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ExportSession() override {
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(this);
        form_.exporting_ = false;
    }
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isInput(event->type())) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->window() == &form_;
    }

private:
    Form1& form_;
};

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("Form1");
    setWindowTitle("Export von GED-Dateien");
    setWindowIcon(quarnelIcon());
    // The window's font, inherited by every control; its metrics are those the
    // designed sizes were made for.
    setFont(QFont("Liberation Sans", 8));
    dpi_ = logicalDpiX();
    // A fixed size: no window manager offers to maximise or resize it, since
    // the controls keep their designed places.
    setFixedSize(pixels(DesignedWidth), pixels(DesignedHeight));
    createControls();
    connectHandlers();
    setAcceptDrops(true);
    drive_->setFocus();
}

Form1::~Form1() = default;

int Form1::pixels(int twips) const {
    return twipsToPixels(twips, dpi_);
}

void Form1::place(QWidget* control, TwipsRect designed) {
    control->setGeometry(pixels(designed.left), pixels(designed.top), pixels(designed.width),
                         pixels(designed.height));
}

// A caption that does not fit its designed width widens its control, so that
// no text is cut.
void Form1::fitCaption(QWidget* control) {
    auto* frame = qobject_cast<QGroupBox*>(control);
    int needed = frame ? frame->minimumSizeHint().width() : control->sizeHint().width();
    if (needed > control->width()) control->resize(needed, control->height());
}

// The controls are made in their tab order: Qt keeps a new widget at the end
// of the window's focus chain, and only so do the label and the frames, which
// never take the focus, hold their designed place in it.
void Form1::createControls() {
    drive_ = new DriveList(this);
    drive_->setObjectName("GEDDrive");
    place(drive_, DrivePlace);

    dir_ = new DirList(this);
    dir_->setObjectName("GEDDir");
    place(dir_, DirPlace);

    file_ = new FileList(this);
    file_->setObjectName("GEDFile");
    file_->setPattern("*.ged");
    place(file_, FilePlace);

    texts_[0] = new QLineEdit(this);
    texts_[0]->setObjectName("GEDText(1)");
    texts_[0]->setMaxLength(INT_MAX);
    place(texts_[0], NamePlace);

    createButtons();

    labels_[0] = new QLabel(this);
    labels_[0]->setObjectName("GEDLabel(1)");
    place(labels_[0], StatusPlace);
    statusHeight_ = labels_[0]->height();
    showStatusText("Ausgabedatei : ");

    const std::array<const char*, 3> frameCaptions{
        "zu exportierende Felder : ", "Exportformat : ", "Importformat"};
    for (int i = 1; i <= 3; ++i) {
        auto* frame = new QGroupBox(frameCaptions[i - 1], this);
        frame->setObjectName(arrayName("GEDFrame", i));
        place(frame, FramePlaces[i - 1]);
        fitCaption(frame);
        frames_[i - 1] = frame;
        if (i == 1) createCheckBoxes();
        if (i == 2) createFormatOptions();
        if (i == 3) createImportOptions();
    }
}

void Form1::createButtons() {
    const std::array<const char*, 2> captions{"Exportieren", "Ende"};
    for (int i = 1; i <= 2; ++i) {
        auto* button = new QPushButton(captions[i - 1], this);
        button->setObjectName(arrayName("GEDButton", i));
        // Neither button reacts to Enter or Esc by itself; Enter presses the
        // button that has the focus, as Space does (eventFilter).
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
        place(button, ButtonPlaces[i - 1]);
        fitCaption(button);
        buttons_[i - 1] = button;
    }
    buttons_[0]->setEnabled(false);
}

void Form1::createCheckBoxes() {
    for (int i : CheckTabOrder) {
        const CheckDesign& design = CheckDesigns[i - 1];
        auto* check = new QCheckBox(design.caption, frames_[0]);
        check->setObjectName(arrayName("GEDCheck", i));
        check->setChecked(design.checked);
        check->setEnabled(design.enabled);
        place(check, checkPlace(i));
        fitCaption(check);
        checks_[i - 1] = check;
        if (i <= FieldSelection::BoxCount) {
            checkedBoxes_.set(i, design.checked);
            chosenBoxes_.set(i, design.checked);
            // A box the format disables is cleared, but keeps the user's choice.
            connect(check, &QCheckBox::toggled, this, [this, i, check](bool checked) {
                checkedBoxes_.set(i, checked);
                if (check->isEnabled()) chosenBoxes_.set(i, checked);
            });
        }
    }
}

void Form1::createFormatOptions() {
    const std::array<const char*, 5> formats{"Excel-Datei", "Text-Datei", "Access-Datenbank",
                                             "Excel-Arbeitsmappe (xlsx)", "CSV-Datei"};
    int widest = 0;
    for (int i : {5, 4, 3, 2, 1}) {
        auto* option = new QRadioButton(formats[i - 1], frames_[1]);
        option->setObjectName(arrayName("GEDOption", i));
        place(option, OptionPlaces[i - 1]);
        fitCaption(option);
        widest = std::max(widest, option->geometry().right() + 1);
        options_[i - 1] = option;
    }
    // A caption wider than the frame widens it, by no more than it needs.
    QGroupBox* frame = frames_[1];
    frame->resize(std::max(frame->width(), widest + pixels(FrameMargin)), frame->height());
    options_[0]->setChecked(true);
    new OptionGroup({options_.begin(), options_.end()}, this);
}

// "GED-Format" and a second choice without caption: shown, never read.
void Form1::createImportOptions() {
    options2_[0] = new QRadioButton("GED-Format", frames_[2]);
    options2_[0]->setObjectName("GEDOption2(1)");
    place(options2_[0], Option2Place);
    fitCaption(options2_[0]);
    options2_[0]->setChecked(true);

    option1_ = new QRadioButton(frames_[2]);
    option1_->setObjectName("Option1");
    place(option1_, Option1Place);
    option1_->setEnabled(false);
    new OptionGroup({options2_[0], option1_}, this);
}

// ---- Start-up

bool Form1::load() {
    using namespace settings;
    try {
        ExportExtension = "xls";
        GEDButton(1)->setEnabled(false);
        centre();
        Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
        WorkPath = textOf(Registry_GetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue));
        // The stored text ends with its terminator.
        if (!WorkPath.empty())
            WorkPath = std::string(text::Left(WorkPath, std::int64_t(text::Len(WorkPath)) - 1));
        if (text::Len(WorkPath) < 3) {
            WorkPath = currentDirectory();
            Registry_CreateKey(HKEY_LOCAL_MACHINE, QuarnelKey);
            storeWorkPath();
        }
        pointListsAtWorkPath();
    } catch (const RuntimeError& error) {
        if (error.number() != err::PathNotFound) return failStartup(error);
        messageBox(std::string(MissingPathMessage) + pathNote(WorkPath), mb::Exclamation,
                   StartupMessageTitle);
        WorkPath = currentDirectory();
        storeWorkPath();
        try {
            pointListsAtWorkPath();
        } catch (const RuntimeError& again) {
            return failStartup(again);
        }
    }
    restoreChoices();
    drive_->setFocus();
    return true;
}

// The format and the boxes of the last export; what is not stored (a
// settings file from before, a box added since) keeps its design.
void Form1::restoreChoices() {
    using namespace settings;
    for (int box = FirstChosenBox; box <= FieldSelection::BoxCount; ++box)
        if (std::optional<std::uint32_t> checked = storedNumber(fieldValueName(box)))
            chosenBoxes_.set(box, *checked != 0);
    int format = 1;
    if (std::optional<std::string> stored = storedText(ExportFormatValue))
        for (std::size_t i = 0; i < FormatExtensions.size(); ++i)
            if (*stored == FormatExtensions[i]) format = static_cast<int>(i) + 1;
    options_[format - 1]->setChecked(true);
    formatChosen(format);
}

// Stored as the export starts, so that the next start offers them again.
void Form1::storeChoices() {
    using namespace settings;
    storeSetting(ExportFormatValue, ExportExtension, REG_SZ);
    for (int box = FirstChosenBox; box <= FieldSelection::BoxCount; ++box)
        storeSetting(fieldValueName(box), std::uint32_t{chosenBoxes_.has(box)}, REG_DWORD);
}

void Form1::centre() {
    QScreen* screen = this->screen();
    if (!screen) return;
    QRect area = screen->geometry();
    QSize outer = frameGeometry().size();
    int left = centredOrigin(pixelsToTwips(area.width(), dpi_), pixelsToTwips(outer.width(), dpi_));
    int top =
        centredOrigin(pixelsToTwips(area.height(), dpi_), pixelsToTwips(outer.height(), dpi_));
    move(area.x() + pixels(left), area.y() + pixels(top));
}

// The drive of WorkPath is the mount point that holds it.
void Form1::pointListsAtWorkPath() {
    QString path = QString::fromStdString(WorkPath);
    dir_->setPath(path);
    drive_->setDrive(dir_->path());
    file_->setPath(dir_->path());
    dir_->refresh();
    drive_->refresh();
    file_->refresh();
}

void Form1::storeWorkPath() {
    using namespace settings;
    Registry_SetValue(HKEY_LOCAL_MACHINE, QuarnelKey, LastPathValue, WorkPath, REG_SZ);
}

bool Form1::failStartup(const RuntimeError& error) {
    messageBox("Fehler Nummer " + std::to_string(error.number()) + " " + error.description(),
               mb::Critical, ErrorTitle);
    endProgram();
    return false;
}

// ---- Status line

void Form1::showStatusText(std::string_view text) {
    QLabel* label = labels_[0];
    label->setText(fromText(text));
    // The label sizes itself to its text on one line.
    label->resize(label->sizeHint().width(), statusHeight_);
}

void Form1::paintStatus() {
    labels_[0]->repaint();
    // Lets the window repaint what was uncovered; its input is dropped.
    if (exporting_) QCoreApplication::processEvents();
}

void Form1::setStatus(std::string_view text) {
    showStatusText(text);
    paintStatus();
}

void Form1::setProgress(std::string_view text) {
    showStatusText(text);
    paintStatus();
}

// ---- ExportHost

void Form1::setExportEnabled(bool enabled) {
    buttons_[0]->setEnabled(enabled);
}

void Form1::setEndEnabled(bool enabled) {
    buttons_[1]->setEnabled(enabled);
}

void Form1::focusNameBox() {
    texts_[0]->setFocus();
    texts_[0]->selectAll();
    if (exporting_) nameBoxFocusedByRun_ = true;
}

bool Form1::isChecked(int box) {
    return box >= 1 && box <= FieldSelection::BoxCount && checks_[box - 1]->isChecked();
}

int Form1::messageBox(std::string_view text, int buttons, std::string_view title) {
    MessageRequest request{std::string(text), buttons,
                           std::string(title.empty() ? AppTitle : title)};
    if (answerer_) return answerer_(request);
    return showMessageBox(this, request);
}

// The exports close their own files before they end the program; the
// window holds none.
void Form1::endProgram() {
    ended_ = true;
    close();
    QCoreApplication::exit(0);
}

void Form1::openDocument(const std::string& path) {
    const bool opened = opener_ ? opener_(path) : openWithDesktop(QString::fromStdString(path));
    if (!opened)
        messageBox(std::string(NoSpreadsheetProgramMessage) + pathNote(path), mb::Exclamation,
                   AppTitle);
}

void Form1::runExporter(const Exporter& exporter) {
    ExportPaths paths{GEDFilePath, ExportFilePath};
    nameBoxFocusedByRun_ = false;
    {
        ExportSession session(*this);
        exporter(*this, paths);
    }
    if (ended_) return;
    refreshFileList();
    if (!nameBoxFocusedByRun_) file_->setFocus(Qt::OtherFocusReason);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (exporting_ && !ended_) {
        event->ignore();
        return;
    }
    ended_ = true;
    QWidget::closeEvent(event);
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !exporting_ && !ended_)
        refreshFileList();
}

// The selected file stays selected while it is there; once it is gone,
// "Exportieren" waits for another.
void Form1::refreshFileList() {
    const bool selected = !file_->fileName().isEmpty();
    file_->refresh();
    if (selected && file_->fileName().isEmpty()) buttons_[0]->setEnabled(false);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    filesDropped(event->mimeData()->urls());
}

void Form1::filesDropped(const QList<QUrl>& urls) {
    if (urls.size() == 1 && urls[0].isLocalFile() && chooseStartFile(*this, urls[0].toLocalFile()))
        return;
    if (urls.size() != 1) {
        setStatus(std::string(DropRefusedText) + ", nicht " + std::to_string(urls.size()) +
                  " auf einmal");
        return;
    }
    const QUrl& url = urls[0];
    const QString name = url.isLocalFile() ? url.toLocalFile() : url.toString();
    setStatus(std::string(DropRefusedText) + pathNote(name.toStdString()));
}

// ---- Reactions to the user

void Form1::connectHandlers() {
    connect(drive_, &DriveList::changed, this, &Form1::driveChanged);
    connect(drive_, &QComboBox::activated, this, &Form1::driveActivated);
    connect(dir_, &DirList::changed, this, &Form1::directoryChanged);
    // A click, the keyboard's selection and a double-click or Enter all choose the file.
    connect(file_, &FileList::fileClicked, this, &Form1::fileChosen);
    connect(file_, &FileList::fileSelectedByKey, this, &Form1::fileChosen);
    connect(file_, &FileList::fileActivated, this, &Form1::fileChosen);
    connect(texts_[0], &QLineEdit::textChanged, this, &Form1::nameChanged);
    texts_[0]->installEventFilter(this);
    for (int i = 1; i <= static_cast<int>(options_.size()); ++i)
        connect(options_[i - 1], &QRadioButton::clicked, this, [this, i] { formatChosen(i); });
    connect(buttons_[0], &QPushButton::clicked, this, &Form1::exportClicked);
    connect(buttons_[1], &QPushButton::clicked, this, &Form1::endProgram);
}

// Another drive: the directory list goes to the directory last opened on it.
void Form1::driveChanged() {
    try {
        drive_->refresh();
        dir_->setPath(directoryOnDrive(drive_->drive()));
        file_->setPath(dir_->path());
        file_->refresh();
    } catch (const RuntimeError& error) {
        reportHandlerError(error);
    }
}

void Form1::driveActivated() {
    drive_->refresh();
    dir_->refresh();
}

// The drive list follows the directory's drive; WorkPath and the file list
// follow the directory.
void Form1::directoryChanged() {
    const QString path = dir_->path();
    lastDirectoryOnDrive_[driveOf(path, drive_->roots())] = path;
    drive_->setDrive(path);
    WorkPath = path.toStdString();
    try {
        file_->setPath(path);
    } catch (const RuntimeError& error) {
        reportHandlerError(error);
    }
    drive_->refresh();
    dir_->refresh();
    file_->refresh();
}

void Form1::fileChosen() {
    if (file_->fileName().isEmpty()) return;
    try {
        deriveFromSelectedFile();
        drive_->setDrive(QString::fromStdString(GEDFilePath));
        WorkPath = dir_->path().toStdString();
        file_->setPath(dir_->path());
        texts_[0]->setText(outputName());
        buttons_[0]->setEnabled(true);
        setStatus("Ausgabedatei :");
        storeWorkPath();
    } catch (const RuntimeError& error) {
        reportHandlerError(error);
    }
}

// Change and LostFocus of the name box.
void Form1::nameChanged() {
    ExportFilePath = joinPath(dir_->path(), texts_[0]->text());
}

void Form1::formatChosen(int index) {
    ExportExtension = FormatExtensions.at(index - 1);
    // A box the format has no column for is disabled and cleared while it is
    // chosen; the others show the user's choice again. Disabled first, so
    // that clearing it is not taken for the user's.
    const FieldSelection notWritten = boxesNotWritten(ExportExtension);
    for (int box = FirstChosenBox; box <= FieldSelection::BoxCount; ++box) {
        QCheckBox* check = checks_[box - 1];
        check->setEnabled(!notWritten.has(box));
        check->setChecked(!notWritten.has(box) && chosenBoxes_.has(box));
    }
    if (text::Trim(texts_[0]->text().toStdString()).empty()) return;
    // Without a selected file there is nothing to derive the names from:
    // the paths and a typed name stay as they are.
    if (file_->fileName().isEmpty()) return;
    try {
        deriveFromSelectedFile();
        texts_[0]->setText(outputName());
    } catch (const RuntimeError& error) {
        reportHandlerError(error);
    }
}

// "Exportieren": the selected format decides the exporter; the output name
// must end in its extension, all of its characters ("xlsx" four, not the
// last three of the name).
void Form1::exportClicked() {
    const std::array<Exporter, 5> exporters{Export_Excel, Export_Text, Export_Access, Export_Xlsx,
                                            Export_Csv};
    Exporter exporter;
    for (int i = 1; i <= static_cast<int>(options_.size()); ++i)
        if (GEDOption(i)->isChecked()) exporter = exporters[i - 1];
    if (!exporter) return;
    const std::int64_t length = std::int64_t(text::Len(ExportExtension));
    if (text::Upper(text::Right(ExportFilePath, length)) != text::Upper(ExportExtension)) {
        messageBox(wrongNameMessage(), mb::OK, AppTitle);
        return;
    }
    storeChoices();
    runExporter(exporter);
}

// "Falscher Dateiname !", with the extension the chosen format needs and the
// name that lacks it.
std::string Form1::wrongNameMessage() const {
    std::string format;
    for (QRadioButton* option : options_)
        if (option->isChecked()) format = option->text().toStdString();
    return std::string(WrongNameMessage) + " Die Endung für " + format + " ist ." +
           ExportExtension + pathNote(ExportFilePath);
}

// Choosing a drive again leads to the directory opened there last; the
// directory list stays where it is when it is on that drive already.
QString Form1::directoryOnDrive(const QString& root) const {
    const QString current = dir_->path();
    if (driveOf(current, drive_->roots()) == root) return current;
    const QString last = lastDirectoryOnDrive_.value(root);
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : root;
}

// GEDFilePath and ExportFilePath from the selected file and the format.
void Form1::deriveFromSelectedFile() {
    GEDFilePath = joinPath(dir_->path(), file_->fileName());
    ExportFilePath = joinPath(dir_->path(), outputName());
}

// The file name without its last three characters ("familie.ged" gives
// "familie."), followed by the format's extension.
QString Form1::outputName() const {
    const std::string name = file_->fileName().toStdString();
    const std::string_view base = text::Left(name, std::int64_t(text::Len(name)) - 3);
    return fromText(base) + fromText(ExportExtension);
}

// A list that cannot be pointed where the user asked stays where it was.
void Form1::reportHandlerError(const RuntimeError& error) {
    messageBox("Fehler Nummer " + std::to_string(error.number()) + " " + error.description(),
               mb::Critical, ErrorTitle);
    QSignalBlocker blocker(drive_);
    drive_->setDrive(dir_->path());
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == texts_[0] && event->type() == QEvent::FocusOut) nameChanged();
    // Files dropped on the name box are dropped on the window; text stays the box's.
    if (watched == texts_[0] &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) filesDropped(drop->mimeData()->urls());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (QPushButton* button : buttons_) {
            if (watched != button || (key != Qt::Key_Return && key != Qt::Key_Enter)) continue;
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarnel::window
