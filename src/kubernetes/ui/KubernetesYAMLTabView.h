#pragma once

#include "kubernetes/ui/K8sYamlPanel.h"
#include "model/WorkspaceTab.h"

#include <QWidget>

namespace obre {

class KubernetesStore;
class KubernetesActionService;
class MonacoHostStore;
class YAMLDocumentCache;

// A YAML workspace tab: the same viewer as the workspace drawer's, filling the tab. It shows
// the text the tab was opened with (a template opens in create mode, a text handed over from
// the drawer as it was), else loads the object's text; Ctrl+R loads it again, keeping the
// text on screen when that fails. Applies go through the action service.
class KubernetesYAMLTabView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        KubernetesStore *store = nullptr;
        KubernetesActionService *actions = nullptr;
        K8sYamlPanel::TypedConfirmation confirm;
        // The cluster's client while it is connected; the store's when none.
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
        // The YAML texts shared with the drawer; none kept when null.
        YAMLDocumentCache *yamlDocuments = nullptr;
        // Keeps the editor pages of the open tabs; a page of the tab's own when null.
        MonacoHostStore *editorHosts = nullptr;
    };

    // `tabId`: the workspace tab's id, naming the text of a new object in the editor.
    KubernetesYAMLTabView(const KubernetesYAMLTabData &tab, Services services, const QUuid &tabId = {},
                          QWidget *parent = nullptr);

    K8sYamlPanel *panel() const { return m_panel; }

    // The object a tab names: its path, kind, namespace and name.
    static K8sWrite object(const KubernetesYAMLTabData &tab);
    // The name the tab's editor keeps its text under.
    static QString documentId(const KubernetesYAMLTabData &tab, const QUuid &tabId);

private:
    void showObject();
    KubernetesAPIClient *client(const QUuid &clusterId) const;

    KubernetesYAMLTabData m_tab;
    Services m_services;
    K8sYamlPanel *m_panel;
    bool m_hadClient = false;
};

} // namespace obre
