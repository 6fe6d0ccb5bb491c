/*
 * Folds each event into one pending operation per id, measured against what readers were last
 * told. take() hands out the net result and leaves the set empty for the next round; after a reset
 * it names no ids and passes on no rows.
 */
#include "kubernetes/store/K8sRowChanges.h"

#include <utility>

namespace obre {

void K8sRowChangeSet::inserted(const QString &id)
{
    const auto it = m_ops.find(id);
    // After a pending removal readers still hold the old row, so the id's return is a change to
    // them.
    if (it == m_ops.end())
        m_ops.insert(id, Op::inserted);
    else if (*it == Op::removed)
        *it = Op::changed;
}

void K8sRowChangeSet::changed(const QString &id)
{
    const auto it = m_ops.find(id);
    // A pending insertion stays one, since readers do not know the id yet.
    if (it == m_ops.end())
        m_ops.insert(id, Op::changed);
}

void K8sRowChangeSet::removed(const QString &id)
{
    const auto it = m_ops.find(id);
    if (it == m_ops.end())
        m_ops.insert(id, Op::removed);
    else if (*it == Op::inserted)
        m_ops.erase(it);
    else
        *it = Op::removed;
}

K8sRowChanges K8sRowChangeSet::take()
{
    K8sRowChanges changes;
    changes.reset = m_reset;
    changes.listingSize = std::exchange(m_listingSize, 0);
    if (!m_reset) {
        for (auto it = m_ops.cbegin(); it != m_ops.cend(); ++it) {
            switch (it.value()) {
            case Op::inserted:
                changes.inserted.append(it.key());
                break;
            case Op::changed:
                changes.changed.append(it.key());
                break;
            case Op::removed:
                changes.removed.append(it.key());
                break;
            }
        }
    }
    if (!m_reset) {
        changes.rows = std::move(m_rows);
        // Only rows whose id is told as inserted or changed go out. This looks ids up in m_ops, so
        // it has to run before the clear below.
        changes.rows.removeIf([this](const auto &row) {
            const auto op = m_ops.constFind(row.key());
            return op == m_ops.cend() || *op == Op::removed;
        });
    }
    m_ops.clear();
    m_rows = {};
    m_reset = false;
    return changes;
}

} // namespace obre
