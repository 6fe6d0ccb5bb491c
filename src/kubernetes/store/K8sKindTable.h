#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <typeindex>

namespace obre {

// How a kind's rows pass the workspace's namespace selection and filter text.
enum class K8sFilterRule {
    namespaceAndSearch, // namespaced kinds: the namespace filter and the name search
    searchOnly,         // cluster-scoped kinds: the name search only
    events,             // the namespace filter only; the filter text is not applied
    serviceSearch,      // endpoint slices: namespace, then the name or the service label
};

// A live figure a column shows from the table's cluster rather than from the object itself:
// usage from the cluster's metrics, or counts of a namespace's or an account's objects in the
// cluster's other lists.
enum class K8sUsageFigure {
    none,
    nodeCpu,
    nodeMemory,
    nodeDisk,
    podCpu,
    podMemory,
    namespacePods,
    namespaceDeployments,
    namespaceUnhealthy,
    namespaceHpas,
    namespacePdbs,
    namespaceNetworkPolicies,
    namespaceLimitRanges,
    namespaceQuota,
    accountBindings,
    namespaceMarks, // the warning marks beside a namespace's name
};

// The layout of a usage cell (bar, gap, figure), which the usage columns' minimum follows.
struct K8sUsageCellMetrics {
    static constexpr double barWidth = 60;
    static constexpr double barSpacing = 4;
    static constexpr double valueWidth = 32;
    static constexpr double contentWidth = barWidth + barSpacing + valueWidth;
    static constexpr double columnMinWidth = contentWidth + 8;
};

// One column of a kind's table, as the table first shows it; the user's widths and order live
// in the table's column layout.
struct K8sColumn {
    QString id;    // stable: rows, sort keys and the stored layout find the column by it
    QString label; // header text in capitals; empty for the status-dot column
    double width = 120;
    double minWidth = 40;
    bool isFlexible = false; // takes the width the other columns leave (name, message)
    // Takes what is still left once the flexible column is at its widest; `width` is its least.
    bool takesSpare = false;
    bool isFixed = false;    // constant width, no label: cannot be sorted, moved or resized
    bool sortable = true;    // false: choosing it keeps the rows in arrival order
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    K8sUsageFigure usage = K8sUsageFigure::none;
    // Marks the table draws after the cell's own text from the cluster's other lists; the
    // text and its sort key stay the row's.
    K8sUsageFigure marks = K8sUsageFigure::none;

    friend bool operator==(const K8sColumn &, const K8sColumn &) = default;
};

// The columns of a table that is no kind's page (Helm releases, the Helm chart catalog).
struct K8sColumnSet {
    QString layoutKey;
    QList<K8sColumn> columns;
};

namespace kinds {
// Gives the row the copy of its cell styles that rows built before it on this thread hold,
// when they are equal (most rows of a kind are styled alike).
void shareStyles(K8sRow &row);
// Gives back the room the texts and keys grew into while the row was built: a table of a large
// cluster keeps one row per object.
void fitLists(K8sRow &row);
} // namespace kinds

// A kind's table: its columns, empty-state text, filter rule and the row of one object.
// The object is handed type-erased; `modelType` says which model the row function reads.
struct K8sKindTable {
    K8sResource resource = K8sResource::pods; // the kind's key, set when it is registered
    // The key its column layout is stored under ("pods", "nodes.v3"); the columns below are
    // the layout's defaults, and the texts and sort keys of every row follow their order.
    QString layoutKey;
    QString emptyText;
    K8sFilterRule filter = K8sFilterRule::namespaceAndSearch;
    QList<K8sColumn> columns;
    std::type_index modelType = typeid(void);
    std::function<K8sRow(const void *object, const QDateTime &now)> row;
    // The kind's list in a cluster's live state, type-erased: every row, or one object by id.
    std::function<void(const KubernetesClusterRuntimeState &, const std::function<void(const void *)> &)> forEach;
    std::function<const void *(const KubernetesClusterRuntimeState &, const QString &id)> find;
    qsizetype (*count)(const KubernetesClusterRuntimeState &, const std::optional<QString> &namespaceName) = nullptr;
    // A copy of the kind's list that shares the store's objects and outlives the state it was
    // taken from, walked like `forEach`: a large list's rows are built from it off the UI thread.
    // None for a kind that has no such copy; its rows are built in place.
    using Visit = std::function<void(const std::function<void(const void *)> &)>;
    std::function<Visit(const KubernetesClusterRuntimeState &)> snapshot;

