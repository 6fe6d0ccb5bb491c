#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/ConfigMapLanguage.h"

namespace obre {

namespace {

// One key: its name, then its kind badge and the value's size.
InspRowData keyRow(const QString &key, const QString &value, const QString &badge)
{
    InspRowData made = insp::row(key, badge + QStringLiteral(" \u00B7 ") + configMapValueSizeText(value));
    made.monospaced = true;
    return made;
}

InspectorContent configMapContent(const kube::ConfigMap &configMap, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(configMap.metadata);
    const QString namespaceName = kube::namespaceOrDefault(configMap.metadata);

    InspectorContent content;
    content.header.title = QStringLiteral("ConfigMap: ") + name;
    content.header.subtitle = namespaceName;
    content.header.statusDotColor = InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("doc.text");
    InspectorAction remove;
    remove.id = QStringLiteral("delete");
    remove.title = QStringLiteral("Delete");
    remove.icon = QStringLiteral("trash");
    remove.role = InspectorActionRole::destructive;
    // Asked of the action service, which confirms naming the object, applies the PROD gate
    // and keeps an audit record.
    remove.change = [target = K8sActionTarget{context.clusterId, QLatin1StringView(kube::ConfigMap::kind),
                                              namespaceName, name}](KubernetesActionService &service) {
        return service.deleteObject(target);
    };
    content.header.actions = {insp::yamlAction(context.openYaml), remove};

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, configMap.metadata, context.now);
    // QMap keeps the keys in plain code-point order.
    if (configMap.data && !configMap.data->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("DATA")});
        for (auto it = configMap.data->cbegin(); it != configMap.data->cend(); ++it)
            blocks.append(keyRow(it.key(), it.value(), languageBadgeText(detectConfigMapLanguage(it.key(), it.value()))));
    }
    if (configMap.binaryData && !configMap.binaryData->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("BINARY DATA")});
        for (auto it = configMap.binaryData->cbegin(); it != configMap.binaryData->cend(); ++it)
            blocks.append(keyRow(it.key(), it.value(), QStringLiteral("binary")));
    }
    insp::appendMetadataMaps(blocks, configMap.metadata);
    InspEventsQuery events = insp::eventsOf(kube::ConfigMap::kind, configMap.metadata);
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor configMapInspector()
{
    return inspectorOf<kube::ConfigMap>(K8sResource::configMaps, &configMapContent);
}

} // namespace obre
