/*
 * Shows one centre page beside an inspector column that slides in and out. Store signals lead, one
 * turn of the event loop later, to updateCentre, which derives a key from the selection and the
 * run status and replaces the page when the key or the operation calls for it. toggleInspector
 * stores the setting and calls updateInspector, which makes the column and moves the animated
 * value; followInspectorSlide turns that value into width and opacity and removes the column at
 * the end. The divider, holder and inspector are made and deleted together, so a null m_inspector
 * stands for all three.
 */
#include "automation/ui/AutomationWorkspaceView.h"

#include "automation/AutomationOperationStore.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationStyle.h"
#include "automation/ui/OperationRunSurfaceView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace obre {

using namespace Qt::StringLiterals;
using namespace automationui;

namespace {
constexpr int inspectorWidth = 320;
}

AutomationWorkspaceView::AutomationWorkspaceView(AutomationOperationStore &store, UserDefaults &defaults,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_inspectorVisible(defaults.boolOr(QLatin1StringView(inspectorVisibleKey), true))
    , m_inspectorShown(Motion::easeInOut(0.18))
{
    setObjectName(u"AutomationWorkspaceView"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#AutomationWorkspaceView { background: %1; }"_s.arg(rgba(background)));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_centre = new QWidget;
    auto *centreLayout = new QVBoxLayout(m_centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_centre, 1);

    // A child of the centre but not in its layout, so it floats over the page; placeToggle has to
    // position it by hand.
    m_toggle = new QPushButton(m_centre);
    m_toggle->setObjectName(u"inspectorToggle"_s);
    m_toggle->setFixedSize(22, 22);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setStyleSheet(
        u"QPushButton { background: %1; border: none; border-radius: 4px; }"_s.arg(rgba(background, 0.7)));
    HairlineOutline::apply(m_toggle, withAlpha(hairline, 0.4), 4);
    connect(m_toggle, &QPushButton::clicked, this, &AutomationWorkspaceView::toggleInspector);
    // The centre widens and narrows while the inspector slides, without the workspace itself
    // being resized: the toggle follows the centre's own corner.
    m_centre->installEventFilter(this);

    // Anywhere in the window while the workspace is on screen, as the toolbar's keys.
    auto *shortcut = new QShortcut(QKeySequence(u"Ctrl+Alt+B"_s), this);
    shortcut->setObjectName(u"Toggle Inspector"_s);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &AutomationWorkspaceView::toggleInspector);

    // updateCentre deletes the current page, and a signal may come from a click inside that very
    // page, so the change waits until control is back in the event loop. Several signals in one
    // turn each queue a call; a later call that finds the same key and operation returns early.
    const auto later = [this] { QTimer::singleShot(0, this, &AutomationWorkspaceView::updateCentre); };
    connect(&m_store, &AutomationOperationStore::selectionChanged, this, later);
    connect(&m_store, &AutomationOperationStore::runStatusChanged, this, later);
    connect(&m_store, &AutomationOperationStore::operationsChanged, this, later);
    // Set before the signal is connected, so the first layout comes from the two calls below.
    m_inspectorShown.jumpTo(m_inspectorVisible ? 1.0 : 0.0);
    connect(&m_inspectorShown, &MotionValue::changed, this, &AutomationWorkspaceView::followInspectorSlide);
    updateCentre();
    updateInspector();
}

void AutomationWorkspaceView::toggleInspector()
{
    // Shown again while it is still sliding out, the column is a new one, on its overview tab,
    // taking over from where the old one stood.
    if (!m_inspectorVisible && m_inspector) {
        // The inspector is a child of the holder and goes with it; only its pointer is left to
        // clear. m_inspectorShown keeps its value, which is where the new column starts.
        delete m_inspectorHolder;
        delete m_divider;
        m_inspectorHolder = nullptr;
        m_inspector = nullptr;
        m_divider = nullptr;
    }
    m_inspectorVisible = !m_inspectorVisible;
    m_defaults.setValue(QLatin1StringView(inspectorVisibleKey), m_inspectorVisible);
    updateInspector();
}

void AutomationWorkspaceView::updateCentre()
{
    const auto selected = m_store.selectedOperation();
    const OperationRunStatus &status = m_store.runStatus();
    QString key = u"landing"_s;
    if (selected) {
        // A run counts for its own operation only, and still counts once settled, until the status
        // is idle again. With A running and B selected the key is detail: plus B's id; with A
        // selected it is surface: plus A's id.
        const bool ownRun = status.kind != OperationRunStatus::Kind::idle && status.operationID == selected->id;
        key = (ownRun ? u"surface:"_s : u"detail:"_s) + selected->id.toString();
    }
    // The same page stays, given the operation as it stands now (a renamed cluster, a new count
    // of ready replicas): the detail page is made again, the run surface keeps its run.
    if (key == m_centreKey && m_centreView) {
        if (m_centreOperation == selected)
            return;
        if (auto *surface = qobject_cast<OperationRunSurfaceView *>(m_centreView)) {
            // selected holds a value here, since a run surface is made only under a key built from
            // a selected operation.
            surface->setOperation(*selected);
            m_centreOperation = selected;
            return;
        }
    }
    m_centreKey = key;
    m_centreOperation = selected;
    delete m_centreView;
    if (!selected)
        m_centreView = new AutomationLandingView(m_store);
    else if (key.startsWith(u"surface:"))
        m_centreView = new OperationRunSurfaceView(*selected, m_store);
    else
        m_centreView = new AutomationOperationDetailView(*selected, m_store);
    m_centre->layout()->addWidget(m_centreView);
    // A newly added page is stacked above its older siblings and would cover the toggle.
    m_toggle->raise();
    placeToggle();
}

void AutomationWorkspaceView::updateInspector()
{
    if (m_inspectorVisible && !m_inspector) {
        m_divider = new QWidget;
        m_divider->setFixedWidth(1);
        m_divider->setStyleSheet(u"background: %1;"_s.arg(rgba(primary, 0.15)));
        m_row->addWidget(m_divider);
        m_inspectorHolder = new QWidget;
        m_inspectorHolder->setObjectName(u"inspectorColumn"_s);
        m_row->addWidget(m_inspectorHolder);
        // Placed in the holder without a layout, so a narrow holder cuts the inspector off instead
        // of squeezing it.
        m_inspector = new AutomationOperationInspectorView(m_store, m_inspectorHolder);
        m_inspector->setFixedWidth(inspectorWidth);
        // followInspectorSlide casts to this effect type without a check, so the two have to be
        // changed together.
        m_inspector->setGraphicsEffect(new QGraphicsOpacityEffect(m_inspector));
    }
    // It slides in from the trailing edge while it fades in, and leaves the same way; off
    // screen it is there or gone at once.
    if (isVisible())
        m_inspectorShown.setTarget(m_inspectorVisible ? 1.0 : 0.0);
    else
        m_inspectorShown.jumpTo(m_inspectorVisible ? 1.0 : 0.0);
    // Called directly too, because a column just made needs its width, height and opacity even if
    // the value did not move.
    followInspectorSlide();
    const QColor tint = m_inspectorVisible ? primary : secondary;
    m_toggle->setIcon(Symbols::icon(u"sidebar.right"_s, tint));
    m_toggle->setIconSize(QSize(11, 11));
    m_toggle->setToolTip(m_inspectorVisible ? u"Hide Inspector (Ctrl+Alt+B)"_s : u"Show Inspector (Ctrl+Alt+B)"_s);
    placeToggle();
}

void AutomationWorkspaceView::followInspectorSlide()
{
    if (!m_inspector)
        return;
    const double shown = std::clamp(m_inspectorShown.number(), 0.0, 1.0);
    // A value of 0 also occurs at the start of sliding in, so the column is removed only when it
    // is meant to be hidden.
    if (shown <= 0.0 && !m_inspectorVisible) {
        delete m_inspectorHolder;
        delete m_divider;
        m_inspectorHolder = nullptr;
        m_inspector = nullptr;
        m_divider = nullptr;
        return;
    }
    // Halfway through, at 0.5, the holder is 160 wide while the inspector inside keeps its 320.
    m_inspectorHolder->setFixedWidth(int(std::lround(inspectorWidth * shown)));
    m_inspector->setFixedHeight(height());
    static_cast<QGraphicsOpacityEffect *>(m_inspector->graphicsEffect())->setOpacity(shown);
}

void AutomationWorkspaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_inspector)
        m_inspector->setFixedHeight(height());
    placeToggle();
}

bool AutomationWorkspaceView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_centre && event->type() == QEvent::Resize)
        placeToggle();
    return QWidget::eventFilter(watched, event);
}

void AutomationWorkspaceView::placeToggle()
{
    // Eight pixels in from the centre's top right corner: a centre 800 wide puts the 22 wide
    // toggle at x 770.
    m_toggle->move(m_centre->width() - m_toggle->width() - 8, 8);
    m_toggle->raise();
}

} // namespace obre

#include "moc_AutomationWorkspaceView.cpp"
