#pragma once

// The file dialogs of the profile buttons and the report behind one replaceable function, so that tests
// choose a path without a modal dialog.

#include <QString>

#include <functional>

class QWidget;

enum class TFilePurpose { OpenProfile, SaveProfile, OpenBackup, SaveReport };

struct TFileRequest {
    TFilePurpose Purpose = TFilePurpose::OpenProfile;
    QString Title;
    QString Folder;        // where the dialog starts
    QString SuggestedName; // Save: the file name offered
    QString Filter; // "Name (*.json *.hex);;..."; Save: a filter naming *.hex makes ".hex" the default;
                    // SaveReport: the chosen filter's first pattern gives the default (".pdf")
};

// The chosen file's path, or an empty string when the operator cancelled.
using TFileChooser = std::function<QString(QWidget *parent, const TFileRequest &request)>;

// The system's file dialog; Save asks before replacing a file and adds the chosen filter's extension to
// a name typed without one.
QString ChooseFileWithDialog(QWidget *parent, const TFileRequest &request);