    QList<K8sRow> allRows(const KubernetesClusterRuntimeState &state, const QDateTime &now) const
    {
        QList<K8sRow> rows;
        forEach(state, [&](const void *object) { rows.append(row(object, now)); });
        return rows;
    }
    std::optional<K8sRow> rowOf(const KubernetesClusterRuntimeState &state, const QString &id,
                                const QDateTime &now) const
    {
        const void *object = find(state, id);
        return object ? std::optional<K8sRow>(row(object, now)) : std::nullopt;
    }

    template<class T, class RowOf>
    static K8sKindTable of(QString layoutKey, QString emptyText, K8sFilterRule filter, QList<K8sColumn> columns,
                           RowOf rowOf)
    {
        K8sKindTable table;
        table.layoutKey = std::move(layoutKey);
        table.emptyText = std::move(emptyText);
        table.filter = filter;
        table.columns = std::move(columns);
        table.modelType = typeid(T);
        table.row = [rowOf](const void *object, const QDateTime &now) {
            K8sRow row = rowOf(*static_cast<const T *>(object), now);
            kinds::shareStyles(row);
            kinds::fitLists(row);
            return row;
        };
        table.forEach = [](const KubernetesClusterRuntimeState &state, const std::function<void(const void *)> &visit) {
            for (const T &object : state.template list<T>())
                visit(&object);
        };
        table.find = [](const KubernetesClusterRuntimeState &state, const QString &id) -> const void * {
            return state.template list<T>().find(id);
        };
        table.snapshot = [](const KubernetesClusterRuntimeState &state) -> Visit {
            return [list = state.template list<T>()](const std::function<void(const void *)> &visit) {
                for (const T &object : list)
                    visit(&object);
            };
        };
        table.count = [](const KubernetesClusterRuntimeState &state, const std::optional<QString> &namespaceName) {
            const auto &list = state.template list<T>();
            if (!namespaceName)
                return list.size();
            return qsizetype(std::count_if(list.begin(), list.end(), [&](const T &object) {
                return (object.metadata && object.metadata->namespaceName ? *object.metadata->namespaceName
                                                                          : QStringLiteral("default"))
                    == *namespaceName;
            }));
        };
        return table;
    }

    // The table of a kind shown by name, namespace (for namespaced kinds) and age.
    template<class T>
    static K8sKindTable basic(QString layoutKey, QString emptyText, K8sFilterRule filter);

