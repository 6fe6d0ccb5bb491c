/*
 * Describes how ingresses, ingress classes, endpoint slices and network policies are addressed in
 * the Kubernetes API and laid out as tables. Each public function returns a descriptor that joins
 * API group, version and plural name with a table. A table pairs each column with the function
 * that fills it, and that function appends one cell to the row, so a row fills in column order.
 * The functions share no state: they work from the row and the object they are given. Endpoint
 * slices build their table in a helper, because their row function is wrapped to add a search
 * alias.
 */
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

// Looks up one label by its full key. A slice without that label gives an empty string rather than
// an error, so callers can put the result straight into a cell or the search alias.
QString sliceLabel(const kube::EndpointSlice &slice, const char *key)
{
    return kube::labelsOf(slice.metadata).value(QLatin1StringView(key));
}

// A slice is also found by the service it belongs to.
K8sKindTable endpointSlicesTable()
{
    using Slice = kube::EndpointSlice;
    // The unary + turns a lambda into a plain function pointer, which works only while the lambda
    // captures nothing. A cell that needs more than the row, the object and the time can't be
    // written in this form.
    auto table = K8sKindTable::cells<Slice>(
        QStringLiteral("endpointslices"), QStringLiteral("No EndpointSlices found"), K8sFilterRule::serviceSearch,
        {kinds::nameCell<Slice>(), kinds::namespaceCell<Slice>(),
         {kinds::column("addrType", "ADDRESS", 70, 55),
          +[](K8sRow &row, const Slice &slice, const QDateTime &) {
              // Only a missing address type falls back to IPv4. A type that is present is shown as
              // it stands, for instance "IPv6" or "FQDN".
              kinds::add(row, slice.addressType.value_or(QStringLiteral("IPv4")));
          }},
         {kinds::column("endpoints", "ENDPOINTS", 84, 60),
          +[](K8sRow &row, const Slice &slice, const QDateTime &) {
              // Counts the entries of the slice's endpoint list whether or not they are ready. A
              // missing list and an empty one both give 0.
              kinds::addCount(row, slice.endpoints ? slice.endpoints->size() : 0);
          }},
         {kinds::column("ports", "PORTS", 120, 60),
          +[](K8sRow &row, const Slice &slice, const QDateTime &) { kinds::add(row, slice.portSummary()); }},
         {kinds::column("service", "SERVICE", 140, 80),
          +[](K8sRow &row, const Slice &slice, const QDateTime &) {
              // Kubernetes ties a slice to its service through this label. The same key is read
              // again for the search alias below, so the two have to change together.
              kinds::add(row, sliceLabel(slice, "kubernetes.io/service-name"));
          }},
         {kinds::column("managedBy", "MANAGED BY", 160, 80),
          +[](K8sRow &row, const Slice &slice, const QDateTime &) {
              // Names the controller that maintains the slice; the cell is empty when the label is
              // absent.
              kinds::add(row, sliceLabel(slice, "endpointslice.kubernetes.io/managed-by"));
          }},
         kinds::ageCell<Slice>()});
    // Wraps the row function that cells() built. The init capture copies the old function before
    // the assignment replaces it, so the wrapper calls the original and not itself, and it stays
    // valid after this local table is returned.
    table.row = [inner = table.row](const void *object, const QDateTime &now) {
        K8sRow row = inner(object, now);
        // The object arrives as an untyped pointer, so this cast has to name the same type that
        // cells() was instantiated with above. A slice "web-x7k2p" labelled with service "web"
        // gets the alias "web".
        row.searchAlias = sliceLabel(*static_cast<const Slice *>(object), "kubernetes.io/service-name");
        return row;
    };
    return table;
}

} // namespace

// The networking kinds.

