/*
 * Registers what rows of the core kinds offer: nodes lead to their pods, pods and services open a
 * port-forward form, and a group of other kinds ignores clicks. The behaviour is stored per
 * resource as callbacks that receive the row and an untyped pointer to its object.
 */
#include "kubernetes/models/Service.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/workspace/K8sRowWiring.h"

namespace obre {

namespace {

PortForwardForm forwardTo(const QString &targetKind, const K8sRow &row)
{
    PortForwardForm form;
    form.targetKind = targetKind;
    form.targetName = row.name;
    form.namespaceName = row.namespaceName;
    return form;
}

} // namespace

void addCoreRowWirings(K8sRowWirings &wirings)
{
    K8sRowWiring nodes;
    nodes.viewPods = [](const void *, const K8sRow &row) { return std::optional(podsOnNode(row.name)); };
    wirings.add(K8sResource::nodes, std::move(nodes));

    K8sRowWiring pods;
    pods.portForward = [](const void *, const K8sRow &row) {
        return std::optional(forwardTo(QStringLiteral("pod"), row));
    };
    wirings.add(K8sResource::pods, std::move(pods));

    // A service's form starts on its first port, the same number on both ends.
    K8sRowWiring services;
    services.portForward = [](const void *object, const K8sRow &row) {
        PortForwardForm form = forwardTo(QStringLiteral("service"), row);
        // The cast holds because this callback is registered for services alone; object must point
        // to a live kube::Service.
        const auto &spec = static_cast<const kube::Service *>(object)->spec;
        // If any level is missing, the form goes out with its target but no port set here. A first
        // port of 8080 puts "8080" in both fields.
        if (spec && spec->ports && !spec->ports->isEmpty() && spec->ports->first().port) {
            form.remotePort = QString::number(*spec->ports->first().port);
            form.localPort = form.remotePort;
        }
        return std::optional(form);
    };
    wirings.add(K8sResource::services, std::move(services));

    // Kinds whose rows a click leaves alone: their menus are all they offer.
    for (const K8sResource resource :
         {K8sResource::pvcs, K8sResource::pvs, K8sResource::secrets, K8sResource::events, K8sResource::runtimeClasses,
          K8sResource::storageClasses, K8sResource::mutatingWebhooks, K8sResource::validatingWebhooks}) {
        // Made anew in each pass, since add takes it by move.
        K8sRowWiring quiet;
        quiet.click = K8sRowClick::none;
        wirings.add(resource, std::move(quiet));
    }
}

} // namespace obre
