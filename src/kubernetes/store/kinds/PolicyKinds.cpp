/*
 * Describes the policy and scheduling kinds: quotas, limit ranges, disruption budgets, priority
 * classes and runtime classes. Each public function returns a descriptor that pairs an API
 * resource with a table of columns and cell functions. Two local helpers carry the shared
 * formatting, one for used-against-hard quota texts and one for a container limit with its sort
 * key. Namespaced kinds show a namespace and filter by it, while the cluster-scoped ones filter by
 * search alone. A cell function has to add one cell on each path, since cells meet their columns
 * by position.
 */
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// "used / hard", or "—" for a dimension the quota does not limit.
QString usageText(const kube::QuotaUsage &usage)
{
    // With 2 used of a hard limit of 10 this gives "2 / 10". The quantities are joined as the
    // strings they are, without converting units.
    return usage.isPresent ? usage.used + QStringLiteral(" / ") + usage.hard : QStringLiteral("\u2014");
}

// A figure of the item that governs containers, sorted by its quantity ("—" and missing: 0).
void limitCell(K8sRow &row, const kube::LimitRange &range, std::optional<kube::Labels> kube::LimitRangeItem::*map,
               const char *resource)
{
    // A LimitRange can hold items for pods, containers and volume claims; these columns show the
    // container item only. The item is held by value here, so the map references below stay valid
    // until the cell is added.
    const std::optional<kube::LimitRangeItem> item = range.containerItem();
    const QString key = QLatin1StringView(resource);
    // The pointer to member picks which map to read, such as the defaults, the maxima or the
    // minima. The tests run from the outside in: an item, then the map, then the key. If one
    // fails, the value stays unset, which keeps a missing limit apart from a limit that is
    // present.
    const std::optional<QString> value = item && (*item.*map) && (*item.*map)->contains(key)
        ? std::optional<QString>((*item.*map)->value(key))
        : std::nullopt;
    // The key comes from the quantity, not its text. "500m" is half a CPU and belongs below "2",
    // although as text "2" would come first.
    kinds::add(row, value.value_or(QStringLiteral("\u2014")), kinds::quantityKey(value));
}

} // namespace

// The policy and scheduling kinds.

K8sKindDescriptor resourceQuotasKind()
{
    // The usage columns are unsortable because each holds a used and a hard figure in one text,
    // which gives no single value to order by.
    return describeKind<kube::ResourceQuota>(
        {.resource = K8sResource::resourceQuotas,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("resourcequotas")},
         .logName = QStringLiteral("resourceQuotas"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::ResourceQuota>(
             QStringLiteral("resourcequotas"), QStringLiteral("No ResourceQuotas found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::ResourceQuota>(),
              kinds::namespaceCell<kube::ResourceQuota>(),
              {kinds::unsortable("cpuReq", "CPU REQ", 110, 80),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   // Two names are passed because Kubernetes lets a quota limit CPU requests as
                   // either "requests.cpu" or the short form "cpu".
                   kinds::add(row, usageText(quota.usage({"requests.cpu", "cpu"})));
               }},
              {kinds::unsortable("cpuLim", "CPU LIM", 110, 80),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   // Limits have no short form in Kubernetes, so only the full name is looked up.
                   // The plain "cpu" means requests and would be wrong here.
                   kinds::add(row, usageText(quota.usage({"limits.cpu"})));
               }},
              {kinds::unsortable("memReq", "MEM REQ", 120, 80),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   // Memory follows the same pattern as CPU: the short name "memory" stands for
                   // the requests.
                   kinds::add(row, usageText(quota.usage({"requests.memory", "memory"})));
               }},
              {kinds::unsortable("memLim", "MEM LIM", 120, 80),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   kinds::add(row, usageText(quota.usage({"limits.memory"})));
               }},
              {kinds::unsortable("pods", "PODS", 80, 60),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   // Counts pods rather than a quantity, but goes through the same text form, so 3
                   // of 20 pods reads "3 / 20".
                   kinds::add(row, usageText(quota.usage({"pods"})));
               }},
              {kinds::unsortable("storage", "STORAGE", 120, 70),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   // Storage has its own method on the model instead of a list of names passed
                   // from here.
                   kinds::add(row, usageText(quota.storageUsage()));
               }},
              {kinds::unsortable("objects", "OBJECTS", 200, 80),
               +[](K8sRow &row, const kube::ResourceQuota &quota, const QDateTime &) {
                   // One cell sums up the object limits as text, so they don't each need a column.
                   kinds::add(row, quota.objectsText());
               }},
              kinds::ageCell<kube::ResourceQuota>()})});
}

