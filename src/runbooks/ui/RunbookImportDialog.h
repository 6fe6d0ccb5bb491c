#pragma once

#include <QFileDialog>

namespace obre {

// Picks script files, folders or both for "Import Scripts as a Runbook". Qt's own dialog enters a
// selected folder on Import; here Import takes it, and a double click still opens it.
class RunbookImportDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit RunbookImportDialog(QWidget *parent = nullptr);

    void accept() override;
};

} // namespace obre
