#pragma once

#include "kubernetes/ui/drawer/K8sYamlPanel.h"
#include "model/WorkspaceTab.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace obre {

class KubernetesStore;
class KubernetesActionService;
class MonacoHostStore;
class YAMLDocumentCache;

// A YAML workspace tab: a header (the cluster's provider, cluster › namespace › kind › name or
// "Create Resource" › kind, a close button) over the same viewer as the workspace drawer's. It shows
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
    // The tab names no object to show or create: "YAML tab has no resource bound." in place of
    // the viewer.
    bool showsEmptyState() const { return m_empty != nullptr; }
    QWidget *header() const { return m_header; }
    // What the header's close button does: close the tab as the tab strip does (a pinned tab
    // stays open). The button shows once it has something to do.
    void setCloseAction(std::function<void()> close);
    // Whether the tab has an object to show or create, by the tab's fields alone.
    static bool isBound(const KubernetesYAMLTabData &tab);
    // Whether the tab makes a new object from its template.
    static bool creates(const KubernetesYAMLTabData &tab);

    // The object a tab names: its path, kind, namespace and name.
    static K8sWrite object(const KubernetesYAMLTabData &tab);
    // The name the tab's editor keeps its text under.
    static QString documentId(const KubernetesYAMLTabData &tab, const QUuid &tabId);

private:
    void showObject();
    QWidget *makeHeader();
    KubernetesAPIClient *client(const QUuid &clusterId) const;

    KubernetesYAMLTabData m_tab;
    Services m_services;
    K8sYamlPanel *m_panel;
    QWidget *m_header = nullptr;
    QToolButton *m_close = nullptr;
    std::function<void()> m_closeAction;
    QWidget *m_empty = nullptr;
    bool m_hadClient = false;
};

} // namespace obre
