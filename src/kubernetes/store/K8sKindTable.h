#pragma once

#include "kubernetes/models/K8sResource.h"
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

struct K8sColumn {
    QString title;
    int width = 120; // the column's starting width in pixels
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// One row of a resource table: the object's identity, what the filters read, the shown texts
// and the keys the columns sort by (numbers sort as numbers, "" and null last).
struct K8sRow {
    QString uid;
    QString name;
    QString namespaceName; // "default" for an object without one
    QString searchAlias;   // a second text the search may match (endpoint slices' service)
    QStringList texts;
    QList<QVariant> sortKeys;
    // A state colour for the first column's dot ("" for none), in "#RRGGBB".
    QString statusColor;
};

// A kind's table: its columns, empty-state text, filter rule and the row of one object.
// The object is handed type-erased; `modelType` says which model the row function reads.
struct K8sKindTable {
    K8sResource resource = K8sResource::pods; // the kind's key, set when it is registered
    QString emptyText;
    K8sFilterRule filter = K8sFilterRule::namespaceAndSearch;
    QList<K8sColumn> columns;
    std::type_index modelType = typeid(void);
    std::function<K8sRow(const void *object, const QDateTime &now)> row;
    // The kind's list in a cluster's live state, type-erased: every row, or one object by id.
    std::function<void(const KubernetesClusterRuntimeState &, const std::function<void(const void *)> &)> forEach;
    std::function<const void *(const KubernetesClusterRuntimeState &, const QString &id)> find;
    qsizetype (*count)(const KubernetesClusterRuntimeState &, const std::optional<QString> &namespaceName) = nullptr;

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
    static K8sKindTable of(QString emptyText, K8sFilterRule filter, QList<K8sColumn> columns, RowOf rowOf)
    {
        K8sKindTable table;
        table.emptyText = std::move(emptyText);
        table.filter = filter;
        table.columns = std::move(columns);
        table.modelType = typeid(T);
        table.row = [rowOf](const void *object, const QDateTime &now) {
            return rowOf(*static_cast<const T *>(object), now);
        };
        table.forEach = [](const KubernetesClusterRuntimeState &state, const std::function<void(const void *)> &visit) {
            for (const T &object : state.template list<T>())
                visit(&object);
        };
        table.find = [](const KubernetesClusterRuntimeState &state, const QString &id) -> const void * {
            return state.template list<T>().find(id);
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

    // The table of a kind without columns of its own: name, namespace (for namespaced kinds), age.
    template<class T>
    static K8sKindTable basic(QString emptyText, K8sFilterRule filter);
};

// Helpers the kind files share.
namespace kinds {
K8sRow baseRow(const QString &uid, const std::optional<QString> &name, const std::optional<QString> &namespaceName);
// Appends a text column and its key.
void add(K8sRow &row, const QString &text, const QVariant &key = {});
// An age column sorts by the creation time (the newest first when ascending).
void addAge(K8sRow &row, const QString &ageText, const std::optional<QString> &creationTimestamp);
QString ready(qint64 ready, qint64 total);
inline constexpr QLatin1StringView healthy{"#34C759"};
inline constexpr QLatin1StringView warning{"#F59E0B"};
inline constexpr QLatin1StringView error{"#F87171"};
inline constexpr QLatin1StringView tertiary{"#6E6E6E"};
} // namespace kinds

template<class T>
K8sKindTable K8sKindTable::basic(QString emptyText, K8sFilterRule filter)
{
    const bool namespaced = filter != K8sFilterRule::searchOnly;
    QList<K8sColumn> columns{{QStringLiteral("Name"), 320}};
    if (namespaced)
        columns.append({QStringLiteral("Namespace"), 160});
    columns.append({QStringLiteral("Age"), 70});
    K8sKindTable table = of<T>(
        std::move(emptyText), filter, std::move(columns), +[](const T &object, const QDateTime &) {
            const auto &meta = object.metadata;
            K8sRow row = kinds::baseRow(object.id(), meta ? meta->name : std::nullopt,
                                        meta ? meta->namespaceName : std::nullopt);
            kinds::add(row, row.name);
            return row;
        });
    // Namespace and age depend on whether the kind is namespaced: added after the name.
    table.row = [inner = table.row, namespaced](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        const auto *typed = static_cast<const T *>(object);
        if (namespaced)
            kinds::add(row, row.namespaceName);
        kinds::addAge(row, typed->age(now), typed->metadata ? typed->metadata->creationTimestamp : std::nullopt);
        return row;
    };
    return table;
}

} // namespace obre
