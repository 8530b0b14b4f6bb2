/*
 * Runs a modal file dialog for opening or saving and returns the chosen path, or an empty string
 * when the operator cancels. When saving, the default suffix follows the selected filter.
 */
#include "FileChooser.h"

#include <QDir>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace {

// A filter that does not mention *.hex counts as JSON.
QString SuffixOf(const QString &filter) {
    return filter.contains(u"*.hex"_s) ? u"hex"_s : u"json"_s;
}

} // namespace

QString ChooseFileWithDialog(QWidget *parent, const TFileRequest &request) {
    const bool save = request.Purpose == TFilePurpose::SaveProfile;
    const QString start = save && !request.SuggestedName.isEmpty()
                              ? QDir(request.Folder).filePath(request.SuggestedName)
                              : request.Folder;
    QFileDialog dialog(parent, request.Title, start, request.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        // Set once by hand, since filterSelected fires only when the operator picks a filter.
        dialog.setDefaultSuffix(SuffixOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString &filter) { dialog.setDefaultSuffix(SuffixOf(filter)); });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
