/*
 * Paints and drives a round button that starts the creation of an object of the selected kind. A
 * change of selection refreshes its labels and visibility; a click takes the first route that
 * applies: the workspace's hook, the namespace name sheet or the store's YAML session. Pointer
 * events set targets on two motion values, whose changes repaint the circle at the product of both
 * scales.
 */
#include "kubernetes/ui/workspace/K8sCreateButton.h"

#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/sheets/K8sNameBootstrapSheet.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "platform/ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace obre {

K8sCreateButton::K8sCreateButton(K8sWorkspaceState &state, KubernetesClusterWorkspaceView *workspace,
                                 QWidget *parent)
    : QToolButton(parent)
    , m_state(state)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("K8sCreateButton"));
    setFixedSize(44 + 2 * shadowMargin, 44 + 2 * shadowMargin);
    setIcon(Symbols::icon(QStringLiteral("plus"), Qt::white));
    setIconSize({18, 18});
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_hoverScale.setTarget(1.0);
    m_pressScale.setTarget(1.0);
    // QWidget::update is named in full because this class's own update() hides it: a step of
    // either scale must repaint, not redo the labels and visibility.
    for (MotionValue *scale : {&m_hoverScale, &m_pressScale})
        connect(scale, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QToolButton::clicked, this, &K8sCreateButton::create);
    connect(&m_state, &K8sWorkspaceState::selectedResourceChanged, this, &K8sCreateButton::update);
    update();
}

void K8sCreateButton::update()
{
    const K8sResource resource = m_state.selectedResource();
    const K8sKindRegistry &kinds = m_state.store().kinds();
    const bool offered = kinds.sample(resource).has_value() || (hooks() && hooks()->create(resource));
    setToolTip(QStringLiteral("Create %1 (%2)").arg(kinds.kindName(resource), title(resource)));
    setAccessibleName(QStringLiteral("Create %1").arg(kinds.kindName(resource)));
    setVisible(offered);
}

void K8sCreateButton::create()
{
    // The workspace's cluster even when its saved record has gone: the store then opens the
    // session with an empty cluster name.
    const QUuid clusterId = m_state.clusterId();
    // An action found here implies a workspace, as hooks() is null without one, so m_workspace can
    // be dereferenced.
    if (const auto *action = hooks() ? hooks()->create(m_state.selectedResource()) : nullptr) {
        (*action)(*m_workspace);
        return;
    }
    // A namespace is named first: its manifest is nothing but the name.
    if (m_state.selectedResource() == K8sResource::namespaces) {
        // The sheet's callback holds the store and the cluster id, not the button, so the manifest
        // goes to the cluster that was current when the sheet opened.
        KubernetesStore *store = &m_state.store();
        auto *sheet = new K8sNameBootstrapSheet(
            store->kinds(), K8sResource::namespaces, clusterId,
            [store, clusterId](const QString &manifest) {
                store->openYAMLCreateSession(clusterId, K8sResource::namespaces, manifest);
            },
            window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet = sheet;
        sheet->open();
        return;
    }
    // The drawer's YAML tab, with the kind's sample to start from.
    if (const auto sample = m_state.store().kinds().sample(m_state.selectedResource()))
        m_state.store().openYAMLCreateSession(clusterId, m_state.selectedResource(), *sample);
}

void K8sCreateButton::followPointer()
{
    // The two springs multiply: pressed, the circle stands at 0.94 whatever the hover.
    const double hover = m_hovered ? 1.06 : 1.0;
    m_hoverScale.setTarget(hover);
    m_pressScale.setTarget(m_held ? 0.94 / hover : 1.0);
}

void K8sCreateButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    followPointer();
    QToolButton::enterEvent(event);
}

void K8sCreateButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    followPointer();
    QToolButton::leaveEvent(event);
}

void K8sCreateButton::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first because it sets the down state read next, and does so only for a
    // left press that hitButton() accepts.
    QToolButton::mousePressEvent(event);
    if (isDown()) {
        m_held = true;
        followPointer();
    }
}

void K8sCreateButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    if (std::exchange(m_held, false))
        followPointer();
}

bool K8sCreateButton::hitButton(const QPoint &pos) const
{
    // QRectF gives the true centre of the 56-point square, (28, 28), where QRect::center() would
    // round to (27, 27). A click at (28, 6) is 22 away and counts; one at (10, 10) gives 648
    // against 484 and does not.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 22.0 * 22.0;
}

void K8sCreateButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = m_hoverScale.number() * m_pressScale.number();
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre before scaling makes the circle grow and shrink about its
    // own middle.
    p.translate(centre);
    p.scale(scale, scale);
    // A soft shadow under the circle, blurred 8 points, 10 while hovered.
    const double shadowOffset = m_hovered ? 4 : 3;
    const double spread = (m_hovered ? 10.0 : 8.0) / 10.0;
    // Three translucent discs of alpha 29 overlap, so the shadow is darkest near the circle and
    // fades outward. Their radii are 24.4, 23.6 and 22.8 at rest, 25, 24 and 23 while hovered.
    for (int ring = 3; ring >= 1; --ring) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * 0.35 / 3)));
        p.drawEllipse(QPointF(0, shadowOffset), 22.0 + ring * spread, 22.0 + ring * spread);
    }
    p.setBrush(QColor(0xF9, 0x73, 0x16));
    p.drawEllipse(QPointF(0, 0), 22.0, 22.0);
    icon().paint(&p, QRect(-9, -9, 18, 18));
}

const K8sWorkspaceHooks *K8sCreateButton::hooks() const
{
    return m_workspace ? &m_workspace->services().hooks : nullptr;
}

} // namespace obre

#include "moc_K8sCreateButton.cpp"
