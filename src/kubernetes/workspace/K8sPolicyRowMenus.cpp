#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/workspace/K8sRowMenuParts.h"

// The row menus of the policy, storage and scheduling kinds.
namespace obre {

using namespace Qt::StringLiterals;
using namespace rowmenu;

namespace {

// The describe command of a kind's resource word; namespaced kinds name their namespace.
QString describe(const QString &word, const QString &name, const std::optional<QString> &namespaceName)
{
    QString command = u"kubectl describe "_s + word + u' ' + name;
    if (namespaceName)
        command += u" -n "_s + *namespaceName;
    return command;
}

// "Copy kubectl describe": the command is put together only when the entry is chosen, as the
// builders run for every row on every build of the table.
K8sMenuDef describeEntry(const K8sRowHooks &hooks, const QString &word, const QString &name,
                         const std::optional<QString> &namespaceName)
{
    return K8sMenuDef::action(u"Copy kubectl describe"_s,
                              copy(hooks, [word, name, namespaceName] { return describe(word, name, namespaceName); }));
}

// "Copy Name", the kind's own copy entries, "Copy kubectl describe", separator, "Delete".
QList<K8sMenuDef> copyThenDelete(const K8sRowHooks &hooks, const QString &kind, const QString &word,
                                 const std::optional<QString> &namespaceName, const QString &name,
                                 QList<K8sMenuDef> own = {})
{
    QList<K8sMenuDef> entries{K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name))};
    entries << own << describeEntry(hooks, word, name, namespaceName) << K8sMenuDef::separator()
            << deleteEntry(hooks, kind, namespaceName.value_or(QString()), name);
    return entries;
}

template<class Object>
K8sMenuDef copyOf(const K8sRowHooks &hooks, const QString &title, const Object &object,
                  QString (*text)(const Object &))
{
    return K8sMenuDef::action(title, copy(hooks, [object, text] { return text(object); }));
}

template<class Config>
QList<K8sMenuDef> webhookMenu(const Config &config, const K8sRowHooks &hooks, const QString &kind, const QString &word)
{
    return copyThenDelete(hooks, kind, word, std::nullopt, nameOf(config.metadata),
                          {copyOf<Config>(hooks, u"Copy Backend"_s, config, [](const Config &c) {
                              return kube::backendSummary(c.webhooks.value_or(QList<kube::AdmissionWebhook>{}));
                          })});
}

} // namespace

QList<K8sMenuDef> priorityClassRowMenu(const kube::PriorityClass &priorityClass, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"PriorityClass"_s, u"priorityclass"_s, std::nullopt, nameOf(priorityClass.metadata),
                          {copyOf<kube::PriorityClass>(hooks, u"Copy Value"_s, priorityClass,
                                                       [](const kube::PriorityClass &c) {
                                                           return QString::number(c.value.value_or(0));
                                                       })});
}

QList<K8sMenuDef> runtimeClassRowMenu(const kube::RuntimeClass &runtimeClass, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"RuntimeClass"_s, u"runtimeclass"_s, std::nullopt, nameOf(runtimeClass.metadata),
                          {copyOf<kube::RuntimeClass>(hooks, u"Copy Handler"_s, runtimeClass,
                                                      [](const kube::RuntimeClass &c) {
                                                          return c.handler.value_or(QString());
                                                      })});
}

QList<K8sMenuDef> storageClassRowMenu(const kube::StorageClass &storageClass, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"StorageClass"_s, u"storageclass"_s, std::nullopt, nameOf(storageClass.metadata),
                          {copyOf<kube::StorageClass>(hooks, u"Copy Provisioner"_s, storageClass,
                                                      [](const kube::StorageClass &c) {
                                                          return c.provisioner.value_or(QString());
                                                      })});
}

QList<K8sMenuDef> mutatingWebhookConfigurationRowMenu(const kube::MutatingWebhookConfiguration &config,
                                                      const K8sRowHooks &hooks)
{
    return webhookMenu(config, hooks, u"MutatingWebhookConfiguration"_s, u"mutatingwebhookconfiguration"_s);
}

