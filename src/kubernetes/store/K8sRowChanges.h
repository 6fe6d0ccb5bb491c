#pragma once

#include "kubernetes/store/K8sRow.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace obre {

// What one published step changed in one kind's list of one cluster, by object id. It is
// told after the list holds the new state: inserted and changed ids are in the list, removed
// ids are no longer. `reset`: the list changed too much to name; re-read it whole.
struct K8sRowChanges {
    bool reset = false;
    QStringList inserted;
    QStringList changed;
    QStringList removed;
    // Table rows of inserted and changed objects, built off the UI thread with the listing;
    // a reader builds the rows of the others itself.
    QHash<QString, K8sRow> rows;
    // The number of objects of the listing these changes begin, so a reader makes room once
    // rather than growing with every slice; 0 when not a listing's start.
    qsizetype listingSize = 0;

    bool isEmpty() const { return !reset && inserted.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
    bool operator==(const K8sRowChanges &) const = default;
};

// Gathers the changes of several events into one notice: an object inserted and then changed
// is inserted, one inserted and then removed is not told at all, one removed and then
// inserted again is changed.
class K8sRowChangeSet {
public:
    void inserted(const QString &id);
    void changed(const QString &id);
    void removed(const QString &id);
    void reset() { m_reset = true; }
    void listingOf(qsizetype size) { m_listingSize = size; }
    // The table row of an inserted or changed object, ready made.
    void ready(const QString &id, K8sRow row) { m_rows.emplace(id, std::move(row)); }

    bool isEmpty() const { return !m_reset && m_ops.isEmpty(); }
    K8sRowChanges take();

private:
    enum class Op { inserted, changed, removed };
    QHash<QString, Op> m_ops;
    QHash<QString, K8sRow> m_rows;
    bool m_reset = false;
    qsizetype m_listingSize = 0;
};

} // namespace obre
