/*
 * Builds the descriptors of config maps, secrets, namespaces and service accounts, each with its
 * API entry, refresh tier and table. Most cells are computed from the object in hand, with a
 * fallback for absent fields. Some figures, such as a namespace's pods or an account's bindings,
 * can't be read from the object; for those the cell function adds a dash and the column names the
 * figure the table is to lay over it. All four kinds set editsInYaml.
 */
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// The kinds of the core API group that share a file.

K8sKindDescriptor configMapsKind()
{
    // The empty first value of the API entry is the group: the core group of Kubernetes has no
    // name, and its version is plain v1.
    return describeKind<kube::ConfigMap>(
        {.resource = K8sResource::configMaps,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("configmaps")},
         .logName = QStringLiteral("configmaps"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = K8sKindTable::cells<kube::ConfigMap>(
             QStringLiteral("configmaps"), QStringLiteral("No ConfigMaps found"), K8sFilterRule::namespaceAndSearch,
             {kinds::nameCell<kube::ConfigMap>(), kinds::namespaceCell<kube::ConfigMap>(),
              {kinds::column("keys", "KEYS", 50, 42),
               +[](K8sRow &row, const kube::ConfigMap &map, const QDateTime &) {
                   // Kubernetes doesn't allow a key to be in both maps, so the sum counts each key
                   // once: 3 text entries and 1 binary entry show 4. An absent map adds 0.
                   kinds::addCount(row, (map.data ? map.data->size() : 0) + (map.binaryData ? map.binaryData->size() : 0));
               }},
              kinds::ageCell<kube::ConfigMap>()})});
}

// Differs from the config maps by the type column and by counting a single map.
K8sKindDescriptor secretsKind()
{
    return describeKind<kube::Secret>({.resource = K8sResource::secrets,
                                       .api = {{}, QStringLiteral("v1"), QStringLiteral("secrets")},
                                       .logName = QStringLiteral("secrets"),
                                       .tier = K8sRefreshTier::core,
                                       .editsInYaml = true,
                                       .table = K8sKindTable::cells<kube::Secret>(
             QStringLiteral("secrets"), QStringLiteral("No Secrets found"), K8sFilterRule::namespaceAndSearch,
             {kinds::nameCell<kube::Secret>(), kinds::namespaceCell<kube::Secret>(),
              {kinds::column("type", "TYPE", 160, 80),
               +[](K8sRow &row, const kube::Secret &secret, const QDateTime &) {
                   // Opaque is the type Kubernetes gives a secret that names none. The fallback
                   // covers an absent type only; a type that is present is shown as it stands.
                   kinds::add(row, secret.type.value_or(QStringLiteral("Opaque")));
                   kinds::style(row, kinds::cell::secondary, 100, K8sCellStyle::medium);
               }},
              // Only the number of entries: the values never reach a table.
              {kinds::column("keys", "KEYS", 50, 42),
               +[](K8sRow &row, const kube::Secret &secret, const QDateTime &) {
                   // Counting data alone is enough: stringData is write-only, and the API server
                   // merges it into data.
                   kinds::addCount(row, secret.data ? secret.data->size() : 0);
               }},
              kinds::ageCell<kube::Secret>()})});
}

namespace {

// A column the table fills from the cluster's other lists.
template<class T = kube::KubeNamespace>
kinds::Cell<T> figureCell(K8sColumn column, K8sUsageFigure figure)
{
    // The figure travels with the column because the cell function is a plain pointer without
    // captures and can't carry it.
    column.usage = figure;
    // The row's own cell is the same dash for every object, so it offers no value to sort by.
    column.sortable = false;
    // Drawn as the muted dash while the figure is missing.
    return {column, +[](K8sRow &row, const T &, const QDateTime &) { kinds::addDash(row); }};
}

// The name, with the table's warning marks beside it.
kinds::Cell<kube::KubeNamespace> namespaceNameCell()
{
    // A cell is a pair of the column and its function. Only the column is changed here, so the
    // name is still drawn by the common name cell.
    kinds::Cell<kube::KubeNamespace> cell = kinds::nameCell<kube::KubeNamespace>();
    cell.first.marks = K8sUsageFigure::namespaceMarks;
    return cell;
}

} // namespace

