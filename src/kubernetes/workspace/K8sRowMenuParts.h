#pragma once

#include "kubernetes/models/ObjectMeta.h"
#include "kubernetes/workspace/K8sRowMenu.h"
#include "kubernetes/workspace/KubernetesActionService.h"

// The pieces every row-menu builder is made of. Only the builders' files include this.
namespace obre::rowmenu {

// The object's name, or "".
inline QString nameOf(const std::optional<kube::ObjectMeta> &metadata)
{
    return kube::nameOrEmpty(metadata);
}

// The object's namespace; "default" when it names none (a present empty one stays empty).
inline QString namespaceOf(const std::optional<kube::ObjectMeta> &metadata)
{
    return kube::namespaceOrDefault(metadata);
}

// Runs a row action, when the row gave one.
inline std::function<void()> run(std::function<void()> action)
{
    return [action = std::move(action)] {
        if (action)
            action();
    };
}

// Puts a text made from the captured object on the clipboard when chosen.
inline std::function<void()> copy(const K8sRowHooks &hooks, std::function<QString()> text)
{
    return [copy = hooks.copy, text = std::move(text)] {
        if (copy)
            copy(text());
    };
}

inline std::function<void()> copy(const K8sRowHooks &hooks, QString text)
{
    return copy(hooks, [text = std::move(text)] { return text; });
}

// Starts an operation of the action service and returns at once; the service confirms,
// gates, tracks, logs and audits it, and reports a disconnected cluster.
template<class Operation>
std::function<void()> clusterTask(const K8sRowHooks &hooks, Operation operation)
{
    return [actions = hooks.actions, operation = std::move(operation)] {
        if (actions)
            (void)operation(*actions);
    };
}

// The Delete entry of an object of a kind word.
inline K8sMenuDef deleteEntry(const K8sRowHooks &hooks, const QString &kind, const QString &namespaceName,
                              const QString &name, const QString &title = QStringLiteral("Delete"))
{
    const K8sActionTarget target{hooks.clusterId, kind, namespaceName, name};
    return K8sMenuDef::destructive(
        title, clusterTask(hooks, [target](KubernetesActionService &service) { return service.deleteObject(target); }));
}

} // namespace obre::rowmenu
