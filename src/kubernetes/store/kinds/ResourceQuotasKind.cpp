#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

using kube::ResourceQuota;

// "over" beyond a hard limit, else "pressure" at 95 % of one; the six shown dimensions only.
void quotaName(K8sRow &row, const ResourceQuota &quota, const QDateTime &)
{
    QList<kinds::Hint> hints;
    if (quota.hasExhaustedUsage())
        hints.append({QStringLiteral("over"), kinds::cell::critical,
                      QStringLiteral("Used > hard \u2014 quota was tightened after over-consumption")});
    else if (quota.hasHighUsage())
        hints.append({QStringLiteral("pressure"), kinds::cell::error,
                      QStringLiteral("\u2265" "95% of at least one quota dimension")});
    kinds::addNameWithHints(row, hints);
}

template<auto usage>
kinds::Cell<ResourceQuota> quotaCell(const char *id, const char *label, double width, double minWidth)
{
    return {kinds::unsortable(id, label, width, minWidth),
            +[](K8sRow &row, const ResourceQuota &quota, const QDateTime &) { kinds::addQuota(row, usage(quota)); }};
}

} // namespace

K8sKindDescriptor resourceQuotasKind()
{
    return describeKind<ResourceQuota>(
        {.resource = K8sResource::resourceQuotas,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("resourcequotas")},
         .logName = QStringLiteral("resourceQuotas"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<ResourceQuota>(
             QStringLiteral("resourcequotas"), QStringLiteral("No ResourceQuotas found"), K8sFilterRule::namespaceAndSearch,
             {{kinds::flexName(), &quotaName},
              kinds::namespaceCell<ResourceQuota>(),
              quotaCell<[](const ResourceQuota &q) { return q.usage({"requests.cpu", "cpu"}); }>("cpuReq", "CPU REQ",
                                                                                                  110, 80),
              quotaCell<[](const ResourceQuota &q) { return q.usage(QStringLiteral("limits.cpu")); }>(
                  "cpuLim", "CPU LIM", 110, 80),
              quotaCell<[](const ResourceQuota &q) { return q.usage({"requests.memory", "memory"}); }>(
                  "memReq", "MEM REQ", 120, 80),
              quotaCell<[](const ResourceQuota &q) { return q.usage(QStringLiteral("limits.memory")); }>(
                  "memLim", "MEM LIM", 120, 80),
              quotaCell<[](const ResourceQuota &q) { return q.usage(QStringLiteral("pods")); }>("pods", "PODS", 80, 60),
              quotaCell<[](const ResourceQuota &q) { return q.storageUsage(); }>("storage", "STORAGE", 120, 70),
              {kinds::unsortable("objects", "OBJECTS", 200, 80),
               +[](K8sRow &row, const ResourceQuota &quota, const QDateTime &) {
                   const QString summary = quota.objectsText();
                   if (summary.isEmpty()) {
                       kinds::addDash(row);
                       return;
                   }
                   kinds::add(row, summary);
                   kinds::style(row, kinds::cell::secondary, 100, K8sCellStyle::regular);
               }},
              kinds::ageCell<ResourceQuota>()})});
}

} // namespace obre
