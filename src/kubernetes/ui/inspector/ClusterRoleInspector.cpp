#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"

namespace obre {

namespace {

InspectorContent clusterRoleContent(const kube::ClusterRole &role, const K8sInspectorContext &context)
{
    static const KubernetesClusterRuntimeState noState;
    const KubernetesClusterRuntimeState &state = context.state ? *context.state : noState;
    const QString name = kube::nameOrEmpty(role.metadata);
    const bool admin = role.grantsAllVerbsOnAllResources();
    const bool wildcard = role.hasWildcard();
    const bool aggregated = role.aggregationRule.has_value();

    InspectorContent content;
    content.header.title = QStringLiteral("ClusterRole: ") + name;
    if (aggregated)
        content.header.subtitle = QStringLiteral("aggregated");
    content.header.statusDotColor = admin ? InspStyle::critical : (wildcard ? InspStyle::error : InspStyle::healthy);
    content.header.iconSystemName = QStringLiteral("shield.fill");
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    content.header.chips = {{QStringLiteral("cluster-scoped"), InspStyle::tertiary},
                            aggregated ? InspChip{QStringLiteral("aggregated"), InspStyle::accent}
                                       : InspChip{QStringLiteral("static"), InspStyle::tertiary},
                            admin ? InspChip{QStringLiteral("cluster-admin"), InspStyle::critical}
                                  : (wildcard ? InspChip{QStringLiteral("wildcard"), InspStyle::error}
                                              : InspChip{QStringLiteral("scoped"), InspStyle::tertiary})};
    insp::setHeaderAge(content.header, role.metadata, context.now);
    content.header.chipBand = true;

    QList<InspBlock> &blocks = content.blocks;
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(insp::createdRow(role.metadata, context.now));
    blocks.append(insp::row(QStringLiteral("Name"), name));
    blocks.append(insp::row(QStringLiteral("Rules"), QString::number(role.rules ? role.rules->size() : 0)));
    blocks.append(insp::row(QStringLiteral("Resources"), QString::number(role.distinctResourceCount())));
    if (aggregated) {
        InspRowData aggregation = insp::colouredRow(
            QStringLiteral("Aggregation"), QStringLiteral("rules composed from labelled ClusterRoles"), InspStyle::accent);
        aggregation.valueLines = 2;
        blocks.append(aggregation);
    }
    insp::appendRiskRows(blocks, role.rules, true);
    insp::appendRulesSection(blocks, role.rules);
    QList<kube::ClusterRoleBinding> granting;
    for (const kube::ClusterRoleBinding &binding : state.list<kube::ClusterRoleBinding>())
        if ((binding.roleRef ? binding.roleRef->name.value_or(QString()) : QString()) == name)
            granting.append(binding);
    insp::appendGrantingBindings(blocks, QStringLiteral("REFERENCING CLUSTERROLEBINDINGS"), granting);
    insp::appendMetadataMaps(blocks, role.metadata);
    InspEventsQuery events = insp::eventsOf(kube::ClusterRole::kind, role.metadata);
    events.namespaceName.clear();
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor clusterRoleInspector()
{
    K8sInspectorDescriptor descriptor =
        inspectorOf<kube::ClusterRole>(K8sResource::clusterRoles, &clusterRoleContent);
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
