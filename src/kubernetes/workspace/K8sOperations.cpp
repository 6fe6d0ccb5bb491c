#include "kubernetes/workspace/K8sOperations.h"

namespace obre {

K8sOperations &K8sOperations::shared()
{
    static K8sOperations operations;
    return operations;
}

QUuid K8sOperations::begin(const QString &title)
{
    K8sOperation operation;
    operation.title = title;
    m_operations.prepend(operation);
    // Drop the oldest finished ones; a running operation stays until it ends.
    for (qsizetype i = m_operations.size() - 1; i >= 0 && m_operations.size() > maxKept; --i) {
        if (m_operations.at(i).status != K8sOperation::Status::running)
            m_operations.removeAt(i);
    }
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
