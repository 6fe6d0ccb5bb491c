#include "kubernetes/ui/rbac/RBACSheetChoices.h"

#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/rbac/K8sNamespacePicker.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace obre {

using Form = kube::RBACCreationFormModel;

namespace {

template<typename T>
QString nameOf(const T &object)
{
    return object.metadata ? object.metadata->name.value_or(QString()) : QString();
}

} // namespace

namespace rbacChoices {

const KubernetesClusterRuntimeState &clusterState(const KubernetesStore *store, const QUuid &cluster)
{
    static const KubernetesClusterRuntimeState none;
    return store && store->hasState(cluster) ? store->state(cluster) : none;
}

void fillNamespaceChoices(K8sNamespacePicker *picker, const KubernetesClusterRuntimeState &state, const QString &current)
{
    picker->setNamespaces(namespaceOptions(state), current);
}

QStringList namespaceOptions(const KubernetesClusterRuntimeState &state)
{
    QStringList names;
    for (const kube::KubeNamespace &ns : state.list<kube::KubeNamespace>())
        if (ns.status && ns.status->phase == u"Active")
            names.append(nameOf(ns).normalized(QString::NormalizationForm_C));
    std::ranges::sort(names, [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return names.isEmpty() ? QStringList{QStringLiteral("default")} : names;
}

QList<Form::RoleRefEntry> roleOptions(const KubernetesClusterRuntimeState &state, bool clusterScoped,
                                      const QString &namespaceName)
{
    QList<Form::RoleRefEntry> options;
    if (!clusterScoped)
        for (const kube::Role &role : state.list<kube::Role>())
            if (kube::namespaceOrDefault(role.metadata) == namespaceName)
                options.append({QStringLiteral("Role"), nameOf(role)});
    for (const kube::ClusterRole &role : state.list<kube::ClusterRole>()) {
        const QString name = nameOf(role);
        if (clusterScoped && name.startsWith(u"system:"))
            continue;
        options.append({QStringLiteral("ClusterRole"), name});
    }
    std::ranges::stable_sort(options, [](const Form::RoleRefEntry &a, const Form::RoleRefEntry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return options;
}

QList<Form::SARef> serviceAccountOptions(const KubernetesClusterRuntimeState &state)
{
    QList<Form::SARef> options;
    for (const kube::ServiceAccount &account : state.list<kube::ServiceAccount>())
        options.append({nameOf(account), account.metadata && account.metadata->namespaceName
                                             ? *account.metadata->namespaceName
                                             : QStringLiteral("default")});
    std::ranges::stable_sort(options, [](const Form::SARef &a, const Form::SARef &b) {
        return QString::localeAwareCompare(a.id(), b.id()) < 0;
    });
    return options;
}

bool ensureNamespaceOption(const KubernetesClusterRuntimeState &state, QString &namespaceName)
{
    const QStringList options = namespaceOptions(state);
    if (options.contains(namespaceName))
        return false;
    namespaceName = options.value(0);
    return true;
}

QStringList pullSecretOptions(const KubernetesClusterRuntimeState &state, const QString &namespaceName)
{
    QStringList names;
    for (const kube::Secret &secret : state.list<kube::Secret>()) {
        const QString ns = secret.metadata && secret.metadata->namespaceName ? *secret.metadata->namespaceName
                                                                             : QStringLiteral("default");
        const QString type = secret.type.value_or(QStringLiteral("Opaque"));
        if (ns == namespaceName
            && (type == u"kubernetes.io/dockerconfigjson" || type == u"kubernetes.io/dockercfg"))
            names.append(nameOf(secret).normalized(QString::NormalizationForm_C));
    }
    std::ranges::sort(names, [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return names;
}

} // namespace rbacChoices

void relayoutUpwards(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->updateGeometry();
        if (QLayout *layout = w->layout())
            layout->invalidate();
    }
}

void RBACBindingNameProposal::chooseRole(Form &form, const std::optional<Form::RoleRefEntry> &role)
{
    if (!role) {
        form.roleRef.reset();
        return;
    }
    const QString proposal = Form::autoName(role->name);
    if (form.bindingName.isEmpty() || form.bindingName == m_lastAutoName) {
        form.bindingName = proposal;
        m_lastAutoName = proposal;
    }
    form.roleRef = role;
}

void RBACBindingNameProposal::nameEdited(const QString &name)
{
    if (name != m_lastAutoName)
        m_lastAutoName.clear();
}

bool RBACBindingNameProposal::showsHint(const Form &form) const
{
    return !m_lastAutoName.isEmpty() && form.bindingName == m_lastAutoName;
}

} // namespace obre
