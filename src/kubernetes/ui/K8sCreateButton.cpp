/*
 * Draws the round create button and starts the creation that fits the selected resource kind. Each
 * change of the selected resource runs update(), which sets the tooltip and decides whether the
 * button is visible. A click runs create(), which tries the workspace hook first, then the name
 * sheet for namespaces, and otherwise leaves a pending YAML tab request in the store.
 */
#include "kubernetes/ui/K8sCreateButton.h"

#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/K8sNameBootstrapSheet.h"
#include "kubernetes/ui/K8sWorkspaceState.h"
#include "kubernetes/ui/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sCreateRequest.h"
#include "platform/ui/Symbols.h"

namespace obre {

K8sCreateButton::K8sCreateButton(K8sWorkspaceState &state, KubernetesClusterWorkspaceView *workspace,
                                 QWidget *parent)
    : QToolButton(parent)
    , m_state(state)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("K8sCreateButton"));
    setFixedSize(44, 44);
    setIcon(Symbols::icon(QStringLiteral("plus"), Qt::white));
    setIconSize({18, 18});
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { background: #F97316; border: none; border-radius: 22px; }"
                                 "QToolButton:hover { background: #FA8534; }"
                                 "QToolButton:pressed { background: #E0670F; }"));
    connect(this, &QToolButton::clicked, this, &K8sCreateButton::create);
    // This update() takes no arguments and hides the repaint method of QWidget, so a call here
    // refreshes the tooltip and visibility.
    connect(&m_state, &K8sWorkspaceState::selectedResourceChanged, this, &K8sCreateButton::update);
    update();
}

void K8sCreateButton::update()
{
    const K8sResource resource = m_state.selectedResource();
    const K8sKindRegistry &kinds = m_state.store().kinds();
    // A kind is offered when the registry has a sample object or a hook can create it.
    const bool offered = kinds.sample(resource).has_value() || (hooks() && hooks()->create(resource));
    setToolTip(QStringLiteral("Create %1 (%2)").arg(kinds.kindName(resource), title(resource)));
    setAccessibleName(QStringLiteral("Create %1").arg(kinds.kindName(resource)));
    setVisible(offered);
}

void K8sCreateButton::create()
{
    const auto record = m_state.record();
    if (!record)
        return;
    // The hook has to come first, because it replaces both the name sheet and the YAML request. A
    // hook exists only when there is a workspace, so the dereference below has one.
    if (const auto *action = hooks() ? hooks()->create(m_state.selectedResource()) : nullptr) {
        (*action)(*m_workspace);
        return;
    }
    // A namespace is named first: its manifest is nothing but the name.
    if (m_state.selectedResource() == K8sResource::namespaces) {
        KubernetesStore *store = &m_state.store();
        // The callback runs after create() has returned, so it holds its own copy of the record
        // and a pointer to the store.
        auto *sheet = new K8sNameBootstrapSheet(
            store->kinds(), K8sResource::namespaces, record->id,
            [store, record = *record](const QString &manifest) {
                if (auto request = k8sCreateRequest(K8sResource::namespaces, record, QString())) {
                    request->templateText = manifest;
                    store->setPendingYAMLTabRequest(request);
                }
            },
            window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet = sheet;
        sheet->open();
        return;
    }
    if (auto request = k8sCreateRequest(m_state.selectedResource(), *record, m_state.selectedNamespace()))
        m_state.store().setPendingYAMLTabRequest(request);
}

const K8sWorkspaceHooks *K8sCreateButton::hooks() const
{
    return m_workspace ? &m_workspace->services().hooks : nullptr;
}

} // namespace obre

#include "moc_K8sCreateButton.cpp"
