/*
 * Builds a cluster's bottom drawer: a drag handle, a bar of tab buttons and a stack with one page
 * for each tab. A tab's number serves as its button id and as its page index, so the pages must be
 * added in tab order. showTab only switches, while selectTab also prepares the page when the tab
 * differs from the checked one. Changes of the inspected object arrive in inspectedChanged, which
 * refills the logs, shell and YAML pages. Changes of the store's YAML session arrive in
 * yamlSessionChanged, which brings the YAML tab forward. Services that are not given leave an
 * empty-state page or a skipped step.
 */
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/drawer/K8sDebugTab.h"
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/ui/drawer/KubernetesExecPanel.h"
#include "kubernetes/workspace/PodExecViewModel.h"
#include "kubernetes/ui/drawer/KubernetesLogsPanel.h"
#include "kubernetes/workspace/K8sApiPaths.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sLogStreamer.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/ui/Color.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

const QColor handleBlue(0x3B, 0x82, 0xF6);
const QColor forwardGreen(0x34, 0xC7, 0x59);

// The first container the pod declares: its statuses may come in another order.
QString firstDeclaredContainer(const kube::Pod &pod)
{
    if (pod.spec && pod.spec->containers && !pod.spec->containers->isEmpty())
        return pod.spec->containers->first().name;
    // A pod without a spec or containers gives an empty name, which callers treat as no choice.
    return {};
}

// The colour comes in by value, so the shared constants keep their own alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Measuring and painting both use this font; if they differed, the text would not fit the size
// hint.
QFont badgeFont()
{
    QFont font;
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

DrawerResizeHandle::DrawerResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(6);
    setCursor(Qt::SizeVerCursor);
    setAttribute(Qt::WA_Hover);
    // These resting colours must match the unhovered ones in setHovered, or the handle would look
    // different after the pointer's first visit.
    m_bar.jumpTo(withAlpha(k8sstyle::border, 0.4));
    m_dots.jumpTo(withAlpha(k8sstyle::tertiary, 0.3));
    connect(&m_bar, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_dots, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

void DrawerResizeHandle::setHovered(bool hovered)
{
    // A repeated enter or leave sets no new target, so a transition under way is left alone.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_bar.setTarget(hovered ? withAlpha(handleBlue, 0.25) : withAlpha(k8sstyle::border, 0.4));
    m_dots.setTarget(hovered ? withAlpha(handleBlue, 0.7) : withAlpha(k8sstyle::tertiary, 0.3));
}

void DrawerResizeHandle::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void DrawerResizeHandle::leaveEvent(QEvent *)
{
    setHovered(false);
}

// Positions are the window's: the handle moves with the drawer it resizes, so its own
// coordinates would shift under the pointer.
// Only the primary button drags, as the platform's drag gestures do: a right or middle press
// leaves the drawer alone.
void DrawerResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    // The anchor doubles as the sign that a drag is under way: moves and releases do nothing while
    // it is empty.
    m_anchorY = mapTo(window(), event->position()).y();
    // The first signal carries the same position twice, so the drawer notes its height at the
    // press, before the pointer has moved.
    emit dragged(*m_anchorY, *m_anchorY);
}

void DrawerResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (m_anchorY)
        emit dragged(*m_anchorY, mapTo(window(), event->position()).y());
}

void DrawerResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go of another button during a drag does not end it; only the primary button does.
    if (event->button() != Qt::LeftButton || !m_anchorY)
        return;
    m_anchorY.reset();
    emit dragEnded();
}

void DrawerResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double middle = height() / 2.0;
    painter.fillRect(QRectF(0, middle - 1.5, width(), 3), m_bar.color());
    // Five 3-point dots, 3 points apart, in the middle of the bar.
    painter.setBrush(m_dots.color());
    // The dots and gaps span 27 points. In a handle 200 wide the first dot starts at 86.5 and the
    // last at 110.5, ending at 113.5, as far from the middle as the first.
    const double left = width() / 2.0 - (5 * 3 + 4 * 3) / 2.0;
    for (int i = 0; i < 5; ++i)
        painter.drawEllipse(QRectF(left + i * 6, middle - 1.5, 3, 3));
}

