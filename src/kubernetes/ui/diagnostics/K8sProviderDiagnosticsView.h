#pragma once

#include "kubernetes/connection/K8sProviderDiagnosticReport.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QPushButton;

namespace obre {

// A managed cluster's prerequisites as a card: the tools it needs, found or missing with the
// command that installs them, the Google Cloud sign-in, and Retry.
class K8sProviderDiagnosticsView : public QWidget {
    Q_OBJECT
public:
    // `recheck` runs the checks again and reconnects when nothing blocks; Retry awaits it.
    using Recheck = std::function<void(std::function<void()> done)>;

    K8sProviderDiagnosticsView(K8sProviderDiagnosticReport report, QUuid clusterId, Recheck recheck,
                               QWidget *parent = nullptr);

private:
    QWidget *card();

    K8sProviderDiagnosticReport m_report;
    QUuid m_clusterId;
    Recheck m_recheck;
    QPushButton *m_retry = nullptr;
};

} // namespace obre
