#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// One write the user started against a cluster, as the operations toast lists it.
struct K8sOperation {
    enum class Status { running, succeeded, failed };

    QUuid id = QUuid::createUuid();
    QString title;  // "Delete Pod web-1"
    QString kind;   // "Pod", "Node", "Deployment"
    QString target; // the object's name
    Status status = Status::running;
    QString error; // why it failed
    QDateTime startedAt = QDateTime::currentDateTimeUtc();
    std::optional<QString> auditAction; // the action word its audit record is written under
    // Where the object lives, for the operations that change one object in a namespace
    // (scale, pod deletion, restart, delete); absent for the others.
    std::optional<QString> namespaceName;
    std::optional<QString> clusterName; // the saved cluster's context name; absent when none matches
};

// The recent cluster operations, newest first, at most `maxKept`; a finished one leaves the
// list after the linger time. The list only shows them: whoever runs an operation keeps its
// own copy, so one pushed out before it ends still gets its log line and audit record.
// UI thread.
class K8sOperations : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxKept = 50;
    static constexpr int defaultLingerMs = 5000;

    using QObject::QObject;

    QUuid begin(const QString &title, const QString &kind = {}, const QString &target = {},
                std::optional<QString> auditAction = {}, std::optional<QString> namespaceName = {},
                std::optional<QString> clusterName = {});
    // Marks a running operation done; an empty error means it succeeded. Either way it leaves
    // the list `lingerMs` later.
    void finish(const QUuid &id, const QString &error = {});
    void remove(const QUuid &id);
    const QList<K8sOperation> &operations() const { return m_operations; }
    std::optional<K8sOperation> find(const QUuid &id) const;

    int lingerMs() const { return m_lingerMs; }
    void setLingerMs(int ms) { m_lingerMs = ms; }

signals:
    void changed();

private:
    QList<K8sOperation> m_operations;
    int m_lingerMs = defaultLingerMs;
};

} // namespace obre
