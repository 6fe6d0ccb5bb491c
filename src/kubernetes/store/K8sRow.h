#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>
#include <optional>
#include <utility>

namespace obre {

// How a cell's text is drawn: its colour (0: the table's primary text colour) at an opacity,
// its type size in points and weight. Kept small: every cell of every row carries one.
struct K8sCellStyle {
    enum Weight : quint8 { regular, medium, semibold, bold };
    QRgb color = 0; // 0: the rows' secondary text colour
    quint8 opacity = 100; // percent
    quint8 size = 105;    // tenths of a point
    Weight weight = medium;
    // The text is the namespace link (drawn in the link colour).
    bool isLink = false;
    // A text too long for its cell loses its middle rather than its end (hosts, addresses).
    bool elideMiddle = false;
    // A text too long for one line runs on to the next, broken between words, for as many
    // lines as the row holds; the rest is cut at the last of them (a cron job's schedule).
    bool wraps = false;

    friend bool operator==(const K8sCellStyle &, const K8sCellStyle &) = default;
};

// One piece of a cell drawn from several pieces side by side: a text in its own colour, or
// a chip (a tinted label on a tinted rounded rectangle), or a capsule badge, or a type chip
// (a larger chip with a border), or a symbol (`text` names it, `size` is its type size).
struct K8sCellRun {
    enum Form : quint8 { plain, chip, badge, outlined, symbol };
    QString text;
    QRgb color = 0;
    quint8 opacity = 100;
    Form form = plain;
    // A plain run's own type size in tenths of a point (0: the cell's) and weight.
    quint8 size = 0;
    K8sCellStyle::Weight weight = K8sCellStyle::regular;
    // The gap after the run in points (0: the painter's own for its form).
    quint8 spacing = 0;

    friend bool operator==(const K8sCellRun &, const K8sCellRun &) = default;
};

// What few cells need beyond a styled text (chips, coloured verbs, a tooltip); rows keep
// these apart so the many plain cells stay small.
struct K8sCellExtra {
    int column = 0;
    QList<K8sCellRun> runs; // drawn in place of the text when not empty
    QString tooltip;
    // Parallel to `runs` when not empty: what the pointer over each run shows ("" for nothing).
    QStringList runTooltips;

    friend bool operator==(const K8sCellExtra &, const K8sCellExtra &) = default;
};

// One row of a resource table: the object's identity, what the filters read, the shown texts
// and the keys the columns sort by (numbers sort as numbers, "" and null last).
struct K8sRow {
    QString uid;
    // The object has no uid of its own: `uid` is made from its kind, namespace and name.
    bool uidDerived = false;
    QString name;
    QString namespaceName; // "default" for an object without one
    QString searchAlias;   // a second text the search may match (endpoint slices' service)
    QStringList texts;
    QList<QVariant> sortKeys;
    // A state colour for the first column's dot ("" for none), in "#RRGGBB".
    QString statusColor;
    // Parallel to `texts`; a cell past its end is drawn in the plain style.
    QList<K8sCellStyle> styles;
    QList<K8sCellExtra> extras;
    // The age cell's text counts from this moment (ms since the epoch) and is made again each
    // time it is read: the text in `texts` is only as old as the row.
    static constexpr qint64 noAge = std::numeric_limits<qint64>::min();
    qint64 ageSinceMs = noAge;
    int ageColumn = -1;

    const K8sCellExtra *extraAt(int column) const
    {
        for (const K8sCellExtra &extra : extras)
            if (extra.column == column)
                return &extra;
        return nullptr;
    }

    bool operator==(const K8sRow &) const = default;
};

namespace detail {
template<typename V>
void keepEqualValue(V &held, V &fresh)
{
    if (!(held == fresh))
        held = std::move(fresh);
}

// Element by element where the sizes match, so that the held list keeps its storage (when
// nothing else shares it) and the equal elements keep theirs.
template<typename V>
void keepEqualElements(QList<V> &held, QList<V> &fresh)
{
    if (held.size() != fresh.size()) {
        held = std::move(fresh);
        return;
    }
    for (qsizetype i = 0; i < held.size(); ++i)
        if (!(std::as_const(held).at(i) == fresh.at(i)))
            held[i] = std::move(fresh[i]);
}
} // namespace detail

// Makes `held` equal to `fresh`, keeping held's own memory wherever the two are equal and
// taking fresh's only where they differ. A row rebuilt for a changed object differs from the
// one it replaces in a cell or two; replaced whole, the rows made where the table was filled
// (a worker, whose heap nobody allocates from afterwards) would be freed piece by piece for
// copies made on the UI thread, and under steady churn the freed pieces lie among the rows
// still held while the UI thread's heap grows by the copies.
inline void k8sUpdateRowInPlace(K8sRow &held, K8sRow fresh)
{
    detail::keepEqualValue(held.uid, fresh.uid);
    held.uidDerived = fresh.uidDerived;
    detail::keepEqualValue(held.name, fresh.name);
    detail::keepEqualValue(held.namespaceName, fresh.namespaceName);
    detail::keepEqualValue(held.searchAlias, fresh.searchAlias);
    detail::keepEqualValue(held.statusColor, fresh.statusColor);
    detail::keepEqualElements(held.texts, fresh.texts);
    detail::keepEqualElements(held.sortKeys, fresh.sortKeys);
    detail::keepEqualElements(held.styles, fresh.styles);
    detail::keepEqualValue(held.extras, fresh.extras);
    held.ageSinceMs = fresh.ageSinceMs;
    held.ageColumn = fresh.ageColumn;
}

// The text a row's cell shows at `now`: the age cell's counted afresh, any other as the row holds it.
QString k8sCellText(const K8sRow &row, int column, const QDateTime &now);
// How long from `now` until the row's age text next changes, in ms; -1 for a row without an
// age, or one so old that it shows a date.
qint64 k8sAgeChangesInMs(const K8sRow &row, const QDateTime &now);

// The same two for an age shown outside a table (an inspector's header, an overview line),
// counted from `sinceMs` (ms since the epoch, `K8sRow::noAge` for none: "—").
QString k8sAgeText(qint64 sinceMs, const QDateTime &now);
qint64 k8sAgeChangesInMs(qint64 sinceMs, const QDateTime &now);
// How long from `now` until the first of several ages next changes, in ms; -1 when none will.
// `sinceOf` gives each item's `sinceMs` (`K8sRow::noAge` leaves the item out).
template <typename Items, typename SinceOf>
qint64 k8sFirstAgeChangeInMs(const Items &items, SinceOf sinceOf, const QDateTime &now)
{
    qint64 next = -1;
    for (const auto &item : items)
        if (const qint64 changesIn = k8sAgeChangesInMs(qint64(sinceOf(item)), now);
            changesIn >= 0 && (next < 0 || changesIn < next))
            next = changesIn;
    return next;
}
// The moment an age counts from; `K8sRow::noAge` for a time that is absent or does not parse.
qint64 k8sAgeSinceMs(const std::optional<QDateTime> &since);
qint64 k8sAgeSinceMs(const std::optional<QString> &timestamp);

} // namespace obre

// Every member moves as its bytes, so lists of rows grow by reallocating, not row by row.
Q_DECLARE_TYPEINFO(obre::K8sRow, Q_RELOCATABLE_TYPE);
