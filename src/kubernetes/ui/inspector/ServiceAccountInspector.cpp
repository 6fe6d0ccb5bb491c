/*
 * Turns a ServiceAccount into the header and rows of its inspector, and makes the descriptor for
 * the serviceAccounts resource. It first goes through the cluster's RoleBindings and
 * ClusterRoleBindings and keeps a finished row for each one that takes the account in. The header
 * needs the number of those rows for its chip, so they are gathered before it is filled and
 * appended only near the end.
 */
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

// Collects the names that are present. A missing list gives an empty result, and a reference
// without a name is passed over, so the result can be shorter than the list.
QStringList namesOf(const std::optional<QList<kube::ObjectReference>> &references)
{
    QStringList names;
    if (references)
        for (const kube::ObjectReference &reference : *references)
            if (reference.name)
                names << *reference.name;
    return names;
}

// "<role kind>/<role name>", and how the binding takes the account in when not by name.
template<class Binding>
QString grantText(const Binding &binding, kube::AccountMatch match, const QString &accountNamespace)
{
    // A missing reference, kind or name becomes empty text, but the arrow and slash stay. A
    // reference to the ClusterRole "view" gives " → ClusterRole/view".
    const auto &ref = binding.roleRef;
    QString text = QStringLiteral(" \u2192 ") + (ref ? ref->kind.value_or(QString()) : QString()) + u'/'
        + (ref ? ref->name.value_or(QString()) : QString());
    // When there is no such text the brackets are left out too.
    const QString via = kube::accountMatchText(match, accountNamespace);
    if (!via.isEmpty())
        text += QStringLiteral("  (") + via + u')';
    return text;
}

InspectorContent serviceAccountContent(const kube::ServiceAccount &account, const K8sInspectorContext &context)
{
    // Stands in for a missing cluster state: its lists are empty, so the account then shows 0
    // bindings.
    static const KubernetesClusterRuntimeState noState;
    const KubernetesClusterRuntimeState &state = context.state ? *context.state : noState;
    const QString name = kube::nameOrEmpty(account.metadata);
    const QString namespaceName = kube::namespaceOrDefault(account.metadata);
    // Comparing the optional with false holds only when the field is set and false. An absent
    // field counts as on, which is why the row below can say "enabled (default)".
    const bool automountOff = account.automountServiceAccountToken == false;
    const QStringList secrets = namesOf(account.secrets);
    const QStringList pullSecrets = namesOf(account.imagePullSecrets);

    // The bindings that grant the account anything: by name, or through the groups every
    // account of the namespace, every account, and every signed-in caller belong to.
    QList<InspRowData> grants;
    // RoleBindings come first, then ClusterRoleBindings; the rows keep that order. A binding gives
    // one row at most, with the one match found for it.
    for (const kube::RoleBinding &binding : state.list<kube::RoleBinding>()) {
        const QString bindingNamespace = kube::namespaceOrDefault(binding.metadata);
        // Passes the binding's own namespace as well as the account's, as the two can differ: a
        // RoleBinding may name an account from another namespace.
        const kube::AccountMatch match = kube::accountMatch(binding.subjects, bindingNamespace, name, namespaceName);
        if (match != kube::AccountMatch::none)
            grants << insp::entryRow(QStringLiteral("RoleBinding"), bindingNamespace + u'/'
                                         + kube::nameOrEmpty(binding.metadata) + grantText(binding, match, namespaceName),
                                     2);
    }
    for (const kube::ClusterRoleBinding &binding : state.list<kube::ClusterRoleBinding>()) {
        // A ClusterRoleBinding belongs to no namespace, so an empty one is passed and the row
        // shows its name alone.
        const kube::AccountMatch match = kube::accountMatch(binding.subjects, QString(), name, namespaceName);
        if (match != kube::AccountMatch::none)
            grants << insp::entryRow(QStringLiteral("ClusterRoleBinding"),
                                     kube::nameOrEmpty(binding.metadata) + grantText(binding, match, namespaceName), 2);
    }

    InspectorContent content;
    content.header.title = QStringLiteral("ServiceAccount: ") + name;
    content.header.subtitle = namespaceName;
    content.header.statusDotColor = InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("person.badge.key");
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    // The second chip counts matching bindings of both kinds: two RoleBindings and one
    // ClusterRoleBinding read "3 bindings". At 0 it falls back to the tertiary colour.
    content.header.chips = {automountOff ? InspChip{QStringLiteral("automount off"), InspStyle::warning}
                                         : InspChip{QStringLiteral("automount on"), InspStyle::tertiary},
                            {QString::number(grants.size()) + QStringLiteral(" bindings"),
                             grants.isEmpty() ? InspStyle::tertiary : InspStyle::healthy}};
    insp::setHeaderAge(content.header, account.metadata, context.now);
    content.header.chipBand = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, account.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(automountOff
                      ? insp::colouredRow(QStringLiteral("Automount token"), QStringLiteral("disabled"), InspStyle::warning)
                      : insp::row(QStringLiteral("Automount token"), QStringLiteral("enabled (default)")));
    // Counts the references themselves, nameless ones included, while the SECRETS section lists
    // names: three references of which one has no name show 3 here and two rows there.
    blocks.append(insp::row(QStringLiteral("Secrets"), QString::number(account.secrets ? account.secrets->size() : 0)));
    blocks.append(insp::row(QStringLiteral("Image pull secrets"),
                            QString::number(account.imagePullSecrets ? account.imagePullSecrets->size() : 0)));
    // One title serves both kinds, so either list is enough to show it; the label of each row
    // tells them apart.
    if (!secrets.isEmpty() || !pullSecrets.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("SECRETS")});
        for (const QString &secret : secrets)
            blocks.append(insp::entryRow(QStringLiteral("secret"), secret));
        for (const QString &secret : pullSecrets)
            blocks.append(insp::entryRow(QStringLiteral("image-pull"), secret));
    }
    // Without a matching binding the title is left out too; the chip in the header still says 0.
    if (!grants.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("BINDINGS")});
        for (const InspRowData &grant : grants)
            blocks.append(grant);
    }
    insp::appendMetadataMaps(blocks, account.metadata);
    InspEventsQuery events = insp::eventsOf(kube::ServiceAccount::kind, account.metadata);
    // Set before the append, since the blocks get the query as it is at that moment.
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor serviceAccountInspector()
{
    K8sInspectorDescriptor descriptor =
        inspectorOf<kube::ServiceAccount>(K8sResource::serviceAccounts, &serviceAccountContent);
    // Set because the content depends on the lists of both binding kinds, not on the account
    // alone.
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
