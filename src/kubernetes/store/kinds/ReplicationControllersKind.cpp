#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::ReplicationController;

// At most one hint: a controller that matches no pods, then one short of ready pods.
QList<kinds::Hint> controllerHints(const ReplicationController &controller)
{
    if (controller.selector().isEmpty())
        return {{QStringLiteral("no selector"), kinds::cell::error,
                 QStringLiteral("Empty selector \u2014 RC will not match any pods")}};
    if (controller.isUnderReplicated())
        return {{QStringLiteral("unhealthy"), kinds::cell::warning, QStringLiteral("Ready replicas below desired")}};
    return {};
}

// A list of texts in the secondary colour, or the muted "—" when empty.
void listCell(K8sRow &row, const QStringList &items, const QString &tooltip)
{
    if (items.isEmpty()) {
        kinds::addDash(row);
        kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::regular, 50);
        return;
    }
    kinds::add(row, items.join(QStringLiteral(", ")));
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
    kinds::setTooltip(row, tooltip);
}

} // namespace

K8sKindDescriptor replicationControllersKind()
{
    return describeKind<ReplicationController>(
        {.resource = K8sResource::replicationControllers,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("replicationcontrollers")},
         .logName = QStringLiteral("replicationControllers"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<ReplicationController>(
             QStringLiteral("replicationcontrollers"), QStringLiteral("No ReplicationControllers found"),
             K8sFilterRule::namespaceAndSearch,
             {{kinds::statusDot(),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   row.statusColor = controller.isSettled() ? QLatin1StringView("#22C55E") : kinds::warning;
                   kinds::addDot(row);
               }},
              {kinds::flexName(),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   kinds::addNameWithHints(row, controllerHints(controller));
               }},
              kinds::namespaceCell<ReplicationController>(),
              {kinds::column("desired", "DESIRED", 64, 50),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   kinds::addCount(row, controller.desiredReplicas());
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              {kinds::column("current", "CURRENT", 64, 50),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   kinds::addCount(row, controller.status ? controller.status->replicas.value_or(0) : 0);
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              {kinds::column("ready", "READY", 64, 50),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   kinds::add(row,
                              QStringLiteral("%1/%2").arg(controller.readyReplicas()).arg(controller.desiredReplicas()),
                              controller.readyReplicas());
                   kinds::style(row, controller.isSettled() ? kinds::cell::name : kinds::cell::warning, 105,
                                K8sCellStyle::semibold);
               }},
              {kinds::unsortable("containers", "CONTAINERS", 160, 80),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   listCell(row, controller.containerNames(), {});
               }},
              {kinds::unsortable("images", "IMAGES", 240, 100),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   const QStringList images = controller.containerImages();
                   listCell(row, images, images.join(u'\n'));
                   // Registry paths share their start; the tag at the end tells images apart.
                   kinds::elideMiddle(row);
               }},
              {kinds::unsortable("selector", "SELECTOR", 200, 100),
               +[](K8sRow &row, const ReplicationController &controller, const QDateTime &) {
                   const QString selector = controller.selectorText();
                   listCell(row, selector.isEmpty() ? QStringList() : QStringList{selector}, selector);
               }},
              kinds::ageCell<ReplicationController>()})});
}

} // namespace obre
