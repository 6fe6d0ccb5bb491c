#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QScrollArea>

class QGridLayout;
class QVBoxLayout;

namespace obre {

class K8sWorkspaceState;

// The cluster at a glance: eight summary cards that open their pages, the ten most recent
// events (a click inspects one) and the crash-looping pods.
class K8sOverviewPage : public QScrollArea {
    Q_OBJECT
public:
    explicit K8sOverviewPage(K8sWorkspaceState &state, QWidget *parent = nullptr);

    // Rebuilds the page from the cluster's state.
    void reload();

signals:
    void navigate(obre::K8sResource resource);
    void eventSelected(const QString &eventId);

private:
    // A titled section under the cards; returns its table frame.
    QWidget *addSection(const QString &title);

    K8sWorkspaceState &m_state;
    QWidget *m_body;
    QGridLayout *m_cards;
    QVBoxLayout *m_sections;
};

} // namespace obre
