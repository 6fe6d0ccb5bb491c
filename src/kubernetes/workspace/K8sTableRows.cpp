/*
 * Fills, cuts and swaps a table's rows held in two lists, where the slots run on from the storage
 * into the rows kept apart. Appending does not make the storage grow; reserving does.
 */
#include "kubernetes/workspace/K8sTableRows.h"

#include <algorithm>

namespace obre {

void K8sTableRows::append(K8sRow row)
{
    // Once a row is kept apart, the next ones must follow it there, or the slots would lose their
    // order.
    if (m_added.isEmpty() && m_rows.size() < m_rows.capacity())
        m_rows.append(std::move(row));
    else
        m_added.append(std::move(row));
}

void K8sTableRows::truncate(qsizetype rows)
{
    if (rows >= size())
        return;
    if (rows >= m_rows.size()) {
        m_added.resize(rows - m_rows.size());
    } else {
        m_added = {};
        m_rows.resize(rows);
    }
    takeInAdded();
}

void K8sTableRows::reserve(qsizetype rows)
{
    if (rows <= m_rows.capacity())
        return;
    // Counting the rows kept apart lets them all fit: with 100 stored and 20 apart, reserve(110)
    // makes room for 120.
    m_rows.reserve(std::max(rows, size()));
    takeInAdded();
}

QList<K8sRow> K8sTableRows::replace(QList<K8sRow> rows)
{
    std::swap(m_rows, rows);
    if (!m_added.isEmpty())
        rows.append(std::move(m_added));
    m_added = {};
    return rows;
}

void K8sTableRows::takeInAdded()
{
    if (m_added.isEmpty()) {
        m_added = {}; // what it grew to goes with the rows
        return;
    }
    if (m_rows.size() + m_added.size() > m_rows.capacity())
        return;
    for (K8sRow &row : m_added)
        m_rows.append(std::move(row));
    m_added = {};
}

} // namespace obre
