#pragma once

#include "kubernetes/ui/sheets/K8sNameBootstrapSheet.h"
#include "platform/ui/Motion.h"

#include <QPointer>
#include <QToolButton>

namespace obre {

class K8sWorkspaceHooks;
class K8sWorkspaceState;
class KubernetesClusterWorkspaceView;

// The round "+" in the workspace's bottom-right corner, keyed by the selected page's kind: what
// the workspace's hooks give the kind (the RBAC creation sheets), the name sheet for namespaces,
// else a YAML editor with a sample object of the kind. Hidden on pages whose kind has none.
// It grows a little under the pointer and shrinks while pressed, as springs do; the widget
// leaves room around the circle for that and for its shadow, and takes clicks on the circle.
class K8sCreateButton : public QToolButton {
    Q_OBJECT
public:
    explicit K8sCreateButton(K8sWorkspaceState &state, KubernetesClusterWorkspaceView *workspace = nullptr,
                             QWidget *parent = nullptr);

    // Room around the circle for its growth and its shadow; the circle, not this room, is what
    // the workspace keeps clear of its edges.
    static constexpr int shadowMargin = 6;

    void create();
    // The namespace name sheet while it is open.
    K8sNameBootstrapSheet *nameSheet() const { return m_sheet; }
    // The size the circle is heading for: grown under the pointer, shrunk while held down.
    double targetScale() const { return m_hoverScale.target().toDouble() * m_pressScale.target().toDouble(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void update();
    void followPointer();

    const K8sWorkspaceHooks *hooks() const;

    K8sWorkspaceState &m_state;
    KubernetesClusterWorkspaceView *m_workspace;
    QPointer<K8sNameBootstrapSheet> m_sheet;
    bool m_hovered = false;
    // Held from a press on the circle to the release, wherever the pointer goes meanwhile
    // (the button's own down state drops when the pointer leaves the circle).
    bool m_held = false;
    MotionValue m_hoverScale{Motion::spring(0.22, 0.7)};
    MotionValue m_pressScale{Motion::spring(0.18, 0.6)};
};

} // namespace obre
