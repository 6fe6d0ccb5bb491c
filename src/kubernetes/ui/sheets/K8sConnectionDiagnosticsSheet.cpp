#include "kubernetes/ui/sheets/K8sConnectionDiagnosticsSheet.h"

#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/ui/diagnostics/K8sConnectionDiagnosticsView.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVBoxLayout>

namespace obre {

K8sConnectionDiagnosticsSheet::K8sConnectionDiagnosticsSheet(const QUuid &clusterId,
                                                             K8sConnectionDiagnostics &diagnostics,
                                                             std::function<void(const QUuid &)> reconnect,
                                                             QWidget *parent)
    : QDialog(parent)
    , m_clusterId(clusterId)
    , m_diagnostics(diagnostics)
    , m_reconnect(std::move(reconnect))
{
    setObjectName(QStringLiteral("K8sConnectionDiagnosticsSheet"));
    setWindowTitle(QStringLiteral("Connection Updates"));
    setStyleSheet(QStringLiteral("#K8sConnectionDiagnosticsSheet { background: #191A1B; }"));
    setMinimumSize(560, 480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new K8sConnectionDiagnosticsView(
        clusterId, m_diagnostics, [this] { closeSheet(); }, [this] { retry(); }, this));
    // Closed by the window (Escape, the title bar): the same as Close.
    connect(this, &QDialog::rejected, this, [this] {
        if (isRequestedFor(m_diagnostics, m_clusterId))
            m_diagnostics.clearAutoPresent();
    });
}

bool K8sConnectionDiagnosticsSheet::isRequestedFor(const K8sConnectionDiagnostics &diagnostics, const QUuid &clusterId)
{
    return diagnostics.autoPresentClusterId() == clusterId;
}

void K8sConnectionDiagnosticsSheet::closeSheet()
{
    m_diagnostics.clearAutoPresent();
    reject();
}

void K8sConnectionDiagnosticsSheet::retry()
{
    // The ask is cleared before the new attempt, so only that attempt can bring the sheet back.
    m_diagnostics.clearAutoPresent();
    const QUuid clusterId = m_clusterId;
    const auto reconnect = m_reconnect;
    reject();
    // The new attempt starts in a later turn, once the sheet has gone; nothing waits for it.
    // It goes with the workspace that showed the sheet.
    QObject *owner = parentWidget() ? static_cast<QObject *>(parentWidget()) : QCoreApplication::instance();
    if (reconnect)
        QMetaObject::invokeMethod(owner, [reconnect, clusterId] { reconnect(clusterId); }, Qt::QueuedConnection);
}

} // namespace obre

#include "moc_K8sConnectionDiagnosticsSheet.cpp"