K8sForwardedBadge::K8sForwardedBadge(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void K8sForwardedBadge::setCount(qsizetype count)
{
    // The text is set for zero as well, though the badge is then hidden.
    m_text = QString::number(count) + QStringLiteral(" forwarded");
    setVisible(count > 0);
    // The size policy is fixed, so the layout gives the badge its size hint and must be told that
    // a longer count, such as 10 after 9, needs more room.
    updateGeometry();
    update();
}

QSize K8sForwardedBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    // From left to right: 8 of padding, the 5-point dot, a gap of 4, the text and 8 of padding.
    // paintEvent repeats these numbers, so change them together.
    return {8 + 5 + 4 + metrics.horizontalAdvance(m_text) + 8, metrics.height() + 6};
}

void K8sForwardedBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height as the corner radius makes both ends full semicircles.
    const QRectF capsule = QRectF(rect());
    painter.setBrush(withAlpha(forwardGreen, 0.08));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setBrush(forwardGreen);
    painter.drawEllipse(QRectF(8, capsule.center().y() - 2.5, 5, 5));
    painter.setPen(forwardGreen);
    painter.setFont(badgeFont());
    painter.drawText(capsule.adjusted(8 + 5 + 4, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

K8sDrawerTabButton::K8sDrawerTabButton(K8sDrawerTab tab, QWidget *parent)
    : QToolButton(parent)
    , m_tab(tab)
{
    setText(title(tab));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_hover.jumpTo(0.0);
    connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    // The checked title is semibold and so wider, which means the size hint changes with each
    // toggle and the bar has to lay itself out again.
    connect(this, &QToolButton::toggled, this, [this] { updateGeometry(); });
}

QFont K8sDrawerTabButton::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    return font;
}

QSize K8sDrawerTabButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // A title 40 wide gives 10 + 9 + 4 + 40 + 10 = 73. The height takes the taller of the text and
    // the 9-point glyph, with 6 above and below.
    return {10 + 9 + 4 + metrics.horizontalAdvance(text()) + 10, 6 + std::max(metrics.height(), 9) + 6};
}

void K8sDrawerTabButton::enterEvent(QEnterEvent *event)
{
    // The base class handles the event first, since the tool button keeps hover state of its own.
    QToolButton::enterEvent(event);
    m_hover.setTarget(1.0);
}

void K8sDrawerTabButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    m_hover.setTarget(0.0);
}