QList<K8sMenuDef> validatingWebhookConfigurationRowMenu(const kube::ValidatingWebhookConfiguration &config,
                                                        const K8sRowHooks &hooks)
{
    return webhookMenu(config, hooks, u"ValidatingWebhookConfiguration"_s, u"validatingwebhookconfiguration"_s);
}

QList<K8sMenuDef> leaseRowMenu(const kube::Lease &lease, const K8sRowHooks &hooks)
{
    const QString name = nameOf(lease.metadata);
    return {
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        copyOf<kube::Lease>(hooks, u"Copy Holder"_s, lease,
                            [](const kube::Lease &l) {
                                return l.spec ? l.spec->holderIdentity.value_or(QString()) : QString();
                            }),
        describeEntry(hooks, u"lease"_s, name, namespaceOf(lease.metadata)),
    };
}

QList<K8sMenuDef> horizontalPodAutoscalerRowMenu(const kube::HorizontalPodAutoscaler &hpa, const K8sRowHooks &hooks)
{
    const QString name = nameOf(hpa.metadata);
    const QString ns = namespaceOf(hpa.metadata);
    QList<K8sMenuDef> entries = detailEditDeleteEntries(u"HorizontalPodAutoscaler"_s, name, ns, hooks);
    entries << K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name))
            << copyOf<kube::HorizontalPodAutoscaler>(
                   hooks, u"Copy Target"_s, hpa,
                   [](const kube::HorizontalPodAutoscaler &h) { return h.scaleTargetText(); })
            << describeEntry(hooks, u"hpa"_s, name, ns);
    return entries;
}

QList<K8sMenuDef> podDisruptionBudgetRowMenu(const kube::PodDisruptionBudget &budget, const K8sRowHooks &hooks)
{
    const QString name = nameOf(budget.metadata);
    const QString ns = namespaceOf(budget.metadata);
    QList<K8sMenuDef> entries = detailEditDeleteEntries(u"PodDisruptionBudget"_s, name, ns, hooks);
    entries << K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name))
            << copyOf<kube::PodDisruptionBudget>(hooks, u"Copy Selector"_s, budget,
                                                 [](const kube::PodDisruptionBudget &b) { return b.selectorText(); })
            << describeEntry(hooks, u"pdb"_s, name, ns);
    return entries;
}

QList<K8sMenuDef> resourceQuotaRowMenu(const kube::ResourceQuota &quota, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"ResourceQuota"_s, u"quota"_s, namespaceOf(quota.metadata), nameOf(quota.metadata));
}

QList<K8sMenuDef> limitRangeRowMenu(const kube::LimitRange &range, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"LimitRange"_s, u"limitrange"_s, namespaceOf(range.metadata), nameOf(range.metadata));
}

QList<K8sMenuDef> replicationControllerRowMenu(const kube::ReplicationController &controller, const K8sRowHooks &hooks)
{
    // Its own selector only: what the controller was given, not its template's labels.
    return copyThenDelete(hooks, u"ReplicationController"_s, u"rc"_s, namespaceOf(controller.metadata),
                          nameOf(controller.metadata),
                          {copyOf<kube::ReplicationController>(hooks, u"Copy Selector"_s, controller,
                                                               [](const kube::ReplicationController &c) {
                                                                   return kube::labelPairsText(
                                                                       c.spec ? c.spec->selector : std::nullopt);
                                                               })});
}

QList<K8sMenuDef> persistentVolumeClaimRowMenu(const kube::PersistentVolumeClaim &claim, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"PersistentVolumeClaim"_s, u"pvc"_s, namespaceOf(claim.metadata),
                          nameOf(claim.metadata));
}

QList<K8sMenuDef> persistentVolumeRowMenu(const kube::PersistentVolume &volume, const K8sRowHooks &hooks)
{
    return copyThenDelete(hooks, u"PersistentVolume"_s, u"pv"_s, std::nullopt, nameOf(volume.metadata));
}

} // namespace obre