    // The table of a kind given as its columns, each with the function that fills its cell.
    template<class T>
    static K8sKindTable cells(QString layoutKey, QString emptyText, K8sFilterRule filter,
                              QList<std::pair<K8sColumn, void (*)(K8sRow &, const T &, const QDateTime &)>> cells);
};

// Helpers the kind files share.
namespace kinds {
K8sRow baseRow(const QString &uid, const std::optional<QString> &name, const std::optional<QString> &namespaceName);
// Appends a text column and its key: the text itself (canonically composed) unless given.
void add(K8sRow &row, const QString &text, const QVariant &key = {});
// Appends a count shown as its number and sorted as one.
void addCount(K8sRow &row, qint64 count);
// Appends a flag shown as "Yes" or "No", false sorting first.
void addFlag(K8sRow &row, bool flag);
// Appends the empty cell of the status-dot column.
void addDot(K8sRow &row);
// An age column sorts by the creation timestamp as text: ascending, objects without one first, then the oldest.
// It shows the time since creation, "—" without a readable timestamp.
void addAge(K8sRow &row, const std::optional<QString> &creationTimestamp, const QDateTime &now);
// An age counted from another moment than the one it sorts by (an event's last time).
void addAgeSince(K8sRow &row, const std::optional<QDateTime> &since, const std::optional<QString> &sortTimestamp,
                 const QDateTime &now);
QString ready(qint64 ready, qint64 total);
// A text that many rows repeat (a count, a readiness, an age, an owner, a colour): rows built
// on one thread hold one copy of each, not one a row.
QString repeated(const QString &text);

// The colours and type of the rows.
namespace cell {
inline constexpr QRgb name = 0xFFE8E8E8;
inline constexpr QRgb secondary = 0xFFC4CAD4;
inline constexpr QRgb muted = 0xFF6E6E6E;
inline constexpr QRgb healthy = 0xFF34C759;
inline constexpr QRgb warning = 0xFFF59E0B;
inline constexpr QRgb error = 0xFFF87171;
inline constexpr QRgb link = 0xFF3B82F6;
inline constexpr QRgb critical = 0xFFE11D48;
inline constexpr QRgb active = 0xFF22C55E;
inline constexpr QRgb gpu = 0xFFA855F7;
inline constexpr QRgb orange = 0xFFF97316;
} // namespace cell
// Styles the cell added last.
void style(K8sRow &row, QRgb color, int sizeTenths = 105, K8sCellStyle::Weight weight = K8sCellStyle::regular,
           int opacity = 100);
// The name, namespace link and age cells as every row draws them.
void styleName(K8sRow &row, K8sCellStyle::Weight weight = K8sCellStyle::medium);
void styleLink(K8sRow &row);
void styleAge(K8sRow &row);
// The "—" of a cell without a value, muted.
void addDash(K8sRow &row, const QVariant &key = {});
// A count in the secondary colour, or muted at half opacity when 0.
void addMutedCount(K8sRow &row, qint64 count, int sizeTenths = 105,
                   K8sCellStyle::Weight weight = K8sCellStyle::medium, QRgb color = cell::secondary);
// Draws the cell added last as runs, with a tooltip.
void setRuns(K8sRow &row, QList<K8sCellRun> runs, const QString &tooltip = {});
K8sCellRun chip(const QString &label, QRgb tint);
// Only a tooltip for the cell added last.
void setTooltip(K8sRow &row, const QString &tooltip);
// The name cell, followed by a chip that carries a tooltip when `withChip`.
void addNameWithChip(K8sRow &row, bool withChip, const QString &label, QRgb tint, const QString &tooltip);
// A health hint beside a name: a chip and what it means.
struct Hint {
    QString label;
    QRgb tint = 0;
    QString tooltip;
};
// The name cell followed by its hints, in order; each hint explains itself under the pointer.
void addNameWithHints(K8sRow &row, const QList<Hint> &hints);
// A quota dimension: used/hard and the percentage in its colour, with "used … of hard …" as
// tooltip; the muted "—" when the quota does not limit it.
void addQuota(K8sRow &row, const kube::QuotaUsage &usage);
// A green check mark for a flag that holds, else the muted dash; sorts as 1 or 0.
void addCheck(K8sRow &row, bool on, const QString &tooltip = {});
// A text, or "" for a missing one.
inline QString text(const std::optional<QString> &value) { return value.value_or(QString()); }
// The numeric value of a quantity ("512Mi", "250m", "2K", "1e3"); 0 for a missing or unreadable
// one, also for a text with blanks around it. Every suffix Kubernetes writes counts ("100k",
// "2E", "1Ei", "500n" too): a quantity the cluster itself wrote never sorts as nothing.
double quantitySortValue(const std::optional<QString> &text);

// The columns most tables share.
K8sColumn column(const char *id, const char *label, double width, double minWidth);
K8sColumn unsortable(const char *id, const char *label, double width, double minWidth);
K8sColumn flexName();
K8sColumn namespaceColumn();
K8sColumn ageColumn();
K8sColumn statusDot(double width = 14);

// A cell the object itself cannot fill.
template<class T>
void addEmpty(K8sRow &row, const T &, const QDateTime &)
{
    add(row, QString());
}

// The name, namespace and age cells of a kind's table.
template<class T>
using Cell = std::pair<K8sColumn, void (*)(K8sRow &, const T &, const QDateTime &)>;
template<class T>
Cell<T> nameCell()
{
    return {flexName(), +[](K8sRow &row, const T &, const QDateTime &) {
                add(row, row.name);
                styleName(row);
            }};
}
template<class T>
Cell<T> namespaceCell()
{
    return {namespaceColumn(), +[](K8sRow &row, const T &, const QDateTime &) {
                add(row, row.namespaceName);
                styleLink(row);
            }};
}
template<class T>
Cell<T> ageCell()
{
    return {ageColumn(), +[](K8sRow &row, const T &object, const QDateTime &now) {
                addAge(row, object.metadata ? object.metadata->creationTimestamp : std::nullopt, now);
                styleAge(row);
            }};
}

inline constexpr QLatin1StringView healthy{"#34C759"};
inline constexpr QLatin1StringView warning{"#F59E0B"};
inline constexpr QLatin1StringView error{"#F87171"};
inline constexpr QLatin1StringView tertiary{"#6E6E6E"};
} // namespace kinds

template<class T>
K8sKindTable K8sKindTable::cells(QString layoutKey, QString emptyText, K8sFilterRule filter,
                                 QList<std::pair<K8sColumn, void (*)(K8sRow &, const T &, const QDateTime &)>> cells)
{
    QList<K8sColumn> columns;
    QList<void (*)(K8sRow &, const T &, const QDateTime &)> fills;
    for (const auto &[column, fill] : cells) {
        columns.append(column);
        fills.append(fill);
    }
    return of<T>(std::move(layoutKey), std::move(emptyText), filter, std::move(columns),
                 [fills](const T &object, const QDateTime &now) {
                     const auto &meta = object.metadata;
                     K8sRow row = kinds::baseRow(object.id(), meta ? meta->name : std::nullopt,
                                                 meta ? meta->namespaceName : std::nullopt);
                     for (const auto fill : fills)
                         fill(row, object, now);
                     return row;
                 });
}

template<class T>
K8sKindTable K8sKindTable::basic(QString layoutKey, QString emptyText, K8sFilterRule filter)
{
    const bool namespaced = filter != K8sFilterRule::searchOnly;
    QList<K8sColumn> columns{kinds::flexName()};
    if (namespaced)
        columns.append(kinds::namespaceColumn());
    columns.append(kinds::ageColumn());
    K8sKindTable table = of<T>(
        std::move(layoutKey), std::move(emptyText), filter, std::move(columns), +[](const T &object, const QDateTime &) {
            const auto &meta = object.metadata;
            K8sRow row = kinds::baseRow(object.id(), meta ? meta->name : std::nullopt,
                                        meta ? meta->namespaceName : std::nullopt);
            kinds::add(row, row.name);
            kinds::styleName(row);
            return row;
        });
    // Namespace and age depend on whether the kind is namespaced: added after the name.
    table.row = [inner = table.row, namespaced](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        const auto *typed = static_cast<const T *>(object);
        if (namespaced) {
            kinds::add(row, row.namespaceName);
            kinds::styleLink(row);
        }
        kinds::addAge(row, typed->metadata ? typed->metadata->creationTimestamp : std::nullopt, now);
        kinds::styleAge(row);
        return row;
    };
    return table;
}

} // namespace obre
