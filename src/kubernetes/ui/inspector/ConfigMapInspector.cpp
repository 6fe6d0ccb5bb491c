#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/ui/inspector/ConfigMapKeyRow.h"
#include "kubernetes/ui/inspector/ConfigMapPreview.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "kubernetes/workspace/ConfigMapLanguage.h"
#include "kubernetes/workspace/K8sRowMenu.h"

#include <QPointer>

#include <algorithm>

namespace obre {

namespace {

const QString shownKeyEntry = QStringLiteral("configMapKey");

// One key as a clickable row; a click remembers the key for this ConfigMap, which redraws it.
InspWidgetBlock keyRow(const QString &key, const QString &value, bool isBinary, bool isSelected,
                       std::function<void(const QString &key)> select)
{
    return {[=](const InspBuild &build) -> QWidget * {
        return new ConfigMapKeyRow(key, value, isBinary, isSelected, [select, key] { select(key); }, build.parent);
    }};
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
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    // The row menu's first destructive entry, under its title; a menu without one offers none.
    K8sRowHooks hooks;
    hooks.clusterId = context.clusterId;
    const QList<K8sMenuDef> menu = configMapRowMenu(configMap, hooks);
    const auto menuDelete = std::ranges::find(menu, K8sMenuDef::Kind::destructive, &K8sMenuDef::kind);
    if (menuDelete != menu.end()) {
        InspectorAction remove;
        remove.id = QStringLiteral("delete");
        remove.title = menuDelete->title;
        remove.icon = QStringLiteral("trash");
        remove.role = InspectorActionRole::destructive;
        // The request the menu entry makes, asked of the action service here so that the
        // button waits for its outcome; the service confirms naming the object, applies the
        // PROD gate and keeps an audit record.
        remove.change = [target = K8sActionTarget{context.clusterId, QLatin1StringView(kube::ConfigMap::kind),
                                                  namespaceName, name}](KubernetesActionService &service) {
            return service.deleteObject(target);
        };
        content.header.actions.append(remove);
    }

    const QString uid = configMap.metadata ? configMap.metadata->uid.value_or(QString()) : QString();
    // The key the panel showed for the ConfigMap before stays while this one has it too.
    const QString shown = context.panelState ? context.panelState->value(shownKeyEntry).toString() : QString();
    const QString selected = context.configMapKeys
        ? context.configMapKeys->keyToShow(configMap, shown)
        : ConfigMapInspectorState().keyToShow(configMap, shown);
    if (context.panelState)
        context.panelState->insert(shownKeyEntry, selected);
    // The choice is remembered by the uid, which draws the panel again; a ConfigMap without
    // one has nothing remembered, so the panel keeps the choice and is drawn again itself.
    const auto select = [keys = QPointer(context.configMapKeys), uid, state = context.panelState,
                         redraw = context.redraw](const QString &key) {
        if (state)
            state->insert(shownKeyEntry, key);
        if (keys && !uid.isEmpty())
            keys->setSelectedKey(uid, key);
        else if (redraw)
            redraw();
    };

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, configMap.metadata, context.now, context.clusterId, context.navigator);
    const auto appendKeys = [&](const QString &title, bool isBinary) {
        const QList<std::pair<QString, QString>> pairs = configMapPairs(configMap, isBinary);
        if (pairs.isEmpty())
            return;
        blocks.append(InspSectionTitle{title});
        for (const auto &[key, value] : pairs)
            blocks.append(keyRow(key, value, isBinary, key == selected, select));
    };
    appendKeys(QStringLiteral("DATA"), false);
    appendKeys(QStringLiteral("BINARY DATA"), true);
    insp::appendMetadataMaps(blocks, configMap.metadata);
    InspEventsQuery events = insp::eventsOf(kube::ConfigMap::kind, configMap.metadata);
    events.showEmptyState = true;
    blocks.append(events);

    content.footer.make = [preview = configMapPreview(configMap, selected), editors = context.editorHosts, select,
                           selected, rememberFirst = context.configMapKeys && !uid.isEmpty() &&
                               !context.configMapKeys->selectedKey(uid)](const InspBuild &build) {
        auto *made = new ConfigMapPreview(editors, build.parent);
        made->show(preview);
        // The key first shown is remembered too, so coming back shows it even if keys are added.
        if (rememberFirst && !selected.isEmpty())
            select(selected);
        return made;
    };
    return content;
}

} // namespace

K8sInspectorDescriptor configMapInspector()
{
    return inspectorOf<kube::ConfigMap>(K8sResource::configMaps, &configMapContent);
}

} // namespace obre
