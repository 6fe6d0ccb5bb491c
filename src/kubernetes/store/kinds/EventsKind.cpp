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
    QString object;
    if (event.involvedObject)
        object = event.involvedObject->kind.value_or(QString()) + u'/' + event.involvedObject->name.value_or(QString());
    kinds::add(row, type);
    kinds::add(row, event.reason.value_or(QString()));
    kinds::add(row, object);
    kinds::add(row, event.message.value_or(QString()));
    const qint64 count = event.count.value_or(1);
    kinds::add(row, QString::number(count), count);
    kinds::addAge(row, event.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable eventsTable()
{
    return K8sKindTable::of<kube::KubeEvent>(QStringLiteral("No events"), K8sFilterRule::events,
                                             {{QStringLiteral("Type"), 80},
                                              {QStringLiteral("Reason"), 140},
                                              {QStringLiteral("Object"), 220},
                                              {QStringLiteral("Message"), 420},
                                              {QStringLiteral("Count"), 60, Qt::AlignRight | Qt::AlignVCenter},
                                              {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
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
