#include "kubernetes/models/Endpoints.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::Endpoints;

void endpointsNameCell(K8sRow &row, const Endpoints &endpoints, const QDateTime &)
{
    kinds::addNameMarked(row,
                         endpoints.addressList().isEmpty()
                             ? std::optional(kinds::symbolRun("exclamationmark.triangle.fill", kinds::cell::warning, 85))
                             : std::nullopt,
                         QStringLiteral("No ready endpoints"));
}

void endpointsAddressCell(K8sRow &row, const Endpoints &endpoints, const QDateTime &)
{
    kinds::addPresent(row, endpoints.addressSummary(), K8sCellStyle::regular, endpoints.addressList().join(u'\n'));
    kinds::elideMiddle(row);
}

// Red with nothing ready, amber while some address is not ready, green otherwise.
void endpointsReadyCell(K8sRow &row, const Endpoints &endpoints, const QDateTime &)
{
    const qint64 ready = endpoints.addressList().size();
    const qint64 notReady = endpoints.notReadyAddressList().size();
    const QRgb color = ready == 0 ? kinds::cell::error : notReady == 0 ? kinds::cell::active : kinds::cell::warning;
    kinds::addReadyOf(row, ready, ready + notReady, color);
}

} // namespace

K8sKindDescriptor endpointsKind()
{
    using namespace kinds;
    return describeKind<Endpoints>(
        {.resource = K8sResource::endpoints,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("endpoints")},
         .logName = QStringLiteral("endpoints"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<Endpoints>(
             QStringLiteral("endpoints"), QStringLiteral("No Endpoints found"), K8sFilterRule::namespaceAndSearch,
             {{flexName(), &endpointsNameCell},
              namespaceCell<Endpoints>(),
              {column("endpoints", "ENDPOINTS", 220, 100), &endpointsAddressCell},
              {column("ports", "PORTS", 110, 60),
               +[](K8sRow &row, const Endpoints &endpoints, const QDateTime &) {
                   addPresent(row, endpoints.portSummary());
               }},
              {column("ready", "READY", 70, 54), &endpointsReadyCell},
              ageCell<Endpoints>()})});
}

} // namespace obre
