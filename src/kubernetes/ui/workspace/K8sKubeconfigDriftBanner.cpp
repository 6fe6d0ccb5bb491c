/*
 * Shows a warning strip while the cluster state carries a kubeconfig drift and a record exists,
 * and hides it otherwise. Each clusterChanged runs update(), which rereads the state and decides
 * on text and visibility. The button just emits acceptRequested; whoever handles it reports a
 * failure through showProblem, and the strip goes away when a later update() finds no drift.
 */
#include "kubernetes/ui/workspace/K8sKubeconfigDriftBanner.h"

#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

K8sKubeconfigDriftBanner::K8sKubeconfigDriftBanner(K8sWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_message(new QLabel(this))
    , m_problem(new QLabel(this))
    , m_accept(new QPushButton(QStringLiteral("Use New Server"), this))
{
    setObjectName(QStringLiteral("K8sKubeconfigDriftBanner"));
    // A plain QWidget subclass paints no style sheet background without this attribute. The
    // selector by object name keeps the ground and border off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#K8sKubeconfigDriftBanner { background: %1; border-bottom: 1px solid %2; }")
                      .arg(k8sstyle::css(k8sstyle::warning, 0.12), k8sstyle::css(k8sstyle::warning, 0.35)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), k8sstyle::warning).pixmap(14, 14));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;")
                                 .arg(k8sstyle::primary.name()));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;")
                                 .arg(k8sstyle::error.name()));
    texts->addWidget(m_message);
    texts->addWidget(m_problem);
    row->addLayout(texts, 1);
    // Drawn in the strip's own warning tint, as the workspace draws its other tinted buttons.
    m_accept->setCursor(Qt::PointingHandCursor);
    m_accept->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 11px; font-weight: 500;"
                                           " padding: 4px 10px; background: %2; border: 0.5px solid %3;"
                                           " border-radius: 5px; }"
                                           "QPushButton:hover { background: %4; }"
                                           "QPushButton:pressed { background: %5; }")
                                .arg(k8sstyle::warning.name(), k8sstyle::css(k8sstyle::warning, 0.12),
                                     k8sstyle::css(k8sstyle::warning, 0.4), k8sstyle::css(k8sstyle::warning, 0.2),
                                     k8sstyle::css(k8sstyle::warning, 0.28)));
    m_accept->setToolTip(QStringLiteral("Take the live kubeconfig's server for this cluster and connect again"));
    row->addWidget(m_accept, 0, Qt::AlignVCenter);
    connect(m_accept, &QPushButton::clicked, this, &K8sKubeconfigDriftBanner::acceptRequested);
    connect(&m_state, &K8sWorkspaceState::clusterChanged, this, &K8sKubeconfigDriftBanner::update);
    update();
}

// Hides QWidget::update(), so a call through this type rereads the state instead of asking for a
// repaint.
void K8sKubeconfigDriftBanner::update()
{
    const auto &drift = m_state.clusterState().kubeconfigDrift;
    const auto record = m_state.record();
    if (!drift || !record) {
        // Cleared along with hiding, so that the same drift coming back later does not bring an
        // old problem with it.
        m_problem->clear();
        setVisible(false);
        return;
    }
    const QString text = kubeconfigDriftText(record->contextName, *drift);
    // Compared before the new text is set. A clusterChanged that leaves the drift text as it was
    // keeps the problem on show; a different text drops it, since it belonged to the earlier
    // drift.
    if (m_message->text() != text)
        m_problem->clear();
    m_message->setText(text);
    // An empty label would still take a line and the spacing in the column, so it is hidden.
    m_problem->setVisible(!m_problem->text().isEmpty());
    setVisible(true);
}

void K8sKubeconfigDriftBanner::showProblem(const QString &text)
{
    // Does not show the strip itself: on a hidden strip the text stays unseen, and the next
    // update() clears it unless the drift text is the same as before.
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

} // namespace obre
