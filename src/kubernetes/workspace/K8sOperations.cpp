#include "kubernetes/workspace/K8sOperations.h"

#include <QPointer>
#include <QTimer>

namespace obre {

QUuid K8sOperations::begin(const QString &title, const QString &kind, const QString &target,
                           std::optional<QString> auditAction, std::optional<QString> namespaceName,
                           std::optional<QString> clusterName)
{
    K8sOperation operation;
    operation.title = title;
    operation.kind = kind;
    operation.target = target;
    operation.auditAction = std::move(auditAction);
    operation.namespaceName = std::move(namespaceName);
    operation.clusterName = std::move(clusterName);
    m_operations.prepend(operation);
    // The oldest drop out whatever their state; their runner still finishes them.
    if (m_operations.size() > maxKept)
        m_operations.resize(maxKept);
    emit changed();
    return operation.id;
}

void K8sOperations::finish(const QUuid &id, const QString &error)
{
    for (K8sOperation &operation : m_operations) {
        if (operation.id != id || operation.status != K8sOperation::Status::running)
            continue;
        operation.status = error.isEmpty() ? K8sOperation::Status::succeeded : K8sOperation::Status::failed;
        operation.error = error;
        emit changed();
        // Its reason is in the console line; the card itself leaves after the linger time.
        const QPointer<K8sOperations> self = this;
        QTimer::singleShot(m_lingerMs, this, [self, id] {
            if (self)
                self->remove(id);
        });
        return;
    }
}

void K8sOperations::remove(const QUuid &id)
{
    if (m_operations.removeIf([&](const K8sOperation &operation) { return operation.id == id; }) > 0)
        emit changed();
}

std::optional<K8sOperation> K8sOperations::find(const QUuid &id) const
{
    for (const K8sOperation &operation : m_operations) {
        if (operation.id == id)
            return operation;
    }
    return std::nullopt;
}

} // namespace obre

#include "moc_K8sOperations.cpp"