K8sKindDescriptor ingressesKind()
{
    // Pairs the networking.k8s.io/v1 resource with its table. The kind is marked as editable in
    // YAML, which the ingress class and endpoint slice descriptors leave at the default.
    return describeKind<kube::Ingress>(
        {.resource = K8sResource::ingresses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingresses")},
         .logName = QStringLiteral("ingresses"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<kube::Ingress>(
             QStringLiteral("ingresses.v2"), QStringLiteral("No ingresses found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::Ingress>(),
              kinds::namespaceCell<kube::Ingress>(),
              {kinds::column("class", "CLASS", 90, 55),
               +[](K8sRow &row, const kube::Ingress &ingress, const QDateTime &) {
                   // Without a spec the cell gets an empty string; the spec has to be tested
                   // before its optional class name is reached.
                   kinds::add(row, ingress.spec ? kinds::text(ingress.spec->ingressClassName) : QString());
               }},
              {kinds::column("hosts", "HOSTS", 200, 90),
               +[](K8sRow &row, const kube::Ingress &ingress, const QDateTime &) {
                   // Joins the hosts into one text, so "a.example" and "b.example" read
                   // "a.example, b.example", and an ingress with no hosts gives an empty cell.
                   kinds::add(row, ingress.hosts().join(QStringLiteral(", ")));
               }},
              {kinds::column("address", "ADDRESS", 120, 70),
               +[](K8sRow &row, const kube::Ingress &ingress, const QDateTime &) {
                   kinds::add(row, ingress.addressesText());
               }},
              {kinds::column("tls", "TLS", 50, 40),
               +[](K8sRow &row, const kube::Ingress &ingress, const QDateTime &) {
                   // The flag is set only when the TLS list exists and has at least one entry. No
                   // spec, no list and an empty list all read as no TLS.
                   kinds::addFlag(row, ingress.spec && ingress.spec->tls && !ingress.spec->tls->isEmpty());
               }},
              {kinds::column("rules", "RULES", 56, 44),
               +[](K8sRow &row, const kube::Ingress &ingress, const QDateTime &) {
                   // The && binds tighter than the ?:, so both the spec and the rule list are
                   // known to exist before size() is called; otherwise the count is 0.
                   kinds::addCount(row, ingress.spec && ingress.spec->rules ? ingress.spec->rules->size() : 0);
               }},
              {kinds::column("paths", "PATHS", 56, 44),
               +[](K8sRow &row, const kube::Ingress &ingress, const QDateTime &) {
                   // Separate from the rule count, since one rule can hold several paths: a single
                   // rule with three paths is 1 under RULES.
                   kinds::addCount(row, ingress.pathCount());
               }},
              kinds::ageCell<kube::Ingress>()})});
}

// IngressClass is cluster-scoped in Kubernetes, so the table has no namespace cell and filters by
// search alone.
K8sKindDescriptor ingressClassesKind()
{
    return describeKind<kube::IngressClass>(
        {.resource = K8sResource::ingressClasses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingressclasses"), false},
         .logName = QStringLiteral("ingressClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::IngressClass>(
             QStringLiteral("ingressclasses"), QStringLiteral("No IngressClasses found"), K8sFilterRule::searchOnly,
             {
              kinds::nameCell<kube::IngressClass>(),
              {kinds::column("controller", "CONTROLLER", 220, 100),
               +[](K8sRow &row, const kube::IngressClass &ingressClass, const QDateTime &) {
                   kinds::add(row, ingressClass.spec ? kinds::text(ingressClass.spec->controller) : QString());
               }},
              {kinds::column("isDefault", "DEFAULT", 64, 50),
               +[](K8sRow &row, const kube::IngressClass &ingressClass, const QDateTime &) {
                   // The two branches differ in type, so the conditional yields a temporary
                   // optional, and binding it to a const reference keeps it alive until the end of
                   // the lambda. It is a copy of the annotations, not a view into the object.
                   const auto &annotations = ingressClass.metadata ? ingressClass.metadata->annotations : std::nullopt;
                   // Kubernetes marks the default class with an annotation, not a spec field. The
                   // comparison is exact and case-sensitive: "true" sets the flag, while "True",
                   // "1" or a missing annotation doesn't.
                   kinds::addFlag(row, annotations
                                      && annotations->value(QStringLiteral("ingressclass.kubernetes.io/is-default-class"))
                                          == u"true");
               }},
              {kinds::unsortable("parameters", "PARAMETERS", 160, 80),
               +[](K8sRow &row, const kube::IngressClass &ingressClass, const QDateTime &) {
                   // The text is put together by the model from the class's parameters, and the
                   // column is declared unsortable.
                   kinds::add(row, ingressClass.parametersText());
               }},
              kinds::ageCell<kube::IngressClass>()})});
}

// EndpointSlice lives in the discovery.k8s.io group, unlike the other kinds here. Its table comes
// ready-made with the service alias already wired in.
K8sKindDescriptor endpointSlicesKind()
{
    return describeKind<kube::EndpointSlice>(
        {.resource = K8sResource::endpointSlices,
         .api = {QStringLiteral("discovery.k8s.io"), QStringLiteral("v1"), QStringLiteral("endpointslices")},
         .logName = QStringLiteral("endpointSlices"),
         .tier = K8sRefreshTier::further,
         .table = endpointSlicesTable()});
}

K8sKindDescriptor networkPoliciesKind()
{
    // The pod selector and policy types are shown as text, while the rules are shown only as
    // counts in each direction.
    return describeKind<kube::NetworkPolicy>(
        {.resource = K8sResource::networkPolicies,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("networkpolicies")},
         .logName = QStringLiteral("networkPolicies"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<kube::NetworkPolicy>(
             QStringLiteral("networkpolicies"), QStringLiteral("No NetworkPolicies found"), K8sFilterRule::namespaceAndSearch,
             {
              kinds::nameCell<kube::NetworkPolicy>(),
              kinds::namespaceCell<kube::NetworkPolicy>(),
              {kinds::column("selector", "POD SELECTOR", 220, 100),
               +[](K8sRow &row, const kube::NetworkPolicy &policy, const QDateTime &) {
                   kinds::add(row, policy.podSelectorText());
               }},
              {kinds::column("types", "POLICY TYPES", 120, 70),
               +[](K8sRow &row, const kube::NetworkPolicy &policy, const QDateTime &) {
                   // As with the ingress class annotations, this is a temporary copy kept alive by
                   // the const reference, and it is empty when the policy has no spec.
                   const auto &types = policy.spec ? policy.spec->policyTypes : std::nullopt;
                   // A missing or empty type list reads "Ingress". A list holding both types reads
                   // "Ingress, Egress".
                   kinds::add(row, types && !types->isEmpty() ? types->join(QStringLiteral(", ")) : QStringLiteral("Ingress"));
               }},
              {kinds::column("ingress", "INGRESS", 68, 52),
               +[](K8sRow &row, const kube::NetworkPolicy &policy, const QDateTime &) {
                   // Counts ingress rules, not the peers or ports inside them. No spec, no list
                   // and an empty list all show 0, so a 0 doesn't tell these cases apart.
                   kinds::addCount(row, policy.spec && policy.spec->ingress ? policy.spec->ingress->size() : 0);
               }},
              {kinds::column("egress", "EGRESS", 68, 52),
               +[](K8sRow &row, const kube::NetworkPolicy &policy, const QDateTime &) {
                   kinds::addCount(row, policy.spec && policy.spec->egress ? policy.spec->egress->size() : 0);
               }},
              kinds::ageCell<kube::NetworkPolicy>()})});
}

} // namespace obre
