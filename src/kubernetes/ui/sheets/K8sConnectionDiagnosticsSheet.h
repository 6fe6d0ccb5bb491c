#pragma once

#include <QDialog>
#include <QUuid>

#include <functional>

namespace obre {

class K8sConnectionDiagnostics;

// The cluster's "Connection Updates" as a sheet over its workspace. The workspace shows it
// while the shared diagnostics ask for this cluster; closing it (or Retry) clears that ask,
// Retry then reconnects as the user's own attempt.
class K8sConnectionDiagnosticsSheet : public QDialog {
    Q_OBJECT
public:
    K8sConnectionDiagnosticsSheet(const QUuid &clusterId, K8sConnectionDiagnostics &diagnostics,
                                  std::function<void(const QUuid &clusterId)> reconnect, QWidget *parent = nullptr);

    // Whether the diagnostics currently ask for this cluster's sheet.
    static bool isRequestedFor(const K8sConnectionDiagnostics &diagnostics, const QUuid &clusterId);

    void closeSheet();
    void retry();

private:
    QUuid m_clusterId;
    K8sConnectionDiagnostics &m_diagnostics;
    std::function<void(const QUuid &)> m_reconnect;
};

} // namespace obre
