#pragma once

// The history dialog's "Report…" button: a small dialog of its own chooses the standard profile (or none)
// and the file; the fleet report is written and opened with the system's viewer.

#include "app/controls/FileChooser.h"

#include <QDialog>
#include <QPushButton>
#include <QUrl>

#include <functional>

class QLabel;
class TsiLang;

class TReportDialog : public QDialog {
    Q_OBJECT

public:
    TReportDialog(const QString &historyFile, const TsiLang &lang, QWidget *parent = nullptr);

    // Replaceable for tests: the file dialogs, and what opens the written report.
    void SetFileChooser(TFileChooser chooser) { FChooser = std::move(chooser); }
    void SetViewer(std::function<bool(const QUrl &)> viewer) { FViewer = std::move(viewer); }

    void SetStandardFile(const QString &path);
    const QString &StandardFile() const { return FStandardFile; }
    // Writes the report to path and opens it; false when it could not be written (a message says why).
    bool WriteTo(const QString &path);

private:
    QString Text(const QString &key) const;
    void ChooseStandard();
    void ChooseFileAndWrite();

    QString FHistoryFile;
    const TsiLang &FLang;
    QString FStandardFile;
    QLabel *FStandardName = nullptr;
    TFileChooser FChooser = ChooseFileWithDialog;
    std::function<bool(const QUrl &)> FViewer;
};

class TReportButton : public QPushButton {
    Q_OBJECT

public:
    TReportButton(const QString &historyFile, const TsiLang &lang, QWidget *parent);
};
