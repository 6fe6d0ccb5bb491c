#pragma once

#include <QDialog>

namespace obre {

class SFTPTransferCoordinator;

// Asks the user to confirm the transfer waiting in the coordinator: where the files come
// from and go, how many and how large, and a red warning when the files land on PROD. Return
// confirms, Escape cancels; closing it any other way cancels too.
class SFTPTransferConfirmationSheet : public QDialog {
    Q_OBJECT
public:
    SFTPTransferConfirmationSheet(SFTPTransferCoordinator &coordinator, QWidget *parent = nullptr);

protected:
    void done(int result) override;

private:
    SFTPTransferCoordinator &m_coordinator;
};

} // namespace obre
