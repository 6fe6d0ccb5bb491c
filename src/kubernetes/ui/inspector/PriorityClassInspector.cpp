#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/K8sRowMenu.h"

#include <algorithm>

namespace obre {

namespace {

using kube::PriorityClass;

// The classes the cluster itself runs on (system-cluster-critical and above).
bool isSystemCritical(const PriorityClass &priorityClass)
{
    return priorityClass.value.value_or(0) >= 1'000'000'000;
}

InspectorContent priorityClassContent(const PriorityClass &priorityClass, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(priorityClass.metadata);
    const bool systemCritical = isSystemCritical(priorityClass);
    const bool isDefault = priorityClass.globalDefault.value_or(false);

    InspectorContent content;
    content.header.title = QStringLiteral("PriorityClass: ") + name;
    if (systemCritical)
        content.header.subtitle = QStringLiteral("system-critical");
    content.header.statusDotColor = isDefault ? InspStyle::accent : InspStyle::tertiary;
    content.header.iconSystemName = QStringLiteral("arrow.up.arrow.down.square");
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    // The row menu's Delete, under the title the menu gives it; a menu without one offers none.
    K8sRowHooks hooks;
    hooks.clusterId = context.clusterId;
    const QList<K8sMenuDef> menu = priorityClassRowMenu(priorityClass, hooks);
    const auto menuDelete = std::ranges::find(menu, K8sMenuDef::Kind::destructive, &K8sMenuDef::kind);
    if (!systemCritical && menuDelete != menu.end()) {
        InspectorAction remove;
        remove.id = QStringLiteral("delete");
        remove.title = menuDelete->title;
        remove.icon = QStringLiteral("trash");
        remove.role = InspectorActionRole::destructive;
        // The same request the menu entry makes, asked of the action service here so that the
        // button waits for its outcome; the service confirms naming the class, applies the PROD
        // gate and keeps an audit record. Priority classes belong to no namespace.
        remove.change = [target = K8sActionTarget{context.clusterId, QLatin1StringView(PriorityClass::kind), {}, name}](
                            KubernetesActionService &service) { return service.deleteObject(target); };
        content.header.actions.append(remove);
    }

    QList<InspBlock> &blocks = content.blocks;
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(insp::createdRow(priorityClass.metadata, context.now));
    blocks.append(insp::row(QStringLiteral("Name"), name));
    if (const QString description = priorityClass.description.value_or(QString()); !description.isEmpty()) {
        InspRowData row = insp::row(QStringLiteral("Description"), description);
        row.valueLines = 4;
        blocks.append(row);
    }
    InspRowData value = insp::row(QStringLiteral("Value"), QString::number(priorityClass.value.value_or(0)));
    value.monospaced = true;
    blocks.append(value);
    blocks.append(insp::row(QStringLiteral("Global Default"), isDefault ? QStringLiteral("true") : QStringLiteral("false")));
    blocks.append(insp::row(QStringLiteral("Preemption Policy"),
                            priorityClass.preemptionPolicy.value_or(QStringLiteral("PreemptLowerPriority"))));
    insp::appendMetadataMaps(blocks, priorityClass.metadata);
    InspEventsQuery events = insp::eventsOf(PriorityClass::kind, priorityClass.metadata);
    events.namespaceName.clear();
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor priorityClassInspector()
{
    return inspectorOf<PriorityClass>(K8sResource::priorityClasses, &priorityClassContent);
}

} // namespace obre
