/*
 * Turns a Role into the header and rows of its inspector, and makes the descriptor for the roles
 * resource. Besides the role itself it goes through the cluster's RoleBindings, to show which of
 * them grant it. Without a cluster state the rest is still built, and no binding is found.
 */
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"

namespace obre {

namespace {

InspectorContent roleContent(const kube::Role &role, const K8sInspectorContext &context)
{
    // An empty state, made once and shared by later calls, stands in when the context has none, so
    // the code below needs no null test.
    static const KubernetesClusterRuntimeState noState;
    const KubernetesClusterRuntimeState &state = context.state ? *context.state : noState;
    const QString name = kube::nameOrEmpty(role.metadata);
    const QString namespaceName = kube::namespaceOrDefault(role.metadata);
    // Decides both the dot's colour and the first chip: "wildcard" in the error colour or
    // "scoped".
    const bool wildcard = role.hasWildcard();
    // A role without a rule list counts as 0 rules, in the chip as well as in the row.
    const qint64 ruleCount = role.rules ? role.rules->size() : 0;

    InspectorContent content;
    content.header.title = QStringLiteral("Role: ") + name;
    content.header.subtitle = namespaceName;
    content.header.statusDotColor = wildcard ? InspStyle::error : InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("shield");
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    // The icon is changed on a local copy before it goes into the list of actions.
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    content.header.chips = {wildcard ? InspChip{QStringLiteral("wildcard"), InspStyle::error}
                                     : InspChip{QStringLiteral("scoped"), InspStyle::tertiary},
                            {QString::number(ruleCount) + QStringLiteral(" rules"), InspStyle::tertiary}};
    insp::setHeaderAge(content.header, role.metadata, context.now);
    content.header.chipBand = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, role.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Rules"), QString::number(ruleCount)));
    blocks.append(insp::row(QStringLiteral("Resources"), QString::number(role.distinctResourceCount())));
    insp::appendRiskRows(blocks, role.rules, false);
    insp::appendRulesSection(blocks, role.rules);
    // Checks every RoleBinding of the state on each build. The namespace goes into the test along
    // with the name, since roles in different namespaces may share a name.
    QList<kube::RoleBinding> granting;
    for (const kube::RoleBinding &binding : state.list<kube::RoleBinding>())
        if (kube::grantsRole(binding, namespaceName, name))
            granting.append(binding);
    insp::appendGrantingBindings(blocks, QStringLiteral("REFERENCING ROLEBINDINGS"), granting);
    insp::appendMetadataMaps(blocks, role.metadata);
    InspEventsQuery events = insp::eventsOf(kube::Role::kind, role.metadata);
    // Must be set before the append, which stores the query in the blocks.
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor roleInspector()
{
    K8sInspectorDescriptor descriptor = inspectorOf<kube::Role>(K8sResource::roles, &roleContent);
    // Set because roleContent reads the list of RoleBindings from the cluster state, not just the
    // role it is given.
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
