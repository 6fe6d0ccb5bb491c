/*
 * Builds the descriptors of leases and of the two admission webhook configurations: their API
 * group, version and resource name, their refresh tier and their table. A table is a list of
 * pairs, a column and a function that appends that column's cell to the row of one object. Within
 * such a function the cell is added first, and styling, eliding and tooltips follow it. The two
 * webhook kinds get their columns from one template, while leases spell out their own. The cell
 * functions keep no state and read optional fields with a fallback, so a sparse object still
 * yields a full row.
 */
#include "core/OBRETime.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

// The review versions the configuration's webhooks accept, each named once, in ascending order.
template<class Configuration>
QString reviewVersions(const Configuration &configuration)
{
    // A configuration without webhooks, or a webhook without versions, adds nothing, so the result
    // can be an empty text. Webhooks accepting v1beta1,v1 and v1 give "v1,v1beta1".
    QStringList versions;
    for (const kube::AdmissionWebhook &webhook : configuration.webhooks.value_or(QList<kube::AdmissionWebhook>()))
        for (const QString &version : webhook.admissionReviewVersions.value_or(QStringList()))
            if (!versions.contains(version))
                versions.append(version);
    // The order is that of text, not of version numbers: v10 would come before v2.
    versions.sort();
    return versions.join(u',');
}

// Mutating and validating configurations share their columns.
template<class Configuration>
K8sKindTable webhooksTable(QString layoutKey, QString emptyText)
{
    // Works for a type that has an optional webhooks list and hasFailOpenPolicy(). The rule is
    // searchOnly and there is no namespace column, because both configurations are cluster-wide
    // objects. The unary plus turns each lambda into a plain function pointer, so a cell function
    // can't capture anything and has to work from its arguments.
    return K8sKindTable::cells<Configuration>(
        std::move(layoutKey), std::move(emptyText), K8sFilterRule::searchOnly,
        {{kinds::flexName(),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              // The chip, not the name, explains itself.
              QList<kinds::Hint> chips;
              // One webhook with the Ignore policy is enough for the chip; otherwise the list
              // stays empty and the name is added without hints.
              if (configuration.hasFailOpenPolicy())
                  chips.append({QStringLiteral("fail-open"), kinds::cell::warning,
                                QStringLiteral("One or more webhooks use failurePolicy: Ignore \u2014 admission "
                                               "errors silently pass")});
              kinds::addNameWithHints(row, chips);
          }},
         {kinds::column("webhookCount", "HOOKS", 56, 44),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              // An absent list counts as 0, the same as an empty one.
              kinds::addCount(row, configuration.webhooks ? configuration.webhooks->size() : 0);
              kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::semibold);
          }},
         {kinds::column("failure", "FAILURE", 90, 60),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              const QString failure =
                  kube::failurePolicySummary(configuration.webhooks.value_or(QList<kube::AdmissionWebhook>()));
              kinds::add(row, failure);
              // The test looks for Ignore anywhere in the summary, so a configuration that mixes
              // policies is coloured as a warning too. It is case-sensitive and depends on the
              // summary keeping the API's spelling.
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
              kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
              kinds::elideMiddle(row);
          }},
         {kinds::unsortable("reviewVers", "REVIEW", 88, 60),
          +[](K8sRow &row, const Configuration &configuration, const QDateTime &) {
              // The versions are joined into one text for display, and the column is declared
              // unsortable.
              kinds::add(row, reviewVersions(configuration));
              kinds::style(row, kinds::cell::muted, 100, K8sCellStyle::regular, 70);
          }},
         kinds::ageCell<Configuration>()});
}

} // namespace

// The coordination and admission kinds.

K8sKindDescriptor leasesKind()
{
    // The designated initializers must stay in the order in which the descriptor declares its
    // members. Leases live in a namespace, hence the namespace column and the filter rule that
    // includes it; the webhook kinds have neither.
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
                   // A lease without a spec and one whose holder is empty, as after a release,
                   // both end up as the muted dash.
                   const QString holder = lease.spec ? kinds::text(lease.spec->holderIdentity) : QString();
                   if (holder.isEmpty()) {
                       kinds::addDash(row);
                       kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::regular, 50);
                   } else {
                       // Either branch adds exactly one cell, which keeps the cells that follow
                       // under their own columns.
                       kinds::add(row, holder);
                       kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
                       // Holder identities often start with a host or pod name and end in a unique
                       // suffix, so the cut goes in the middle.
                       kinds::elideMiddle(row);
                   }
               }},
              {kinds::column("renewTime", "RENEW", 70, 54),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   // Sorted by the stored text: renew times are RFC 3339 texts of one form, so
                   // the text order is the time order, fractions of a second included.
                   const QString renewed = lease.spec ? kinds::text(lease.spec->renewTime) : QString();
                   // The relative text is what is shown; the stored text goes along as the sort
                   // value, since relative texts don't sort by time.
                   kinds::add(row, OBRETime::text(renewed, OBRETime::Style::relativeShort), renewed);
                   kinds::style(row, kinds::cell::secondary, 100);
                   // The tooltip gives the full time, which the short relative form leaves out.
                   kinds::setTooltip(row, OBRETime::text(renewed, OBRETime::Style::full));
               }},
              {kinds::column("duration", "DURATION", 70, 56),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   // The seconds are passed as the sort value, so 15 comes before 120; compared as
                   // texts, 120 would come first. A missing spec or duration sorts as 0.
                   kinds::add(row, lease.durationText(), lease.spec ? lease.spec->leaseDurationSeconds.value_or(0) : 0);
                   kinds::style(row, kinds::cell::secondary);
               }},
              {kinds::column("transitions", "TRANS", 56, 44),
               +[](K8sRow &row, const kube::Lease &lease, const QDateTime &) {
                   // Kubernetes counts here how often the lease passed from one holder to another.
                   // A missing count is taken as 0.
                   const qint64 transitions = lease.spec ? lease.spec->leaseTransitions.value_or(0) : 0;
                   kinds::addCount(row, transitions);
                   // The warning colour starts at 4: a lease with 3 transitions stays secondary,
                   // one with 4 is marked.
                   kinds::style(row, transitions >= 4 ? kinds::cell::warning : kinds::cell::secondary, 105,
                                K8sCellStyle::medium);
                   // Uses the same limit as the colour above; change both together, or a cell is
                   // coloured without its explanation or explained without its colour.
                   if (transitions >= 4)
                       kinds::setTooltip(row, QStringLiteral("High transitions count \u2014 leader churn"));
               }},
              kinds::ageCell<kube::Lease>()})});
}

// Supplies only what differs from the validating kind: the resource, the API name, the log name,
// the layout key and the empty text. Changes to columns belong in the shared template and reach
// both kinds.
K8sKindDescriptor mutatingWebhooksKind()
{
    // The last value of the API entry is false for the cluster-wide kinds; leases, which are
    // namespaced, leave it out.
    return describeKind<kube::MutatingWebhookConfiguration>(
        {.resource = K8sResource::mutatingWebhooks,
         .api = {QStringLiteral("admissionregistration.k8s.io"), QStringLiteral("v1"),
                 QStringLiteral("mutatingwebhookconfigurations"), false},
         .logName = QStringLiteral("mutatingWebhooks"),
         .tier = K8sRefreshTier::further,
         .table = webhooksTable<kube::MutatingWebhookConfiguration>(
             QStringLiteral("mutatingwebhooks"), QStringLiteral("No MutatingWebhookConfigurations found"))});
}

// Instantiates the shared template for the validating type. It passes a layout key of its own, so
// the two tables stay distinct although their columns are the same.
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
