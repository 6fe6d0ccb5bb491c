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
    QString title;
    Status status = Status::running;
    QString error; // why it failed
    QDateTime startedAt = QDateTime::currentDateTimeUtc();
};

// The recent cluster operations, newest first, at most `maxKept`. UI thread.
class K8sOperations : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxKept = 20;

    static K8sOperations &shared();
    using QObject::QObject;

    QUuid begin(const QString &title);
    // Marks a running operation done; an empty error means it succeeded.
    void finish(const QUuid &id, const QString &error = {});
    void remove(const QUuid &id);
    const QList<K8sOperation> &operations() const { return m_operations; }
    std::optional<K8sOperation> find(const QUuid &id) const;

signals:
    void changed();

private:
    QList<K8sOperation> m_operations;
};

} // namespace obre
