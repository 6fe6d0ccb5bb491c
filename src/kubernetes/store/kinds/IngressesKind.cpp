#include "kubernetes/models/Ingress.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::Ingress;

void ingressNameCell(K8sRow &row, const Ingress &ingress, const QDateTime &)
{
    const QString address = ingress.addressesText();
    kinds::addNameMarked(row,
                         address.isEmpty() ? std::nullopt
                                           : std::optional(kinds::symbolRun("network", kinds::cell::link, 80, 85)),
                         QStringLiteral("Reachable at ") + address);
}

void ingressHostsCell(K8sRow &row, const Ingress &ingress, const QDateTime &)
{
    const QStringList hosts = ingress.hosts();
    kinds::addPresent(row, hosts.join(QStringLiteral(", ")), K8sCellStyle::regular, hosts.join(u'\n'));
    kinds::elideMiddle(row);
}

void ingressTlsCell(K8sRow &row, const Ingress &ingress, const QDateTime &)
{
    if (!ingress.spec || !ingress.spec->tls || ingress.spec->tls->isEmpty()) {
        kinds::addDash(row, 0);
        return;
    }
    kinds::add(row, QStringLiteral("TLS"), 1);
    kinds::setRuns(row, {kinds::symbolRun("lock.fill", kinds::cell::active, 90)}, ingress.tlsHosts().join(u'\n'));
}

void ingressCountCell(K8sRow &row, qint64 count)
{
    kinds::addCount(row, count);
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
}

} // namespace

K8sKindDescriptor ingressesKind()
{
    using namespace kinds;
    return describeKind<Ingress>(
        {.resource = K8sResource::ingresses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingresses")},
         .logName = QStringLiteral("ingresses"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<Ingress>(
             QStringLiteral("ingresses.v2"), QStringLiteral("No ingresses found"), K8sFilterRule::namespaceAndSearch,
             {{flexName(), &ingressNameCell},
              namespaceCell<Ingress>(),
              {column("class", "CLASS", 90, 55),
               +[](K8sRow &row, const Ingress &ingress, const QDateTime &) {
                   addPresent(row, ingress.spec ? text(ingress.spec->ingressClassName) : QString(),
                              K8sCellStyle::medium);
               }},
              {column("hosts", "HOSTS", 200, 90), &ingressHostsCell},
              {column("address", "ADDRESS", 120, 70),
               +[](K8sRow &row, const Ingress &ingress, const QDateTime &) {
                   addPresent(row, ingress.addressesText());
                   elideMiddle(row);
               }},
              {column("tls", "TLS", 50, 40), &ingressTlsCell},
              {column("rules", "RULES", 56, 44),
               +[](K8sRow &row, const Ingress &ingress, const QDateTime &) {
                   ingressCountCell(row, ingress.spec && ingress.spec->rules ? ingress.spec->rules->size() : 0);
               }},
              {column("paths", "PATHS", 56, 44),
               +[](K8sRow &row, const Ingress &ingress, const QDateTime &) { ingressCountCell(row, ingress.pathCount()); }},
              ageCell<Ingress>()})});
}

} // namespace obre
