#include "app/controls/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString SuffixOf(TFilePurpose purpose, const QString &filter) {
    if (purpose == TFilePurpose::SaveReport) {
        const qsizetype star = filter.indexOf(u"*."_s);
        return star < 0 ? QString() : filter.sliced(star + 2).section(QRegularExpression(u"[ )]"_s), 0, 0);
    }
    return filter.contains(u"*.hex"_s) ? u"hex"_s : u"json"_s;
}

} // namespace

QString ChooseFileWithDialog(QWidget *parent, const TFileRequest &request) {
    const bool save =
        request.Purpose == TFilePurpose::SaveProfile || request.Purpose == TFilePurpose::SaveReport;
    const QString start = save && !request.SuggestedName.isEmpty()
                              ? QDir(request.Folder).filePath(request.SuggestedName)
                              : request.Folder;
    QFileDialog dialog(parent, request.Title, start, request.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        const TFilePurpose purpose = request.Purpose;
        dialog.setDefaultSuffix(SuffixOf(purpose, dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, purpose](const QString &filter) {
                             dialog.setDefaultSuffix(SuffixOf(purpose, filter));
                         });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
