/*
 * Turns plain object data into what the inspector shows: section entries, condition colours, the
 * events about an object and their counts and ages. Events are picked in two steps, first the
 * match against the query, then the ordering and the cut to a limit.
 */
#include "kubernetes/ui/inspector/InspectorContent.h"

#include "core/OBRETime.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/ui/inspector/InspStyle.h"

#include <algorithm>

namespace obre {

QString mapSectionTitle(InspMapSection::Kind kind)
{
    return kind == InspMapSection::Kind::labels ? QStringLiteral("Labels") : QStringLiteral("Annotations");
}

QList<std::pair<QString, QString>> visibleEntries(const InspMapSection &section)
{
    // Compared as a prefix, so the key "kubectl.kubernetes.io/last-applied-configuration" is
    // hidden too, though only among annotations.
    static const QString lastApplied = QStringLiteral("kubectl.kubernetes.io/last-applied");
    QList<std::pair<QString, QString>> entries;
    // QMap iterates in plain key order already.
    for (auto it = section.entries.cbegin(); it != section.entries.cend(); ++it) {
        if (section.kind == InspMapSection::Kind::annotations && it.key().startsWith(lastApplied))
            continue;
        entries.append({it.key(), it.value()});
    }
    return entries;
}

QColor conditionColor(const QString &status)
{
    // The match is exact: "Unknown", "true" and an empty status all get the error colour.
    return status == QLatin1StringView("True") ? InspStyle::healthy : InspStyle::error;
}

bool isAbout(const kube::KubeEvent &event, const InspEventsQuery &query)
{
    if (!event.involvedObject)
        return false;
    const kube::ObjectReference &object = *event.involvedObject;
    // A uid on both sides decides alone: a deleted and re-created object of the same name is
    // another object.
    if (!query.uid.isEmpty() && object.uid && !object.uid->isEmpty())
        return *object.uid == query.uid;
    // Reached when either side lacks a uid. A query without a name matches nothing here.
    if (!object.name || *object.name != query.name || query.name.isEmpty())
        return false;
    // A query without a kind takes every kind of object of that name.
    if (!query.kind.isEmpty() && (!object.kind || *object.kind != query.kind))
        return false;
    // A query without a namespace accepts the object whatever its namespace is.
    return query.namespaceName.isEmpty() || object.namespaceName == query.namespaceName;
}

void keepNewest(QList<kube::KubeEvent> &matching, int limit)
{
    // Timestamps are compared as text, which gives time order only while they share one format and
    // time zone.
    std::stable_sort(matching.begin(), matching.end(), [](const kube::KubeEvent &a, const kube::KubeEvent &b) {
        return a.lastTimestamp.value_or(QString()) > b.lastTimestamp.value_or(QString());
    });
    // Of 20 matches with a limit of 15 the last five go; a negative limit empties the list.
    if (matching.size() > limit)
        matching.resize(std::max(limit, 0));
}

bool isWarning(const kube::KubeEvent &event)
{
    return event.type == QStringLiteral("Warning");
}

std::optional<InspEventCount> eventCount(const kube::KubeEvent &event)
{
    if (!event.count || *event.count < 2)
        return std::nullopt;
    // A count of 5 gives "×5" without the amber mark, 6 gives "×6" with it.
    return InspEventCount{u'×' + QString::number(*event.count), *event.count >= 6};
}

namespace {
// Shared by the two functions below, so the shown age and the moment it counts from use the same
// timestamp. The choice goes by presence: a last time that is there but unreadable is not replaced
// by the first.
const std::optional<QString> &eventAgeTime(const kube::KubeEvent &event)
{
    return event.lastTimestamp ? event.lastTimestamp : event.firstTimestamp;
}
} // namespace

QString eventAge(const kube::KubeEvent &event, const QDateTime &now)
{
    return OBRETime::text(eventAgeTime(event).value_or(QString()), OBRETime::Style::relativeShort, now);
}

qint64 eventAgeSinceMs(const kube::KubeEvent &event)
{
    return k8sAgeSinceMs(eventAgeTime(event));
}

} // namespace obre
