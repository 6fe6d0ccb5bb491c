#include "core/OBRETime.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// The review versions the configuration's webhooks accept, each named once.
template<class Configuration>
QString reviewVersions(const Configuration &configuration)
{
    QStringList versions;
    for (const kube::AdmissionWebhook &webhook : configuration.webhooks.value_or(QList<kube::AdmissionWebhook>()))
        for (const QString &version : webhook.admissionReviewVersions.value_or(QStringList()))
            if (!versions.contains(version))
                versions.append(version);
    return versions.join(u',');
}

// Mutating and validating configurations share their columns.
template<class Configuration>
K8sKindTable webhooksTable(QString layoutKey, QString emptyText)
{
    return K8sKindTable::cells<Configuration>(
        std::move(layoutKey), std::move(emptyText), K8sFilterRule::searchOnly,
        {{kinds::flexName(),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              kinds::addNameWithChip(row, configuration.hasFailOpenPolicy(), QStringLiteral("fail-open"),
                                     kinds::cell::warning,
                                     QStringLiteral("One or more webhooks use failurePolicy: Ignore \u2014 admission "
                                                    "errors silently pass"));
          }},
         {kinds::column("webhookCount", "HOOKS", 56, 44),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              kinds::addCount(row, configuration.webhooks ? configuration.webhooks->size() : 0);
              kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::semibold);
          }},
         {kinds::column("failure", "FAILURE", 90, 60),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              const QString failure =
                  kube::failurePolicySummary(configuration.webhooks.value_or(QList<kube::AdmissionWebhook>()));
              kinds::add(row, failure);
              kinds::style(row, failure.contains(u"Ignore") ? kinds::cell::warning : kinds::cell::secondary, 105,
                           K8sCellStyle::medium);
          }},
         {kinds::column("sideEffects", "SIDE FX", 110, 70),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              kinds::add(row,
                         kube::sideEffectsSummary(configuration.webhooks.value_or(QList<kube::AdmissionWebhook>())));
              kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
          }},
         {kinds::column("backend", "BACKEND", 220, 80),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              kinds::add(row, kube::backendSummary(configuration.webhooks.value_or(QList<kube::AdmissionWebhook>())));
          }},
         {kinds::unsortable("reviewVers", "REVIEW", 88, 60),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              kinds::add(row, reviewVersions(configuration));
              kinds::style(row, kinds::cell::muted, 100, K8sCellStyle::regular, 70);
          }},
         kinds::ageCell<Configuration>()});
}

} // namespace

// The autoscaling, coordination, admission and replication-controller kinds.

K8sKindDescriptor hpasKind()
{
    return describeKind<kube::HorizontalPodAutoscaler>(
        {.resource = K8sResource::hpas,
         .api = {QStringLiteral("autoscaling"), QStringLiteral("v2"), QStringLiteral("horizontalpodautoscalers")},
         .logName = QStringLiteral("hpas"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::HorizontalPodAutoscaler>(
             QStringLiteral("hpas"), QStringLiteral("No HorizontalPodAutoscalers found"),
             K8sFilterRule::namespaceAndSearch,
             {kinds::nameCell<kube::HorizontalPodAutoscaler>(),
              kinds::namespaceCell<kube::HorizontalPodAutoscaler>(),
              {kinds::column("target", "TARGET", 200, 100),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::add(row, hpa.scaleTargetText());
               }},
              {kinds::column("replicas", "REPLICAS", 110, 80),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   const qint64 current = hpa.status ? hpa.status->currentReplicas.value_or(0) : 0;
                   const auto &spec = hpa.spec;
                   kinds::add(row,
                              QStringLiteral("%1 (%2\u2013%3)")
                                  .arg(current)
                                  .arg(spec ? spec->minReplicas.value_or(1) : 1)
                                  .arg(spec ? spec->maxReplicas.value_or(0) : 0),
                              current);
               }},
              {kinds::column("cpuTarget", "CPU TGT", 70, 56),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::add(row, hpa.targetText(QStringLiteral("cpu")));
               }},
              {kinds::column("memTarget", "MEM TGT", 70, 56),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::add(row, hpa.targetText(QStringLiteral("memory")));
               }},
              {kinds::unsortable("cpuCurrent", "CPU NOW", 70, 56),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::add(row, hpa.currentText(QStringLiteral("cpu")));
               }},
              {kinds::unsortable("memCurrent", "MEM NOW", 70, 56),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::add(row, hpa.currentText(QStringLiteral("memory")));
               }},
              {kinds::unsortable("scaling", "SCALING", 92, 70),
               +[](K8sRow &row, const kube::HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::add(row,
                              hpa.isScalingLimited()      ? QStringLiteral("Limited")
                                  : hpa.isScalingActive() ? QStringLiteral("Active")
                                                          : QStringLiteral("Inactive"));
               }},
              kinds::ageCell<kube::HorizontalPodAutoscaler>()})});
}