// The six limit columns differ only in the map and the resource name they hand to limitCell. A
// further figure takes another column with the matching pair.
K8sKindDescriptor limitRangesKind()
{
    return describeKind<kube::LimitRange>(
        {.resource = K8sResource::limitRanges,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("limitranges")},
         .logName = QStringLiteral("limitRanges"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::LimitRange>(
             QStringLiteral("limitranges"), QStringLiteral("No LimitRanges found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::LimitRange>(),
              kinds::namespaceCell<kube::LimitRange>(),
              {kinds::column("types", "TYPES", 110, 70),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   // Covers the types of the range's items, while the limit columns after it look
                   // at the container item alone. A range that only governs volume claims
                   // therefore shows a type but dashes for its limits.
                   kinds::add(row, range.typesText());
               }},
              {kinds::column("defaultCPU", "DEF CPU", 70, 56),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   // These are the limits given to a container that sets none itself. Kubernetes
                   // keeps default requests in a separate map, which isn't shown in this table.
                   limitCell(row, range, &kube::LimitRangeItem::defaultLimits, "cpu");
               }},
              {kinds::column("defaultMem", "DEF MEM", 80, 60),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   limitCell(row, range, &kube::LimitRangeItem::defaultLimits, "memory");
               }},
              {kinds::column("maxCPU", "MAX CPU", 70, 56),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   // The upper bound for a single container, not a total for the namespace.
                   limitCell(row, range, &kube::LimitRangeItem::max, "cpu");
               }},
              {kinds::column("maxMem", "MAX MEM", 80, 60),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   limitCell(row, range, &kube::LimitRangeItem::max, "memory");
               }},
              {kinds::column("minCPU", "MIN CPU", 70, 56),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   limitCell(row, range, &kube::LimitRangeItem::min, "cpu");
               }},
              {kinds::column("minMem", "MIN MEM", 80, 60),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   limitCell(row, range, &kube::LimitRangeItem::min, "memory");
               }},
              {kinds::unsortable("maxRatio", "MAX RATIO", 92, 70),
               +[](K8sRow &row, const kube::LimitRange &range, const QDateTime &) {
                   // The ratio limits how far a container's limit may exceed its request. The
                   // model renders it as one text, so the column is unsortable.
                   kinds::add(row, range.maxRatioText());
               }},
              kinds::ageCell<kube::LimitRange>()})});
}