void K8sDrawerTabButton::paintEvent(QPaintEvent *)
{
    // The base class's painting is not called, so everything visible on the button, the checked
    // look included, is drawn here.
    QPainter painter(this);
    const bool active = isChecked();
    if (active) {
        painter.fillRect(rect(), withAlpha(handleBlue, 0.07));
        painter.fillRect(QRect(0, 0, width(), 2), handleBlue);
    } else if (m_hover.number() > 0) {
        // The hover value scales the tint: halfway through the fade the white is at 0.03.
        painter.fillRect(rect(), withAlpha(Qt::white, 0.06 * m_hover.number()));
    }
    const QFont font = titleFont();
    const QFontMetrics metrics(font);
    const int contentWidth = 9 + 4 + metrics.horizontalAdvance(text());
    // At the size hint this gives back the padding: with a 40-wide title the content is 53, and
    // (73 - 53) / 2 = 10. A wider button keeps the content centred.
    const int left = (width() - contentWidth) / 2;
    const QRect glyph(left, (height() - 9) / 2, 9, 9);
    icon().paint(&painter, glyph);
    painter.setFont(font);
    painter.setPen(active ? handleBlue : QColor(0xA0, 0xA0, 0xA0));
    // QRect::right() is the last column inside the rectangle, hence the + 1 before the gap of 4: a
    // glyph starting at 10 ends at 18 and the text starts at 23.
    painter.drawText(QRect(glyph.right() + 1 + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Members are initialised in the order of their declaration, so m_services has to be declared
// ahead of the members built from it; the parameter is already moved from by then. The panels and
// page stacks made without a parent get one when they are added to a stack below.
K8sBottomDrawer::K8sBottomDrawer(const QUuid &clusterId, Services services, QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
    , m_state(m_services.state ? *m_services.state : m_ownState)
    , m_logs(new K8sLogStreamer({m_services.store}, this))
    , m_handle(new DrawerResizeHandle(this))
    , m_tabs(new QButtonGroup(this))
    , m_forwarded(new K8sForwardedBadge(this))
    , m_pages(new QStackedWidget(this))
    , m_logsPanel(new KubernetesLogsPanel(*m_logs, [this] { startLogStream(); }))
    , m_logsPage(new QStackedWidget)
    , m_execVM(new PodExecViewModel({m_services.actions, m_services.debugLog}, this))
    , m_execPanel(new KubernetesExecPanel(clusterId, *m_execVM, {m_services.actions, m_services.client}))
    , m_execPage(new QStackedWidget)
    , m_yaml(new K8sYamlPanel(m_services.confirm, nullptr, m_services.editorHosts))
{
    setObjectName(QStringLiteral("K8sBottomDrawer"));
    // A QWidget subclass paints a style sheet background only with this attribute. The selector
    // names the object, so the colour does not spread to child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#K8sBottomDrawer { background: #191A1B; }"));
    // The half-point rule above the drawer.
    HairlineOutline::apply(this, Color::withOpacity(k8sstyle::border, 0.6), 0, HairlineOutline::Edges::top);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_handle);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("K8sDrawerTabBar"));
    bar->setFixedHeight(28);
    HairlineOutline::apply(bar, Color::withOpacity(k8sstyle::border, 0.5), 0, HairlineOutline::Edges::bottom);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    for (const K8sDrawerTab tab : allK8sDrawerTabs) {
        auto *button = new K8sDrawerTabButton(tab, bar);
        button->setIcon(Symbols::icon(icon(tab), k8sstyle::tertiary));
        // The id is the tab's number, which tab() and the page stack rely on.
        m_tabs->addButton(button, int(tab));
        barRow->addWidget(button);
    }
    barRow->addSpacing(6);
    auto *divider = new QWidget(bar);
    divider->setObjectName(QStringLiteral("K8sDrawerTabDivider"));
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedSize(1, 14);
    divider->setStyleSheet(
        QStringLiteral("#K8sDrawerTabDivider { background: %1; }").arg(k8sstyle::css(k8sstyle::border, 0.4)));
    barRow->addWidget(divider);
    barRow->addSpacing(6);
    barRow->addStretch(1);
    barRow->addWidget(m_forwarded);
    barRow->addSpacing(6);
    column->addWidget(bar);
    // The count is set once by hand, because the manager's signal only tells of later changes.
    m_forwarded->setCount(m_services.portForwards ? m_services.portForwards->runningCount() : 0);
    if (m_services.portForwards)
        connect(m_services.portForwards, &KubernetesPortForwardManager::changed, m_forwarded,
                [this] { m_forwarded->setCount(m_services.portForwards->runningCount()); });

    // The empty state is index 0 and the panel index 1, as on the shell page below;
    // showLogsOfInspected picks between them by these numbers.
    m_logsPage->addWidget(
        drawerEmptyState(QStringLiteral("Select a pod to stream logs"), QStringLiteral("doc.text"), m_logsPage));
    m_logsPage->addWidget(m_logsPanel);

    // In tab order.
    if (m_services.operations)
        m_pages->addWidget(new KubernetesActivityPanel(*m_services.operations, m_pages));
    else
        m_pages->addWidget(
            drawerEmptyState(QStringLiteral("No recent operations"), QStringLiteral("bolt"), m_pages));
    m_pages->addWidget(m_logsPage);
    m_execPage->addWidget(
        drawerEmptyState(QStringLiteral("Select a pod to open a shell"), QStringLiteral("terminal"), m_execPage));
    m_execPage->addWidget(m_execPanel);
    m_pages->addWidget(m_execPage);
    m_yaml->setActions(m_services.actions, m_clusterId);
    m_yaml->setDocumentCache(m_services.yamlDocuments);
    // The client is looked up each time it is asked for and not kept here, so the panel gets
    // whichever one is current; without a lookup it gets null.
    m_yaml->setClientSource([this] { return m_services.client ? m_services.client(m_clusterId) : nullptr; });
    // The text goes on in the tab: the drawer's session ends, as it does with Close.
    if (m_services.openYamlTab)
        m_yaml->setOpenInTab([this](const K8sWrite &object, const QString &text) {
            // The session goes on in a tab with the text written so far: the window serves the
            // store's request, as a create tab for a create form.
            if (hasYamlSession()) {
                // The text is handed over before endYamlSession runs, because that clears the
                // panel and closes a session that is still active.
                m_services.store->moveYAMLSessionToTab(text);
            } else {
                m_services.openYamlTab(object, text);
            }
            endYamlSession();
        });
    m_yaml->setClose([this] { endYamlSession(); });
    m_pages->addWidget(m_yaml);
    // Either branch adds exactly one page, here and for the port forwards, so a missing service
    // never shifts the index of the pages after it.
    if (m_services.store)
        m_pages->addWidget(new KubernetesEventsPanel(m_clusterId, *m_services.store, m_pages));
    else
        m_pages->addWidget(drawerEmptyState(QStringLiteral("No events"), QStringLiteral("bell"), m_pages));
    if (m_services.portForwards && m_services.store)
        m_pages->addWidget(
            new KubernetesPortForwardsPanel(*m_services.portForwards, *m_services.store, m_services.openUrl, m_pages));
    else
        m_pages->addWidget(drawerEmptyState(QStringLiteral("No active port forwards"),
                                            QStringLiteral("arrow.left.arrow.right"), m_pages));
    // Without a shared log the tab gets a fresh one with the drawer as its parent.
    m_pages->addWidget(new K8sDebugTab(m_services.debugLog ? *m_services.debugLog : *new K8sDebugLog(this), m_pages));
    column->addWidget(m_pages, 1);

    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { selectTab(K8sDrawerTab(id)); });
    connect(m_handle, &DrawerResizeHandle::dragged, this, [this](double anchorY, double currentY) {
        // The height at the start is kept for the whole drag and each move is worked out from it,
        // so rounding or limits at one step do not carry over into the next.
        if (!m_anchorHeight)
            m_anchorHeight = m_state.height();
        m_state.setHeight(drawerHeightForDrag(*m_anchorHeight, anchorY, currentY));
    });
    // Without this the next drag would start from the height of the previous one.
    connect(m_handle, &DrawerResizeHandle::dragEnded, this, [this] { m_anchorHeight.reset(); });
    if (m_services.store)
        connect(m_services.store, &KubernetesStore::activeYAMLSessionChanged, this,
                &K8sBottomDrawer::yamlSessionChanged);
    if (m_services.inspector) {
        connect(m_services.inspector, &K8sInspectorStore::inspectedChanged, this, &K8sBottomDrawer::inspectedChanged);
        // Both signals lead to the same slot, since the object may arrive after the selection has
        // changed.
        connect(m_services.inspector, &K8sInspectorStore::objectChanged, this, &K8sBottomDrawer::inspectedChanged);
    }
    // Noting the pod now keeps a first signal about the same pod from filling the panels a second
    // time.
    m_lastPod = inspectedPodName();
    showLogsOfInspected();
    // Opening on Logs shows the panel idle: its "Stream" starts the stream.
    showTab(m_state.tab);
}

K8sBottomDrawer::~K8sBottomDrawer()
{
    // Child objects are deleted later, by the QWidget destructor, so the stream stops here while
    // the panels are still alive.
    m_logs->stop();
}

QWidget *K8sBottomDrawer::page(K8sDrawerTab tab) const
{
    return m_pages->widget(int(tab));
}

K8sDrawerTab K8sBottomDrawer::tab() const
{
    return K8sDrawerTab(m_tabs->checkedId());
}

void K8sBottomDrawer::endYamlSession()
{
    m_yaml->clear();
    // The shown session is forgotten before the store closes it, so yamlSessionChanged finds
    // nothing left to clear when the store reports the change.
    m_shownSession = QUuid();
    m_shownSessionPath.clear();
    if (hasYamlSession())
        m_services.store->closeYAMLSession();
    // Ending a session while another tab is in front leaves that tab where it is.
    if (tab() == K8sDrawerTab::yaml)
        selectTab(m_beforeYaml);
}

void K8sBottomDrawer::showTab(K8sDrawerTab tab)
{
    m_state.tab = tab;
    // Checking a button from code does not emit idClicked, so this cannot call back into
    // selectTab.
    m_tabs->button(int(tab))->setChecked(true);
    m_pages->setCurrentIndex(int(tab));
    // The colour is part of the icon, so each button gets a new one: the accent for the current
    // tab, the quieter shade for the others.
    for (const K8sDrawerTab each : allK8sDrawerTabs)
        m_tabs->button(int(each))->setIcon(Symbols::icon(icon(each), each == tab ? k8sstyle::accent : k8sstyle::tertiary));
}

void K8sBottomDrawer::selectTab(K8sDrawerTab tab)
{
    const bool changed = m_tabs->checkedId() != int(tab);
    // A session that opens while another tab is in front passes here, and endYamlSession returns
    // to the tab noted. An id below zero means that no button is checked yet.
    if (changed && tab == K8sDrawerTab::yaml && m_tabs->checkedId() >= 0)
        m_beforeYaml = this->tab();
    showTab(tab);
    if (!changed)
        return;
    // The cast gives null for every page but the debug one, so no tab number is needed here.
    if (auto *debug = qobject_cast<K8sDebugTab *>(m_pages->widget(int(tab))))
        debug->startOver();
    if (tab == K8sDrawerTab::exec) {
        // Coming to Exec chooses the pod's first container again, as coming to Logs does.
        if (const kube::Pod *pod = m_services.inspector ? m_services.inspector->object<kube::Pod>() : nullptr) {
            QComboBox *picker = m_execPanel->containerPicker();
            // findText() answers -1 for a name that is not in the list, and the maximum turns that
            // into the first entry. A first container at index 2 selects 2.
            picker->setCurrentIndex(std::max(0, picker->findText(firstDeclaredContainer(*pod))));
        }
        m_execPanel->setFocus(Qt::OtherFocusReason);
    }
    if (tab == K8sDrawerTab::logs && m_services.inspector && m_services.inspector->object<kube::Pod>()) {
        // The pod's first container is chosen again; a stream already open follows the choice.
        const bool open = m_logs->isStreaming() || m_logs->isLoading();
        // The choice is read before showLogsOfInspected resets it to the first container; read
        // afterwards, the two would always be equal.
        const QString before = m_logsPanel->selectedContainer();
        showLogsOfInspected();
        // With a stream open on "sidecar" and "app" declared first, the choice moves to "app" and
        // the stream starts again. If "app" was already chosen, the open stream is left running.
        if (!open || m_logsPanel->selectedContainer() != before)
            startLogStream();
    }
    if (tab == K8sDrawerTab::yaml)
        showYamlOfInspected();
}

QString K8sBottomDrawer::inspectedPodName() const
{
    const kube::Pod *pod = m_services.inspector ? m_services.inspector->object<kube::Pod>() : nullptr;
    // An empty name stands for no pod, and inspectedChanged relies on that to stop the logs.
    return pod ? kube::nameOrEmpty(pod->metadata) : QString();
}

void K8sBottomDrawer::startLogStream()
{
    const kube::Pod *pod = m_services.inspector ? m_services.inspector->object<kube::Pod>() : nullptr;
    // Without a pod or a client the call does nothing, and a stream already running is not
    // touched.
    if (!pod)
        return;
    KubernetesAPIClient *client = m_services.client ? m_services.client(m_clusterId) : nullptr;
    if (!client)
        return;
    // The container comes from the panel, so showLogsOfInspected has to fill the panel before a
    // stream starts. An empty choice is passed on as no container at all.
    const QString container = m_logsPanel->selectedContainer();
    m_logs->start(*client, kube::namespaceOrDefault(pod->metadata), kube::nameOrEmpty(pod->metadata),
                  container.isEmpty() ? std::nullopt : std::optional(container), 500);
}

QTextEdit *K8sBottomDrawer::logView() const
{
    return m_logsPanel->logList();
}

void K8sBottomDrawer::showLogsOfInspected(bool keepChoice)
{
    const kube::Pod *pod = m_services.inspector ? m_services.inspector->object<kube::Pod>() : nullptr;
    m_logsPage->setCurrentIndex(pod ? 1 : 0);
    m_execPage->setCurrentIndex(pod ? 1 : 0);
    // Without a pod the panels keep their old contents, hidden behind the empty states.
    if (!pod)
        return;
    const QString first = firstDeclaredContainer(*pod);
    const QStringList names = logContainerNames(*pod);
    // Another pod keeps the container chosen before where it has one of that name.
    const auto kept = [&](const QString &chosen) { return keepChoice && names.contains(chosen) ? chosen : first; };
    // With keepChoice, "proxy" stays chosen if the new pod also has a container of that name;
    // otherwise the first declared one is taken. The logs and the shell each keep their own
    // choice.
    m_logsPanel->setContainers(names, kept(m_logsPanel->selectedContainer()));
    m_execPanel->setPod(pod->metadata ? pod->metadata->namespaceName.value_or(QString()) : QString(),
                        kube::nameOrEmpty(pod->metadata), names, kept(m_execPanel->containerPicker()->currentText()));
}

void K8sBottomDrawer::inspectedChanged()
{
    const QString pod = inspectedPodName();
    // Updates to the inspected object arrive here too. While the name stays the same they end
    // here, so they neither restart the stream nor reset the chosen containers.
    if (pod == m_lastPod)
        return;
    m_lastPod = pod;
    // The panels are filled first, because startLogStream reads the container from the logs panel.
    showLogsOfInspected(true);
    if (pod.isEmpty())
        m_logs->stop();
    else if (tab() == K8sDrawerTab::logs)
        startLogStream();
    if (tab() == K8sDrawerTab::yaml)
        showYamlOfInspected();
}

bool K8sBottomDrawer::hasYamlSession() const
{
    // The store's active session may belong to another cluster, and this drawer must then act as
    // if there were none.
    return m_services.store && m_services.store->activeYAMLSession()
        && m_services.store->activeYAMLSession()->clusterId == m_clusterId;
}

void K8sBottomDrawer::yamlSessionChanged()
{
    // A session that moves on to another cluster counts as closed here as well.
    if (!hasYamlSession()) {
        // Closed elsewhere: the tab no longer shows it.
        if (!m_shownSession.isNull()) {
            m_shownSession = QUuid();
            m_shownSessionPath.clear();
            m_shownSessionTemplate.reset();
            m_yaml->clear();
        }
        return;
    }
    // selectTab shows the session only when the tab changes. With YAML already in front it would
    // return early, hence the direct call.
    if (tab() != K8sDrawerTab::yaml)
        selectTab(K8sDrawerTab::yaml); // shows it
    else
        showYamlSession();
}

void K8sBottomDrawer::showYamlSession()
{
    // The session is read without a check, so callers must have asked hasYamlSession first.
    const K8sYAMLSession &session = *m_services.store->activeYAMLSession();
    // Coming back to the tab with the same session does not load it again, which would discard the
    // text being edited.
    if (session.id == m_shownSession)
        return;
    // A new session of what is shown (the same object, or a create form from the same
    // template) keeps the text as it is: an edit under way stays.
    const std::optional<QString> templateText = session.isCreate ? session.templateText : std::nullopt;
    // After a clear the shown id is null, so even a session for the same path loads its text
    // again. For sessions that edit an object both templates are empty and compare equal, leaving
    // the path to decide.
    const bool sameText = !m_shownSession.isNull() && session.isCreate == m_shownSessionCreate
        && session.path == m_shownSessionPath && templateText == m_shownSessionTemplate;
    // All four are updated even when the text stays, so the next comparison is made against the
    // newest session.
    m_shownSession = session.id;
    m_shownSessionPath = session.path;
    m_shownSessionCreate = session.isCreate;
    m_shownSessionTemplate = templateText;
    if (sameText) {
        // The text stays, but the new session may name its object otherwise.
        m_yaml->title()->setFullText(K8sYamlPanel::panelTitle(session.resourceKind, session.resourceName, session.isCreate));
        return;
    }
    KubernetesAPIClient *client = m_services.client ? m_services.client(m_clusterId) : nullptr;
    // Without a callback to ask, the cluster counts as not production.
    const bool production = m_services.isProduction && m_services.isProduction(m_clusterId);
    const K8sWrite target{session.path, session.resourceKind, session.namespace_, session.resourceName};
    // Only a create form that carries a template has its text at hand; any other session is shown
    // from its target.
    if (session.isCreate && session.templateText)
        m_yaml->showText(client, target, *session.templateText, true, production);
    else
        m_yaml->show(client, target, production);
}

void K8sBottomDrawer::showYamlOfInspected()
{
    // An open session goes first, so inspecting another object does not replace the text being
    // edited.
    if (hasYamlSession())
        showYamlSession();
    else
        adoptInspected();
}

bool K8sBottomDrawer::adoptInspected()
{
    if (!m_services.store || !m_services.inspector || !m_services.inspector->inspected())
        return false;
    const K8sInspectedObject &inspected = *m_services.inspector->inspected();
    // The inspector can hold an object of another cluster, whose path would mean nothing to this
    // drawer's client.
    if (inspected.clusterId != m_clusterId)
        return false;
    const K8sKindTable *kind = m_services.store->kinds().table(inspected.resource);
    // The pointer carries no type. It may only be read through the kind table looked up for the
    // same resource, as the row call below does.
    const void *object = m_services.inspector->objectPointer();
    if (!kind || !object)
        return false;
    // The row is built only for its name and namespace, which every kind offers in the same form;
    // the time is there because the row function asks for it.
    const K8sRow row = kind->row(object, QDateTime::currentDateTimeUtc());
    const auto target = k8sObjectTarget(inspected.resource, row.namespaceName, row.name);
    if (!target)
        return false;
    // The session's change brings it to the YAML tab.
    m_services.store->openYAMLSession(m_clusterId, target->path, target->kind, target->name, target->namespaceName);
    // True says that a session was requested. Each false above leaves the store and the panel as
    // they were.
    return true;
}

} // namespace obre

#include "moc_K8sBottomDrawer.cpp"
