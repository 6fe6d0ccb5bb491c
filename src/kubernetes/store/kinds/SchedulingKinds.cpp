#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// The scheduling kinds.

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
                   // The chip, not the name, explains the range.
                   QList<kinds::Hint> chips;
                   if (priority.value.value_or(0) >= 1'000'000'000)
                       chips.append({QStringLiteral("system"), kinds::cell::gpu,
                                     QStringLiteral("Reserved system-critical priority range (\u2265 1,000,000,000)")});
                   kinds::addNameWithHints(row, chips);
               }},
              {kinds::column("value", "VALUE", 80, 60),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   kinds::addCount(row, priority.value.value_or(0));
                   kinds::style(row, kinds::cell::name, 110, K8sCellStyle::semibold);
               }},
              {kinds::column("default", "DEFAULT", 64, 50),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   kinds::addCheck(row, priority.globalDefault.value_or(false),
                                   QStringLiteral("Global default \u2014 applied to Pods without an explicit "
                                                  "priorityClassName"));
               }},
              {kinds::column("preemption", "PREEMPTION", 140, 80),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   kinds::add(row, priority.preemptionPolicy.value_or(QStringLiteral("PreemptLowerPriority")));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              {kinds::column("description", "DESCRIPTION", 240, 80),
               +[](K8sRow &row, const kube::PriorityClass &priority, const QDateTime &) {
                   const QString description = kinds::text(priority.description);
                   if (description.isEmpty()) {
                       kinds::addDash(row);
                       kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::regular, 50);
                       return;
                   }
                   kinds::add(row, description);
                   kinds::style(row, kinds::cell::secondary);
                   kinds::setTooltip(row, description);
               }},
              kinds::ageCell<kube::PriorityClass>()})});
}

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
                   const QString handler = kinds::text(runtime.handler);
                   // The dash is as large as a handler would be.
                   if (handler.isEmpty()) {
                       kinds::addDash(row);
                       kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::regular, 50);
                   } else {
                       kinds::add(row, handler);
                       kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
                   }
                   row.styles.last().wraps = true; // a long handler is shown whole, over more lines
               }},
              kinds::ageCell<kube::RuntimeClass>()})});
}

} // namespace obre
