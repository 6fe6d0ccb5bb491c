#include "core/OBRETime.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

K8sRow eventRow(const kube::KubeEvent &event, const QDateTime &now)
{
    const auto &meta = event.metadata;
    K8sRow row =
        kinds::baseRow(event.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const QString type = event.type.value_or(QString());
    const bool warning = type == u"Warning";
    row.statusColor = warning ? kinds::warning : kinds::tertiary;
    // A symbol alone: a warning triangle, else an information mark; sorts by the type.
    const QRgb tint = warning ? kinds::cell::warning : kinds::cell::link;
    kinds::add(row, QString(), type);
    kinds::style(row, tint, 90, K8sCellStyle::regular);
    kinds::setRuns(row, {kinds::symbolRun(warning ? "exclamationmark.triangle.fill" : "info.circle.fill", tint, 90)});
    kinds::add(row, kinds::text(event.reason));
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
    // The involved object's name alone, never its kind.
    kinds::add(row, event.involvedObject ? kinds::text(event.involvedObject->name) : QString());
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
    kinds::add(row, kinds::text(event.message));
    kinds::style(row, kinds::cell::name, 100, K8sCellStyle::regular);
    // How long ago the event last happened, with the full date as tooltip; sorted by when the
    // event object was created, as every age column is.
    const std::optional<QDateTime> last = OBRETime::parseISO(kinds::text(event.lastTimestamp));
    kinds::addAgeSince(row, last, meta ? meta->creationTimestamp : std::nullopt, now);
    kinds::style(row, kinds::cell::secondary, 90, K8sCellStyle::regular);
    if (last)
        kinds::setTooltip(row, OBRETime::fullText(*last));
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