K8sKindDescriptor pdbsKind()
{
    return describeKind<kube::PodDisruptionBudget>(
        {.resource = K8sResource::pdbs,
         .api = {QStringLiteral("policy"), QStringLiteral("v1"), QStringLiteral("poddisruptionbudgets")},
         .logName = QStringLiteral("pdbs"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::PodDisruptionBudget>(
             QStringLiteral("pdbs"), QStringLiteral("No PodDisruptionBudgets found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::PodDisruptionBudget>(),
              kinds::namespaceCell<kube::PodDisruptionBudget>(),
              {kinds::unsortable("minAvail", "MIN AVAIL", 80, 60),
               +[](K8sRow &row, const kube::PodDisruptionBudget &budget, const QDateTime &) {
                   kinds::add(row, budget.minAvailableText());
               }},
              {kinds::unsortable("maxUnavail", "MAX UNAVAIL", 90, 70),
               +[](K8sRow &row, const kube::PodDisruptionBudget &budget, const QDateTime &) {
                   kinds::add(row, budget.maxUnavailableText());
               }},
              {kinds::column("healthy", "HEALTHY", 84, 60),
               +[](K8sRow &row, const kube::PodDisruptionBudget &budget, const QDateTime &) {
                   // A missing status and a missing counter both show 0.
                   kinds::addCount(row, budget.status ? budget.status->currentHealthy.value_or(0) : 0);
               }},
              {kinds::column("allowed", "ALLOWED", 70, 56),
               +[](K8sRow &row, const kube::PodDisruptionBudget &budget, const QDateTime &) {
                   kinds::addCount(row, budget.status ? budget.status->disruptionsAllowed.value_or(0) : 0);
               }},
              {kinds::column("selector", "SELECTOR", 220, 100),
               +[](K8sRow &row, const kube::PodDisruptionBudget &budget, const QDateTime &) {
                   kinds::add(row, budget.selectorText());
               }},
              {kinds::unsortable("status", "STATUS", 110, 70),
               +[](K8sRow &row, const kube::PodDisruptionBudget &budget, const QDateTime &) {
                   // The label depends on the allowed disruptions alone: 1 or more reads "OK",
                   // while 0, a missing counter or a missing status reads "Blocking".
                   const qint64 allowed = budget.status ? budget.status->disruptionsAllowed.value_or(0) : 0;
                   kinds::add(row, allowed > 0 ? QStringLiteral("OK") : QStringLiteral("Blocking"));
               }},
              kinds::ageCell<kube::PodDisruptionBudget>()})});
}

// PriorityClass is cluster-scoped, so there is no namespace cell. The fields this table reads are
// optional in the model and fall back to a default or a dash, so an incomplete object still fills
// its row.
K8sKindDescriptor priorityClassesKind()
{
    return describeKind<kube::PriorityClass>(
        {.resource = K8sResource::priorityClasses,
         .api = {QStringLiteral("scheduling.k8s.io"), QStringLiteral("v1"), QStringLiteral("priorityclasses"), false},
         .logName = QStringLiteral("priorityClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::PriorityClass>(
             QStringLiteral("priorityclasses"), QStringLiteral("No PriorityClasses found"), K8sFilterRule::searchOnly,
             {
              {kinds::flexName(),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   // The threshold is inclusive: 1,000,000,000 gets the chip and 999,999,999
                   // doesn't. A class without a value counts as 0 and so gets none.
                   kinds::addNameWithChip(row, priority.value.value_or(0) >= 1'000'000'000, QStringLiteral("system"),
                                          kinds::cell::gpu,
                                          QStringLiteral("Reserved system-critical priority range "
                                                         "(\u2265 1,000,000,000)"));
               }},
              {kinds::column("value", "VALUE", 80, 60),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   // Added as a number, so 1000 sorts above 200, where text order would put it
                   // below. Negative priorities are valid in Kubernetes and are passed on
                   // unchanged.
                   kinds::addCount(row, priority.value.value_or(0));
                   kinds::style(row, kinds::cell::name, 110, K8sCellStyle::semibold);
               }},
              {kinds::column("default", "DEFAULT", 64, 50),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   // A missing field means the class isn't the global default.
                   kinds::addCheck(row, priority.globalDefault.value_or(false),
                                   QStringLiteral("Global default \u2014 applied to Pods without an explicit "
                                                  "priorityClassName"));
               }},
              {kinds::column("preemption", "PREEMPTION", 140, 80),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   // Kubernetes uses PreemptLowerPriority when the field is unset, so the cell
                   // shows the policy in effect. The other value, "Never", is shown as given.
                   kinds::add(row, priority.preemptionPolicy.value_or(QStringLiteral("PreemptLowerPriority")));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              {kinds::column("description", "DESCRIPTION", 240, 80),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   const QString description = kinds::text(priority.description);
                   // The early return leaves the dash as the only cell. Falling through would add
                   // a second one and push the age out of its column.
                   if (description.isEmpty()) {
                       kinds::addDash(row);
                       return;
                   }
                   kinds::add(row, description);
                   kinds::style(row, kinds::cell::secondary);
                   // A description can be much longer than its column, so the whole text is also
                   // available as a tooltip.
                   kinds::setTooltip(row, description);
               }},
              kinds::ageCell<kube::PriorityClass>()})});
}

// RuntimeClass is cluster-scoped too. Its table needs only one column of its own, the handler,
// between name and age.
K8sKindDescriptor runtimeClassesKind()
{
    return describeKind<kube::RuntimeClass>(
        {.resource = K8sResource::runtimeClasses,
         .api = {QStringLiteral("node.k8s.io"), QStringLiteral("v1"), QStringLiteral("runtimeclasses"), false},
         .logName = QStringLiteral("runtimeClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::RuntimeClass>(
             QStringLiteral("runtimeclasses"), QStringLiteral("No RuntimeClasses found"), K8sFilterRule::searchOnly,
             {
              kinds::nameCell<kube::RuntimeClass>(),
              {kinds::column("handler", "HANDLER", 220, 80),
               +[](K8sRow &row, const kube::RuntimeClass &runtime, const QDateTime &) {
                   // The handler names the runtime configuration that a node's container runtime
                   // should use. Either branch adds one cell, a dash when the name is missing or
                   // empty, so the age stays in place.
                   const QString handler = kinds::text(runtime.handler);
                   if (handler.isEmpty())
                       kinds::addDash(row);
                   else
                       kinds::add(row, handler);
               }},
              kinds::ageCell<kube::RuntimeClass>()})});
}

} // namespace obre
