/*
 * Keeps the set of selected session ids and the anchor in step as clicks arrive. Toggle and plain
 * clicks move the anchor; a range click reads it and replaces the set.
 */
#include "sessionlist/SessionSelection.h"

#include "sessionlist/SessionListFilters.h"

#include <algorithm>

namespace obre {

bool SessionSelection::click(const QUuid &id, Click kind, const QList<Session> &displayOrder)
{
    switch (kind) {
    case Click::toggle:
        // remove() reports whether the id was there, so one call both deselects and tells when to
        // insert.
        if (!m_ids.remove(id))
            m_ids.insert(id);
        m_anchor = id;
        return false;
    case Click::range: {
        const QUuid anchor = m_anchor.value_or(id);
        const auto position = [&](const QUuid &wanted) {
            const auto it = std::find_if(displayOrder.begin(), displayOrder.end(),
                                         [&](const Session &s) { return s.id == wanted; });
            return it == displayOrder.end() ? qsizetype(-1) : qsizetype(it - displayOrder.begin());
        };
        const qsizetype from = position(anchor);
        const qsizetype to = position(id);
        m_ids.clear();
        // An anchor or session absent from the display order leaves just the clicked session
        // selected.
        if (from < 0 || to < 0) {
            m_ids.insert(id);
        } else {
            // The end is exclusive, hence the + 1: anchor at 4 and click at 1 pass 1 and 5.
            const QList<QUuid> run = sessionIds(displayOrder, std::min(from, to), std::max(from, to) + 1);
            m_ids = QSet<QUuid>(run.cbegin(), run.cend());
        }
        // An existing anchor stays, so further range clicks pivot on the same row.
        if (!m_anchor)
            m_anchor = id;
        return false;
    }
    case Click::plain:
        m_ids.clear();
        m_anchor = id;
        return true;
    }
    return false;
}

void SessionSelection::clear()
{
    m_ids.clear();
    m_anchor.reset();
}

} // namespace obre