K8sKindDescriptor replicationControllersKind()
{
    return describeKind<kube::ReplicationController>(
        {.resource = K8sResource::replicationControllers,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("replicationcontrollers")},
         .logName = QStringLiteral("replicationControllers"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::ReplicationController>(
             QStringLiteral("replicationcontrollers"), QStringLiteral("No ReplicationControllers found"),
             K8sFilterRule::namespaceAndSearch,
             {{kinds::statusDot(),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   const qint64 desired = controller.spec ? controller.spec->replicas.value_or(0) : 0;
                   const qint64 ready = controller.status ? controller.status->readyReplicas.value_or(0) : 0;
                   row.statusColor = ready >= desired ? kinds::healthy : (ready > 0 ? kinds::warning : kinds::error);
                   kinds::addDot(row);
               }},
              kinds::nameCell<kube::ReplicationController>(),
              kinds::namespaceCell<kube::ReplicationController>(),
              {kinds::column("desired", "DESIRED", 64, 50),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   kinds::addCount(row, controller.spec ? controller.spec->replicas.value_or(0) : 0);
               }},
              {kinds::column("current", "CURRENT", 64, 50),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   kinds::addCount(row, controller.status ? controller.status->replicas.value_or(0) : 0);
               }},
              {kinds::column("ready", "READY", 64, 50),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   kinds::addCount(row, controller.status ? controller.status->readyReplicas.value_or(0) : 0);
               }},
              {kinds::unsortable("containers", "CONTAINERS", 160, 80),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   kinds::add(row, controller.containerNames().join(QStringLiteral(", ")));
               }},
              {kinds::unsortable("images", "IMAGES", 240, 100),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   kinds::add(row, controller.containerImages().join(QStringLiteral(", ")));
               }},
              {kinds::unsortable("selector", "SELECTOR", 200, 100),
               +[](K8sRow &row, const kube::ReplicationController &controller, const QDateTime &) {
                   kinds::add(row, controller.selectorText());
               }},
              kinds::ageCell<kube::ReplicationController>()})});
}

K8sKindDescriptor leasesKind()
{
    return describeKind<kube::Lease>(
        {.resource = K8sResource::leases,
         .api = {QStringLiteral("coordination.k8s.io"), QStringLiteral("v1"), QStringLiteral("leases")},
         .logName = QStringLiteral("leases"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::Lease>(
             QStringLiteral("leases"), QStringLiteral("No Leases found"), K8sFilterRule::namespaceAndSearch,
             {kinds::nameCell<kube::Lease>(),
              kinds::namespaceCell<kube::Lease>(),
              {kinds::column("holder", "HOLDER", 240, 100),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   const QString holder = lease.spec ? kinds::text(lease.spec->holderIdentity) : QString();
                   if (holder.isEmpty())
                       kinds::addDash(row);
                   else
                       kinds::add(row, holder);
               }},
              {kinds::column("renewTime", "RENEW", 70, 54),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   const QString renewed = lease.spec ? kinds::text(lease.spec->renewTime) : QString();
                   const auto at = OBRETime::parseISO(renewed);
                   kinds::add(row, OBRETime::text(renewed, OBRETime::Style::relativeShort),
                              at ? QVariant(at->toSecsSinceEpoch()) : QVariant());
                   kinds::style(row, kinds::cell::secondary, 100);
                   kinds::setTooltip(row, OBRETime::text(renewed, OBRETime::Style::full));
               }},
              {kinds::column("duration", "DURATION", 70, 56),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   kinds::add(row, lease.durationText(), lease.spec ? lease.spec->leaseDurationSeconds.value_or(0) : 0);
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("transitions", "TRANS", 56, 44),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   const qint64 transitions = lease.spec ? lease.spec->leaseTransitions.value_or(0) : 0;
                   kinds::addCount(row, transitions);
                   kinds::style(row, transitions >= 4 ? kinds::cell::warning : kinds::cell::secondary, 105,
                                K8sCellStyle::medium);
                   if (transitions >= 4)
                       kinds::setTooltip(row, QStringLiteral("High transitions count \u2014 leader churn"));
               }},
              kinds::ageCell<kube::Lease>()})});
}

K8sKindDescriptor mutatingWebhooksKind()
{
    return describeKind<kube::MutatingWebhookConfiguration>(
        {.resource = K8sResource::mutatingWebhooks,
         .api = {QStringLiteral("admissionregistration.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("mutatingwebhookconfigurations"), false},
         .logName = QStringLiteral("mutatingWebhooks"),
         .tier = K8sRefreshTier::further,
         .table = webhooksTable<kube::MutatingWebhookConfiguration>(
             QStringLiteral("mutatingwebhooks"), QStringLiteral("No MutatingWebhookConfigurations found"))});
}

K8sKindDescriptor validatingWebhooksKind()
{
    return describeKind<kube::ValidatingWebhookConfiguration>(
        {.resource = K8sResource::validatingWebhooks,
         .api = {QStringLiteral("admissionregistration.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("validatingwebhookconfigurations"), false},
         .logName = QStringLiteral("validatingWebhooks"),
         .tier = K8sRefreshTier::further,
         .table = webhooksTable<kube::ValidatingWebhookConfiguration>(
             QStringLiteral("validatingwebhooks"), QStringLiteral("No ValidatingWebhookConfigurations found"))});
}

} // namespace obre
