#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace obre {

class InspectorEscapeMonitor;
class K8sInspectorStore;

// The column beside a cluster tab: the inspector of the object selected in the cluster's
// workspace, or "Select a resource to inspect". Its close control and Escape empty the
// inspector at once and hide the column after a short fade.
class KubernetesInspectorContainer : public QWidget {
    Q_OBJECT
public:
    struct Services {
        K8sInspectorStore *inspector = nullptr; // required
        std::function<void()> hideColumn;
        // The inspector of the cluster's inspected objects, its close control running `close`;
        // none while the cluster's workspace is not there (asked again at the next object).
        std::function<QWidget *(const QUuid &clusterId, QWidget *parent, std::function<void()> close)> makeInspector;
    };

    KubernetesInspectorContainer(std::optional<QUuid> clusterId, Services services, QWidget *parent = nullptr);

    static constexpr int closeFadeMs = 120;

    void closeInspector();
    bool showsEmptyState() const;
    bool isClosing() const { return m_closing; }
    QWidget *inspector() const { return m_inspector; }
    InspectorEscapeMonitor *escapeMonitor() const { return m_escape; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();

    std::optional<QUuid> m_clusterId;
    Services m_services;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QPointer<QWidget> m_inspector;
    InspectorEscapeMonitor *m_escape;
    bool m_closing = false;
    bool m_retryQueued = false;
};

} // namespace obre
