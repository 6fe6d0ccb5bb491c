/*
 * Turns one Kubernetes object into the entries of its row menu. Jobs, cron jobs and replica sets
 * share a fixed layout; services, ingresses and network policies extend the detail, edit and
 * delete block; the remaining kinds lay out their own lists. Entries are tied to the row's hooks
 * through run, copy, clusterTask and deleteEntry. Names and kubectl commands are strings fixed
 * when the menu is built, while texts gathered from the object's other fields come from lambdas
 * that carry a copy of the object.
 */
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/workspace/K8sRowMenuParts.h"

// The row menus of the batch, node and network kinds.
namespace obre {

using namespace Qt::StringLiterals;
using namespace rowmenu;

namespace {

// Meant for namespaced kinds, because -n is written unconditionally: the word "svc", name "web"
// and namespace "shop" give "kubectl describe svc web -n shop". A cluster-scoped kind composes its
// command without this helper.
QString describe(const QString &word, const QString &name, const QString &namespaceName)
{
    return u"kubectl describe "_s + word + u' ' + name + u" -n "_s + namespaceName;
}

// "Show Details", separator, "Copy Name", "Copy kubectl describe", separator, "Delete".
QList<K8sMenuDef> describedRowMenu(const K8sRowHooks &hooks, const QString &kind, const QString &describeWord,
                                   const QString &namespaceName, const QString &name)
{
    // deleteEntry takes the namespace before the name, describe the name before the namespace.
    // Both are plain strings, so the compiler does not notice a swapped pair.
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, describe(describeWord, name, namespaceName))),
        K8sMenuDef::separator(),
        deleteEntry(hooks, kind, namespaceName, name),
    };
}

} // namespace

// The access menus start with this block too, so a change here shows in both groups of menus. The
// closing separator is part of the result, and callers append their own entries straight after it.
QList<K8sMenuDef> detailEditDeleteEntries(const QString &kind, const QString &name, const QString &namespaceName,
                                          const K8sRowHooks &hooks)
{
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::action(u"Edit"_s, run(hooks.editYaml)),
        deleteEntry(hooks, kind, namespaceName, name),
        K8sMenuDef::separator(),
    };
}

// The capitalised word is the kind given to the delete entry, the lower-case one goes into the
// kubectl command; the same holds for the two functions below.
QList<K8sMenuDef> jobRowMenu(const kube::Job &job, const K8sRowHooks &hooks)
{
    return describedRowMenu(hooks, u"Job"_s, u"job"_s, namespaceOf(job.metadata), nameOf(job.metadata));
}

QList<K8sMenuDef> cronJobRowMenu(const kube::CronJob &job, const K8sRowHooks &hooks)
{
    return describedRowMenu(hooks, u"CronJob"_s, u"cronjob"_s, namespaceOf(job.metadata), nameOf(job.metadata));
}

QList<K8sMenuDef> replicaSetRowMenu(const kube::ReplicaSet &set, const K8sRowHooks &hooks)
{
    return describedRowMenu(hooks, u"ReplicaSet"_s, u"replicaset"_s, namespaceOf(set.metadata), nameOf(set.metadata));
}

QList<K8sMenuDef> nodeRowMenu(const kube::Node &node, const K8sRowHooks &hooks)
{
    const QString name = nameOf(node.metadata);
    // Copied out so that the lambdas below carry the id and the name by value and need no
    // reference to hooks later.
    const QUuid cluster = hooks.clusterId;
    // Decided as the menu is built: the entry does what its title says.
    const bool cordoned = node.spec && node.spec->unschedulable.value_or(false);
    // A node without a spec or without the unschedulable flag counts as schedulable and gets the
    // Cordon entry. The title and the call are picked together, so a menu built before the node's
    // state changed keeps its earlier pair until it is built again.
    K8sMenuDef toggle = cordoned
        ? K8sMenuDef::action(u"Uncordon Node"_s, clusterTask(hooks,
                                                             [cluster, name](KubernetesActionService &service) {
                                                                 return service.uncordon(cluster, name);
                                                             }))
        : K8sMenuDef::action(u"Cordon Node"_s, clusterTask(hooks, [cluster, name](KubernetesActionService &service) {
                                 return service.cordon(cluster, name);
                             }));
    // Drain is offered in both states, whether or not the node is already cordoned.
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::action(u"View Pods on Node"_s, run(hooks.viewPods)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy SSH command"_s, copy(hooks, u"ssh "_s + name)),
        K8sMenuDef::separator(),
        toggle,
        K8sMenuDef::action(u"Drain Node"_s, clusterTask(hooks, [cluster, name](KubernetesActionService &service) {
                               return service.drain(cluster, name);
                           })),
    };
}

QList<K8sMenuDef> namespaceRowMenu(const kube::KubeNamespace &ns, const K8sRowHooks &hooks)
{
    // The filter hook is run without the name being passed to it here, so it has to know its
    // namespace already.
    return {
        K8sMenuDef::action(u"Filter to Namespace"_s, run(hooks.filterNamespace)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, nameOf(ns.metadata))),
    };
}

