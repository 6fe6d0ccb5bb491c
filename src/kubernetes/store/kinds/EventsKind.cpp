#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow eventRow(const kube::KubeEvent &event, const QDateTime &now)
{
    const auto &meta = event.metadata;
    K8sRow row =
        kinds::baseRow(event.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const QString type = event.type.value_or(QString());
    row.statusColor = type == u"Warning" ? kinds::warning : kinds::tertiary;
    const auto &involved = event.involvedObject;
    const QString name = involved ? kinds::text(involved->name) : QString();
    kinds::add(row, type);
    kinds::add(row, kinds::text(event.reason));
    // Shows the involved object's kind with its name; sorts by the name alone.
    kinds::add(row, involved ? kinds::text(involved->kind) + u'/' + name : QString(),
               name.normalized(QString::NormalizationForm_C));
    kinds::add(row, kinds::text(event.message));
    kinds::addAge(row, event.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable eventsTable()
{
    using namespace kinds;
    K8sColumn message = unsortable("message", "MESSAGE", 0, 100);
    message.isFlexible = true;
    return K8sKindTable::of<kube::KubeEvent>(QStringLiteral("events"), QStringLiteral("No events"),
                                             K8sFilterRule::events,
                                             {column("type", "TYPE", 64, 50), column("reason", "REASON", 110, 70),
                                              column("object", "OBJECT", 140, 80), message,
                                              column("age", "AGE", 72, 48)},
                                             &eventRow);
}

} // namespace

K8sKindDescriptor eventsKind()
{
    return describeKind<kube::KubeEvent>({.resource = K8sResource::events,
                                          .api = {{}, QStringLiteral("v1"), QStringLiteral("events")},
                                          .logName = QStringLiteral("events"),
                                          .tier = K8sRefreshTier::core,
                                          .watched = true,
                                          .table = eventsTable()});
}

} // namespace obre
