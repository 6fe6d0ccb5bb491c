#include "kubernetes/ui/K8sCreateButton.h"

#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/K8sWorkspaceState.h"
#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sCreateRequest.h"
#include "platform/ui/Symbols.h"

namespace obre {

K8sCreateButton::K8sCreateButton(K8sWorkspaceState &state, QWidget *parent)
    : QToolButton(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("K8sCreateButton"));
    setFixedSize(40, 40);
    setIcon(Symbols::icon(QStringLiteral("plus"), Qt::white));
    setIconSize({16, 16});
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { background: #3B82F6; border: none; border-radius: 20px; }"
                                 "QToolButton:hover { background: #4C8DF7; }"));
    connect(this, &QToolButton::clicked, this, &K8sCreateButton::create);
    connect(&m_state, &K8sWorkspaceState::selectedResourceChanged, this, &K8sCreateButton::update);
    update();
}

void K8sCreateButton::update()
{
    const K8sResource resource = m_state.selectedResource();
    const K8sKindRegistry &kinds = m_state.store().kinds();
    const bool offered = kinds.sample(resource).has_value();
    setToolTip(QStringLiteral("Create %1").arg(kinds.kindName(resource)));
    setVisible(offered);
}

void K8sCreateButton::create()
{
    const auto record = m_state.record();
    if (!record)
        return;
    if (auto request = k8sCreateRequest(m_state.selectedResource(), *record, m_state.selectedNamespace()))
        m_state.store().setPendingYAMLTabRequest(request);
}

} // namespace obre

#include "moc_K8sCreateButton.cpp"