QList<K8sMenuDef> serviceRowMenu(const kube::Service &service, const K8sRowHooks &hooks)
{
    const QString name = nameOf(service.metadata);
    const QString ns = namespaceOf(service.metadata);
    QList<K8sMenuDef> entries = detailEditDeleteEntries(u"Service"_s, name, ns, hooks);
    // "svc" is the short name kubectl accepts for services.
    entries << K8sMenuDef::action(u"Port Forward…"_s, run(hooks.portForward))
            << K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name))
            << K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, describe(u"svc"_s, name, ns)));
    return entries;
}

QList<K8sMenuDef> ingressRowMenu(const kube::Ingress &ingress, const K8sRowHooks &hooks)
{
    const QString name = nameOf(ingress.metadata);
    const QString ns = namespaceOf(ingress.metadata);
    // The texts to copy are made when chosen: the menus are built for every row.
    const auto hosts = [ingress] {
        // Rules without a host are skipped, and a missing spec or rule list gives an empty text.
        // Repeats are kept in rule order: hosts a, b and a copy as three lines.
        QStringList found;
        if (ingress.spec)
            for (const kube::IngressRule &rule : ingress.spec->rules.value_or(QList<kube::IngressRule>{}))
                if (rule.host)
                    found << *rule.host;
        return found.join(u'\n');
    };
    QList<K8sMenuDef> entries = detailEditDeleteEntries(u"Ingress"_s, name, ns, hooks);
    // The block before this already ends with a separator; the second one sets the web entry apart
    // from the copy entries.
    entries << K8sMenuDef::action(u"Open Web UI"_s, run(hooks.openWebUI)) << K8sMenuDef::separator()
            << K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name))
            << K8sMenuDef::action(u"Copy Hosts"_s, copy(hooks, hosts))
            << K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, describe(u"ingress"_s, name, ns)));
    return entries;
}

QList<K8sMenuDef> ingressClassRowMenu(const kube::IngressClass &ingressClass, const K8sRowHooks &hooks)
{
    const QString name = nameOf(ingressClass.metadata);
    const auto controller = [ingressClass] {
        // The controller can be missing at two levels, the spec and the field itself, and both
        // give an empty text.
        return ingressClass.spec ? ingressClass.spec->controller.value_or(QString()) : QString();
    };
    // An IngressClass belongs to no namespace, so the delete entry gets an empty one and the
    // command has no -n.
    return {
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy Controller"_s, copy(hooks, controller)),
        K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, u"kubectl describe ingressclass "_s + name)),
        K8sMenuDef::separator(),
        deleteEntry(hooks, u"IngressClass"_s, QString(), name),
    };
}

QList<K8sMenuDef> endpointsRowMenu(const kube::Endpoints &endpoints, const K8sRowHooks &hooks)
{
    const QString name = nameOf(endpoints.metadata);
    const auto ready = [endpoints] {
        // Kubernetes lists the not-ready addresses of a subset in a separate field, which is not
        // read here. An address found in two subsets is copied twice, since nothing removes
        // repeats.
        QStringList found;
        for (const kube::EndpointSubset &subset : endpoints.subsets.value_or(QList<kube::EndpointSubset>{}))
            for (const kube::EndpointAddress &address : subset.addresses.value_or(QList<kube::EndpointAddress>{}))
                if (address.ip)
                    found << *address.ip;
        return found.join(u'\n');
    };
    // Endpoints and endpoint slices get copy entries alone, with no edit or delete.
    return {
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy Ready Addresses"_s, copy(hooks, ready)),
        K8sMenuDef::action(u"Copy kubectl describe"_s,
                           copy(hooks, describe(u"endpoints"_s, name, namespaceOf(endpoints.metadata)))),
    };
}

QList<K8sMenuDef> endpointSliceRowMenu(const kube::EndpointSlice &slice, const K8sRowHooks &hooks)
{
    const QString name = nameOf(slice.metadata);
    // Kubernetes names the owning service in this label; a slice without the label gives an empty
    // text, as value() falls back to a default string.
    const auto service = [slice] { return kube::labelsOf(slice.metadata).value(u"kubernetes.io/service-name"_s); };
    return {
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy Service"_s, copy(hooks, service)),
        K8sMenuDef::action(u"Copy kubectl describe"_s,
                           copy(hooks, describe(u"endpointslice"_s, name, namespaceOf(slice.metadata)))),
    };
}

QList<K8sMenuDef> networkPolicyRowMenu(const kube::NetworkPolicy &policy, const K8sRowHooks &hooks)
{
    const QString name = nameOf(policy.metadata);
    const QString ns = namespaceOf(policy.metadata);
    const auto selector = [policy] {
        // Labels app=web and tier=front become "app=web, tier=front". An empty pod selector in a
        // network policy covers all pods of its namespace, so no pairs gives a fixed wording
        // instead of an empty text; a missing spec or selector ends up there as well.
        kube::Labels labels;
        if (policy.spec && policy.spec->podSelector)
            labels = policy.spec->podSelector->matchLabels.value_or(kube::Labels{});
        QStringList pairs; // a QMap walks its keys in code-point order
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            pairs << it.key() + u'=' + it.value();
        return pairs.isEmpty() ? u"<all pods>"_s : pairs.join(u", "_s);
    };
    QList<K8sMenuDef> entries = detailEditDeleteEntries(u"NetworkPolicy"_s, name, ns, hooks);
    entries << K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name))
            << K8sMenuDef::action(u"Copy Pod Selector"_s, copy(hooks, selector))
            << K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, describe(u"networkpolicy"_s, name, ns)));
    return entries;
}

} // namespace obre
