/*
 * Describes the PodDisruptionBudget kind and the table that shows whether a budget leaves room to
 * evict pods. Each column carries its own cell function, and these read the budget's spec through
 * text helpers on the model and its status counts through one local helper. The name cell also
 * gathers hints about the selector and the remaining slack. The blocking test is made both for
 * those hints and for the status chip, so the two agree.
 */
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::PodDisruptionBudget;

// What the budget's selector reaches, then whether it blocks a drain or has little slack.
QList<kinds::Hint> budgetHints(const PodDisruptionBudget &budget)
{
    // The order of appending is the order of the hints: the selector hint comes first, then the
    // slack hint. A budget can end up with none, one or two.
    QList<kinds::Hint> hints;
    // An empty selector is handled in two ways, matching no pods or covering the whole namespace,
    // and the model decides which applies. A budget that selects particular pods gets no hint
    // here.
    switch (budget.reach()) {
    case PodDisruptionBudget::Reach::noPods:
        hints.append({QStringLiteral("no selector"), kinds::cell::error,
                      QStringLiteral("Empty selector \u2014 PDB does not match any pods")});
        break;
    case PodDisruptionBudget::Reach::everyPod:
        hints.append({QStringLiteral("all pods"), kinds::cell::warning,
                      QStringLiteral("Empty selector \u2014 PDB covers every pod in its namespace")});
        break;
    case PodDisruptionBudget::Reach::selected:
        break;
    }
    // Blocking is tested before tight, so a budget gets at most one of the two and the more
    // serious one wins.
    if (budget.isBlocking())
        hints.append({QStringLiteral("blocking"), kinds::cell::error,
                      QStringLiteral("disruptionsAllowed=0 \u2014 would reject voluntary evictions (drain)")});
    else if (budget.isTight())
        hints.append({QStringLiteral("tight"), kinds::cell::warning,
                      QStringLiteral("Healthy pods barely above the required minimum")});
    return hints;
}

// Takes a pointer to member, so one helper serves each optional counter of the status. A missing
// status and a missing field both give 0.
qint64 statusCount(const PodDisruptionBudget &budget, std::optional<qint64> kube::PDBStatus::*field)
{
    // The inner parentheses are needed: a member call binds tighter than .*, so without them
    // value_or would be applied to the pointer to member instead of the field.
    return budget.status ? ((*budget.status).*field).value_or(0) : 0;
}

} // namespace

K8sKindDescriptor pdbsKind()
{
    return describeKind<PodDisruptionBudget>(
        {.resource = K8sResource::pdbs,
         .api = {QStringLiteral("policy"), QStringLiteral("v1"), QStringLiteral("poddisruptionbudgets")},
         .logName = QStringLiteral("pdbs"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<PodDisruptionBudget>(
             QStringLiteral("pdbs"), QStringLiteral("No PodDisruptionBudgets found"), K8sFilterRule::namespaceAndSearch,
             {{kinds::flexName(),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   // Stands in for the plain name cell used by other kinds, so that the hints sit
                   // beside the name.
                   kinds::addNameWithHints(row, budgetHints(budget));
               }},
              kinds::namespaceCell<PodDisruptionBudget>(),
              {kinds::unsortable("minAvail", "MIN AVAIL", 80, 60),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   // The value may be a number or a percentage in Kubernetes, so it is shown as
                   // text and the column can't be sorted.
                   kinds::add(row, budget.minAvailableText());
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::unsortable("maxUnavail", "MAX UNAVAIL", 90, 70),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   kinds::add(row, budget.maxUnavailableText());
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("healthy", "HEALTHY", 84, 60),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   const qint64 healthy = statusCount(budget, &kube::PDBStatus::currentHealthy);
                   const qint64 desired = statusCount(budget, &kube::PDBStatus::desiredHealthy);
                   // Shows healthy over desired but sorts by the healthy count alone: "2/3" and
                   // "2/2" have the same key.
                   kinds::add(row, QStringLiteral("%1/%2").arg(healthy).arg(desired), healthy);
                   // The order of the tests matters. With 3 desired, 2 healthy is an error, 3 or 4
                   // is a warning, and 5 gets the normal colour. A desired count of 0 is caught
                   // first; otherwise 0 or 1 healthy pods would be shown as a warning.
                   const QRgb color = desired <= 0           ? kinds::cell::name
                       : healthy < desired                   ? kinds::cell::error
                       : healthy <= desired + 1              ? kinds::cell::warning
                                                             : kinds::cell::name;
                   kinds::style(row, color, 105, K8sCellStyle::semibold);
               }},
              {kinds::column("allowed", "ALLOWED", 70, 56),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   const qint64 allowed = statusCount(budget, &kube::PDBStatus::disruptionsAllowed);
                   kinds::addCount(row, allowed);
                   // Zero allowed disruptions takes the error colour. Because statusCount turns
                   // missing values into 0, a budget without a status looks the same here.
                   kinds::style(row, allowed == 0 ? kinds::cell::error : kinds::cell::name, 105,
                                K8sCellStyle::semibold);
               }},
              {kinds::column("selector", "SELECTOR", 220, 100),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   const QString selector = budget.selectorText();
                   kinds::addPresent(row, selector, K8sCellStyle::regular, selector);
               }},
              {kinds::unsortable("status", "STATUS", 110, 70),
               +[](K8sRow &row, const PodDisruptionBudget &budget, const QDateTime &) {
                   // The label is stored as the cell's text and drawn again as a chip, so the text
                   // and the chip always match.
                   const bool blocking = budget.isBlocking();
                   const QString label = blocking ? QStringLiteral("blocking") : QStringLiteral("ready");
                   kinds::add(row, label);
                   kinds::setRuns(row, {kinds::chip(label, blocking ? kinds::cell::error : kinds::cell::active)});
               }},
              kinds::ageCell<PodDisruptionBudget>()})});
}

} // namespace obre
