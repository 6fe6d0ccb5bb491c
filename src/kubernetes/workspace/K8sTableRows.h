#pragma once

#include "kubernetes/store/K8sRow.h"

#include <QList>

namespace obre {

// A table's rows by slot: the storage they were given (a listing's, sized to it), then the rows
// added past its room kept apart, until removals make room for them again.
//
// Grown in place, a large table's storage doubles and keeps the doubled size when the rows go
// again: a relist adds the objects it brings before it takes out those it lacks, so each one
// that brings a few new objects would leave the table's storage doubled.
class K8sTableRows {
public:
    qsizetype size() const { return m_rows.size() + m_added.size(); }
    bool isEmpty() const { return size() == 0; }
    const K8sRow &at(qsizetype slot) const
    {
        return slot < m_rows.size() ? m_rows.at(slot) : m_added.at(slot - m_rows.size());
    }
    K8sRow &edit(qsizetype slot) { return slot < m_rows.size() ? m_rows[slot] : m_added[slot - m_rows.size()]; }

    void append(K8sRow row);
    // Keeps the first `rows` rows; the rows added apart move into the storage once it has room
    // for all of them.
    void truncate(qsizetype rows);
    // Room for `rows` rows in the storage, made at once.
    void reserve(qsizetype rows);
    // Holds `rows` from here on; answers the rows it held, in their order.
    QList<K8sRow> replace(QList<K8sRow> rows);

    // The rows the storage and the rows added apart have room for.
    qsizetype capacity() const { return m_rows.capacity() + m_added.capacity(); }

private:
    void takeInAdded();

    QList<K8sRow> m_rows;
    QList<K8sRow> m_added; // the slots after m_rows
};

} // namespace obre
