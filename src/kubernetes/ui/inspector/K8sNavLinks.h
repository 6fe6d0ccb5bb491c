#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace obre {

class K8sNavigator;
class KubernetesStore;

// A name drawn as a link: its tint, underlined while the pointer is over it, a pointing hand,
// and `activated` on a click. A link that is not live is greyed and ignores the pointer.
class K8sLinkLabel : public QLabel {
    Q_OBJECT
public:
    K8sLinkLabel(const QString &text, const QColor &tint, QWidget *parent = nullptr);

    bool isLive() const { return m_live; }
    void setLive(bool live, const QColor &deadColor = {});
    bool isHovered() const { return m_hovered; }
    // Draws a text too long for the label's width shortened in the middle, on one line.
    void setElidedInMiddle(bool elided);
    QString shownText() const;

signals:
    void activated();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QColor m_tint;
    QColor m_dead;
    bool m_live = true;
    bool m_hovered = false;
    bool m_elided = false;
};

// An inspector row whose value names another object: the label in its 110-wide column, the
// value as a link that calls `onTap`. Only the value reacts to the pointer.
class InspNavRow : public QWidget {
    Q_OBJECT
public:
    InspNavRow(const QString &label, const QString &value, const QColor &tint, std::function<void()> onTap,
               QWidget *parent = nullptr);
    // A row whose value is a link of its own making (a namespace, a node that may be gone),
    // taken over in its own font; only the text is the link, followed by free space.
    InspNavRow(const QString &label, K8sLinkLabel *value, QWidget *parent = nullptr);
    void setLabelColor(const QColor &color);
    QLabel *labelPart() const { return m_label; }
    K8sLinkLabel *valuePart() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layOut(bool fill);

    QLabel *m_label;
    K8sLinkLabel *m_value;
};

// A namespace inside an inspector: opens the namespace; its menu copies the name or opens it.
class NamespaceLink : public K8sLinkLabel {
    Q_OBJECT
public:
    NamespaceLink(const QString &namespaceName, const QUuid &clusterId, K8sNavigator &navigator,
                  QWidget *parent = nullptr);
    // "Copy Namespace" and "View Namespace", as the context menu offers them.
    QList<QAction *> menuActions() const { return actions(); }
};

// A node name inside an inspector: a link while the cluster's live state lists the node,
// greyed with a note otherwise; it follows the node list as it changes. An inspector may
// outlive the workspace whose navigator opens the node: the link then still follows the
// store, and a click does nothing.
class NodeLink : public K8sLinkLabel {
    Q_OBJECT
public:
    NodeLink(const QString &nodeName, const QUuid &clusterId, K8sNavigator &navigator, const KubernetesStore &store,
             QWidget *parent = nullptr);
    void refresh();
    // Whether the node is in the cluster's live state now (the link is live only then).
    bool nodeExists() const;

private:
    QString m_nodeName;
    QUuid m_clusterId;
    QPointer<K8sNavigator> m_navigator;
    const KubernetesStore &m_store;
};

} // namespace obre
