/*
 * Registers the table of each resource kind and fills the rows they show. builtIn() builds the
 * registry once through add(), and of() finds a kind's table by its resource. A row starts from
 * baseRow() and then gets its cells from add() or addAge(), which append one text and one sort key
 * each, so the two lists stay the same length.
 */
#include "kubernetes/workspace/K8sKindTable.h"

#include "kubernetes/workspace/K8sKinds.h"

namespace obre {

const K8sKindTables &K8sKindTables::builtIn()
{
    static const K8sKindTables tables = [] {
        K8sKindTables t;
        // Kinds with columns of their own, then the others (name, namespace, age).
        t.add(applicationsKind());
        t.add(podsKind());
        t.add(deploymentsKind());
        t.add(statefulSetsKind());
        t.add(daemonSetsKind());
        t.add(replicaSetsKind());
        t.add(jobsKind());
        t.add(cronJobsKind());
        t.add(servicesKind());
        t.add(nodesKind());
        t.add(eventsKind());
        for (K8sKindTable &table : basicKinds())
            t.add(std::move(table));
        return t;
    }();
    return tables;
}

bool K8sKindTables::add(K8sKindTable table)
{
    // The first table for a resource stays; a later one is dropped and answered with false.
    if (m_tables.contains(table.resource))
        return false;
    m_order.append(table.resource);
    m_tables.insert(table.resource, std::move(table));
    return true;
}

const K8sKindTable *K8sKindTables::of(K8sResource resource) const
{
    // The result points into m_tables and is null for a resource that was not added.
    const auto it = m_tables.constFind(resource);
    return it != m_tables.constEnd() ? &*it : nullptr;
}

namespace kinds {

K8sRow baseRow(const QString &uid, const std::optional<QString> &name, const std::optional<QString> &namespaceName)
{
    K8sRow row;
    row.uid = uid;
    row.name = name.value_or(QString());
    row.namespaceName = namespaceName.value_or(QStringLiteral("default"));
    return row;
}

void add(K8sRow &row, const QString &text, const QVariant &key)
{
    row.texts.append(text);
    // Texts sort case-insensitively: folded once here, compared as they are in every sort.
    row.sortKeys.append(key.isValid() ? key : QVariant(text.toCaseFolded()));
}

void addAge(K8sRow &row, const QString &ageText, const std::optional<QString> &creationTimestamp)
{
    QVariant key;
    if (creationTimestamp) {
        const QDateTime created = QDateTime::fromString(*creationTimestamp, Qt::ISODate);
        // Negated so that ascending order puts the youngest first: created at second 1000 gives
        // -1000, at second 2000 gives -2000. A missing or unreadable timestamp leaves the key
        // invalid.
        if (created.isValid())
            key = -created.toSecsSinceEpoch();
    }
    row.texts.append(ageText);
    row.sortKeys.append(key);
}

QString ready(qint64 ready, qint64 total)
{
    return QStringLiteral("%1/%2").arg(ready).arg(total);
}

} // namespace kinds

} // namespace obre