// Namespaces are cluster-wide themselves, so the API entry ends in false, the filter is searchOnly
// and there is no namespace column.
K8sKindDescriptor namespacesKind()
{
    // The figure columns rely on the default type of figureCell, which is the namespace; other
    // kinds have to name theirs.
    return describeKind<kube::KubeNamespace>({.resource = K8sResource::namespaces,
                                              .api = {{}, QStringLiteral("v1"), QStringLiteral("namespaces"), false},
                                              .logName = QStringLiteral("ns"),
                                              .tier = K8sRefreshTier::core,
                                              .editsInYaml = true,
                                              .table = K8sKindTable::cells<kube::KubeNamespace>(
             QStringLiteral("namespaces.v3"), QStringLiteral("No namespaces found"), K8sFilterRule::searchOnly,
             {{kinds::statusDot(),
               +[](K8sRow &row, const kube::KubeNamespace &ns, const QDateTime &) {
                   // A namespace without a status gives an empty phase, which is not Active and so
                   // gets the warning colour.
                   const QString phase = ns.status ? kinds::text(ns.status->phase) : QString();
                   // Active is green and any other phase, such as Terminating, gets the warning
                   // colour. The explicit QString gives both arms of the choice the same type.
                   row.statusColor = phase == u"Active" ? QStringLiteral("#22C55E") : QString(kinds::warning);
                   kinds::addDot(row);
               }},
              namespaceNameCell(),
              {kinds::column("phase", "STATUS", 70, 56),
               +[](K8sRow &row, const kube::KubeNamespace &ns, const QDateTime &) {
                   // Read again because a cell function sees only the row and the object, not what
                   // the dot's function worked out.
                   const QString phase = ns.status ? kinds::text(ns.status->phase) : QString();
                   kinds::add(row, phase);
                   // Tests for Active just as the status dot does; keep the two alike, or dot and
                   // text would disagree about the same namespace.
                   kinds::style(row, phase == u"Active" ? kinds::cell::active : kinds::cell::warning, 100,
                                K8sCellStyle::medium);
               }},
              // The figures of the namespace's objects come from the other kinds' lists, laid
              // over the row by the table.
              figureCell(kinds::column("pods", "PODS", 56, 44), K8sUsageFigure::namespacePods),
              figureCell(kinds::column("deployments", "DEPLOY", 56, 44), K8sUsageFigure::namespaceDeployments),
              figureCell(kinds::column("unhealthy", "UNHEALTHY", 70, 56), K8sUsageFigure::namespaceUnhealthy),
              figureCell(kinds::column("hpas", "HPAs", 50, 42), K8sUsageFigure::namespaceHpas),
              figureCell(kinds::column("pdbs", "PDBs", 50, 42), K8sUsageFigure::namespacePdbs),
              figureCell(kinds::column("netpols", "NET-POLS", 60, 48), K8sUsageFigure::namespaceNetworkPolicies),
              figureCell(kinds::column("limitRanges", "LIMITS", 56, 44), K8sUsageFigure::namespaceLimitRanges),
              figureCell(kinds::column("quota", "QUOTA", 70, 56), K8sUsageFigure::namespaceQuota),
              kinds::ageCell<kube::KubeNamespace>()})});
}

// Mixes both sorts of column: secrets, pull secrets and automount are read from the account, while
// the bindings figure is left to the table.
K8sKindDescriptor serviceAccountsKind()
{
    return describeKind<kube::ServiceAccount>(
        {.resource = K8sResource::serviceAccounts,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("serviceaccounts")},
         .logName = QStringLiteral("serviceAccounts"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<kube::ServiceAccount>(
             QStringLiteral("serviceaccounts.v2"), QStringLiteral("No ServiceAccounts found"),
             K8sFilterRule::namespaceAndSearch,
             {kinds::nameCell<kube::ServiceAccount>(), kinds::namespaceCell<kube::ServiceAccount>(),
              {kinds::column("secrets", "SECRETS", 56, 48),
               +[](K8sRow &row, const kube::ServiceAccount &account, const QDateTime &) {
                   // Counts the references listed on the account, not the secrets that exist in
                   // its namespace; an absent list gives 0.
                   kinds::addMutedCount(row, account.secrets ? account.secrets->size() : 0);
               }},
              {kinds::column("pulls", "IMG PULLS", 70, 56),
               +[](K8sRow &row, const kube::ServiceAccount &account, const QDateTime &) {
                   // A separate list from the one above: these are the references used for pulling
                   // images.
                   kinds::addMutedCount(row, account.imagePullSecrets ? account.imagePullSecrets->size() : 0);
               }},
              {kinds::column("automount", "AUTOMOUNT", 78, 60),
               +[](K8sRow &row, const kube::ServiceAccount &account, const QDateTime &) {
                   // An absent setting means on, as Kubernetes mounts the token unless told
                   // otherwise. This is the account's setting only; a pod can override it in its
                   // own spec.
                   const bool automount = account.automountServiceAccountToken.value_or(true);
                   // The sort value is 1 for on and 0 for off, so ascending order puts the
                   // accounts that opted out first.
                   kinds::add(row, automount ? QStringLiteral("on") : QStringLiteral("off"), automount ? 1 : 0);
                   kinds::style(row, kinds::cell::muted, 100, K8sCellStyle::medium, 55);
                   // Only the departure from the default stands out: off is given a warning chip
                   // with an explanation, while on keeps the muted text.
                   if (!automount)
                       kinds::setRuns(row, {kinds::chip(QStringLiteral("off"), kinds::cell::warning)},
                                      QStringLiteral("automountServiceAccountToken: false \u2014 no auto-mounted token"));
               }},
              // Counted from the bindings' lists, not from the account.
              figureCell<kube::ServiceAccount>(kinds::column("bindings", "BINDINGS", 64, 50),
                                               K8sUsageFigure::accountBindings),
              kinds::ageCell<kube::ServiceAccount>()})});
}

} // namespace obre
