#pragma once

#include "model/Session.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace obre {

// The list's multi-selection and the anchor a Shift-click range starts from.
class SessionSelection {
public:
    enum class Click { plain, toggle, range }; // no modifier, Ctrl (with or without Shift), Shift

    // Applies one click on the session; true when the click opens it (a plain click).
    // displayOrder is the grouped list's order, used by a range.
    bool click(const QUuid &id, Click kind, const QList<Session> &displayOrder);
    void clear();

    const QSet<QUuid> &ids() const { return m_ids; }
    const std::optional<QUuid> &anchor() const { return m_anchor; }
    bool contains(const QUuid &id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }

private:
    QSet<QUuid> m_ids;
    std::optional<QUuid> m_anchor;
};

} // namespace obre
