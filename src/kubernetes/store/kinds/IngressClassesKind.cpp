#include "kubernetes/models/IngressClass.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::IngressClass;

// The cluster's default class carries the annotation with exactly "true".
bool isDefaultIngressClass(const IngressClass &ingressClass)
{
    const auto &annotations = ingressClass.metadata ? ingressClass.metadata->annotations : std::nullopt;
    return annotations && annotations->value(QStringLiteral("ingressclass.kubernetes.io/is-default-class")) == u"true";
}

void classNameCell(K8sRow &row, const IngressClass &ingressClass, const QDateTime &)
{
    kinds::addNameMarked(row, isDefaultIngressClass(ingressClass)
                                  ? std::optional(kinds::chip(QStringLiteral("default"), kinds::cell::orange))
                                  : std::nullopt);
}

void classControllerCell(K8sRow &row, const IngressClass &ingressClass, const QDateTime &)
{
    const QString controller = ingressClass.spec ? kinds::text(ingressClass.spec->controller) : QString();
    kinds::add(row, controller.isEmpty() ? QStringLiteral("\u2014") : controller, controller);
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
    kinds::elideMiddle(row);
}

void classDefaultCell(K8sRow &row, const IngressClass &ingressClass, const QDateTime &)
{
    if (!isDefaultIngressClass(ingressClass)) {
        kinds::addDash(row, 0);
        return;
    }
    kinds::add(row, QStringLiteral("Yes"), 1);
    kinds::setRuns(row, {kinds::symbolRun("checkmark.circle.fill", kinds::cell::active, 100)});
}

} // namespace

K8sKindDescriptor ingressClassesKind()
{
    using namespace kinds;
    return describeKind<IngressClass>(
        {.resource = K8sResource::ingressClasses,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("ingressclasses"), false},
         .logName = QStringLiteral("ingressClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<IngressClass>(
             QStringLiteral("ingressclasses"), QStringLiteral("No IngressClasses found"), K8sFilterRule::searchOnly,
             {{flexName(), &classNameCell},
              {column("controller", "CONTROLLER", 220, 100), &classControllerCell},
              {column("isDefault", "DEFAULT", 64, 50), &classDefaultCell},
              {unsortable("parameters", "PARAMETERS", 160, 80),
               +[](K8sRow &row, const IngressClass &ingressClass, const QDateTime &) {
                   addPresent(row, ingressClass.parametersText());
                   elideMiddle(row);
               }},
              ageCell<IngressClass>()})});
}

} // namespace obre
