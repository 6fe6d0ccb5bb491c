/*
 * A file dialog that accepts script files and folders together, by giving accept() its own path
 * for selections that contain a folder.
 */
#include "runbooks/ui/RunbookImportDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace obre {

RunbookImportDialog::RunbookImportDialog(QWidget *parent) : QFileDialog(parent, QStringLiteral("Import Scripts as a Runbook"))
{
    setObjectName(QStringLiteral("importScriptsDialog"));
    // The desktop's own dialog offers files or folders, never both.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
    auto *hint = new QLabel(
        QStringLiteral("Pick one or more script files or a folder. Each script becomes a step of a new runbook."), this);
    hint->setObjectName(QStringLiteral("importHint"));
    hint->setWordWrap(true);
    // The hint spans a new row below the dialog's own widgets; if the layout is not a grid, it is
    // not placed in it.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(hint, grid->rowCount(), 0, 1, grid->columnCount());
}

void RunbookImportDialog::accept()
{
    const QStringList picked = selectedFiles();
    const bool hasFolder = std::ranges::any_of(picked, [](const QString &path) { return QFileInfo(path).isDir(); });
    // Goes past QFileDialog::accept(), which would enter the folder. A selection with a missing
    // path still takes the normal way.
    if (hasFolder && std::ranges::all_of(picked, [](const QString &path) { return QFileInfo::exists(path); })) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

} // namespace obre

#include "moc_RunbookImportDialog.cpp"
