/*
 * Takes the user from a click to a written fleet report: the button opens a modal dialog, an
 * optional standard profile is chosen there, and writing asks for a file name before
 * WriteFleetReportFile does the work. FStandardFile ties the steps together: SetStandardFile
 * changes it and WriteTo reads it, empty meaning no standard. Writing from the dialog closes it
 * only on success; with no file chosen or a failed write it stays open and keeps the standard, so
 * the user can try again.
 */
#include "app/report/ReportButton.h"

#include "app/controls/MessageBoxes.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"
#include "app/report/ReportWriting.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView SectionReport = u"Report";
constexpr QStringView SectionManagers = u"ReportForManagers";

// Where the files a technician keeps live: the documents folder, or the home folder where there is none
// (a file dialog told a folder that does not exist opens wherever the program happens to run).
QString KeptFilesFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // isDir is false for a missing path and for a plain file alike, so both fall back to the home
    // folder.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

TReportDialog::TReportDialog(const QString &historyFile, const TsiLang &lang, QWidget *parent)
    : QDialog(parent), FHistoryFile(historyFile), FLang(lang), FViewer(&QDesktopServices::openUrl) {
    setObjectName(u"dlgReport"_s);
    setWindowTitle(Text(u"IDS_REPORT_TITLE"_s));
    auto *label = new QLabel(Text(u"IDS_REPORT_STANDARD_LABEL"_s), this);
    FStandardName = new QLabel(this);
    FStandardName->setObjectName(u"LabelReportStandard"_s);
    auto *choose = new QPushButton(Text(u"IDS_REPORT_CHOOSE"_s), this);
    choose->setObjectName(u"btnReportChooseStandard"_s);
    auto *none = new QPushButton(Text(u"IDS_REPORT_CLEAR"_s), this);
    none->setObjectName(u"btnReportNoStandard"_s);
    auto *write = new QPushButton(Text(u"IDS_REPORT_WRITE"_s), this);
    write->setObjectName(u"btnReportWrite"_s);
    // Enter writes the report, unless another button has the focus.
    write->setDefault(true);
    auto *cancel = new QPushButton(Text(u"IDS_REPORT_CANCEL"_s), this);
    cancel->setObjectName(u"btnReportCancel"_s);

    auto *standardRow = new QHBoxLayout;
    standardRow->addWidget(FStandardName, 1);
    standardRow->addWidget(choose);
    standardRow->addWidget(none);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(write);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(standardRow);
    layout->addLayout(buttons);
    // Needs FStandardName, made above. Starting through the same call as the button that clears
    // the standard keeps the label, the tooltip and FStandardFile in step.
    SetStandardFile({});
    ApplyAccessibleNames(*this, FLang, SECTION_HISTORY_ACCESSIBLE_NAMES);

    connect(choose, &QPushButton::clicked, this, [this] { RunGuarded([this] { ChooseStandard(); }); });
    connect(none, &QPushButton::clicked, this, [this] { SetStandardFile({}); });
    connect(write, &QPushButton::clicked, this, [this] { RunGuarded([this] { ChooseFileAndWrite(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TReportDialog::Text(const QString &key) const {
    // The key itself when a section lacks it.
    const QString text = FLang.AddedText(SectionReport, key);
    // A key found in both sections takes its text from SectionReport.
    return text == key ? FLang.AddedText(SectionManagers, key) : text;
}

void TReportDialog::SetStandardFile(const QString &path) {
    FStandardFile = path;
    // Not the button's word: the label says what the report will do.
    FStandardName->setText(path.isEmpty() ? Text(u"IDS_REPORT_NO_STANDARD_CHOSEN"_s)
                                          : QFileInfo(path).fileName());
    FStandardName->setToolTip(QDir::toNativeSeparators(path));
}

void TReportDialog::ChooseStandard() {
    TFileRequest request;
    request.Purpose = TFilePurpose::OpenProfile;
    request.Title = Text(u"IDS_REPORT_STANDARD_LABEL"_s);
    request.Folder = FStandardFile.isEmpty() ? KeptFilesFolder() : QFileInfo(FStandardFile).path();
    request.Filter = Text(u"IDS_REPORT_PROFILE_FILTER"_s);
    // An empty path means nothing was chosen, and the standard picked earlier stays.
    const QString path = FChooser(this, request);
    if (!path.isEmpty())
        SetStandardFile(path);
}

void TReportDialog::ChooseFileAndWrite() {
    TFileRequest request;
    request.Purpose = TFilePurpose::SaveReport;
    request.Title = Text(u"IDS_REPORT_TITLE"_s);
    request.Folder = KeptFilesFolder();
    // Both values go into one arg call, so a "%2" inside the translated name would stay as it is
    // instead of being replaced by the date.
    request.SuggestedName =
        u"%1-%2.html"_s.arg(Text(u"IDS_REPORT_FILE_NAME"_s), QDate::currentDate().toString(Qt::ISODate));
    request.Filter = Text(u"IDS_REPORT_FILE_FILTER"_s);
    const QString path = FChooser(this, request);
    if (!path.isEmpty() && WriteTo(path))
        accept();
}

bool TReportDialog::WriteTo(const QString &path) {
    bool standardUnreadable = false;
    // The standard goes in as a path and is read anew at each write, so a file changed or removed
    // since it was chosen counts as it is now.
    const QString error = WriteFleetReportFile(FHistoryFile, FStandardFile, path, FLang.ActiveLanguage(),
                                               QDateTime::currentDateTimeUtc(), standardUnreadable);
    if (!error.isEmpty()) {
        ShowMessage(
            Text(standardUnreadable ? u"IDS_REPORT_BAD_STANDARD"_s : u"IDS_REPORT_FAILED"_s).arg(error));
        return false;
    }
    // The path is made absolute first, since a file URL made from a relative one would not say
    // which folder it is in. The viewer's answer is not used: true means the report was written.
    FViewer(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return true;
}

TReportButton::TReportButton(const QString &historyFile, const TsiLang &lang, QWidget *parent)
    : QPushButton(lang.AddedText(SectionReport, u"IDS_REPORT_BUTTON"_s), parent) {
    setObjectName(u"btnHistoryReport"_s);
    // historyFile is copied into the handler, but lang is held by reference, so it must outlive
    // the button. Each click makes a new dialog, so a standard chosen in an earlier one is not
    // remembered.
    connect(this, &QPushButton::clicked, this, [this, historyFile, &lang] {
        TReportDialog dialog(historyFile, lang, window());
        dialog.exec();
    });
}
