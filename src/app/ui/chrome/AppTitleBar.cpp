/*
 * Builds the window's top bar and fits it to the section, the sidebar and the selected tab.
 * refresh() works out one layout from those three, keeps it in m_layout and applies it to the
 * bar's parts, with showStrip() swapping the strip in the middle. The two panel toggles have no
 * fixed meaning: a press looks up in m_layout which panel the button stands for now. pressToggle()
 * then flips the state held by that panel's owner, and refresh() reads it back through
 * isToggleOn().
 */
#include "app/ui/chrome/AppTitleBar.h"

#include "app/ui/AppPalette.h"
#include "modules/ui/ViewRegistry.h"
#include "app/ui/chrome/SidebarHeaderTools.h"
#include "app/ui/chrome/UtilButton.h"
#include "app/ui/chrome/WindowDrag.h"
#include "appstate/AppState.h"
#include "core/SidebarPerfTrace.h"
#include "kubernetes/store/KubernetesStore.h"
#include "console/AppLogger.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QPainter>

namespace obre {

namespace {

// The close, minimise and zoom buttons of a frameless window, on a draggable stretch.
class WindowButtons : public WindowDragRegion {
public:
    explicit WindowButtons(QWidget *parent)
        : WindowDragRegion(parent)
    {
        setObjectName(QStringLiteral("WindowButtons"));
        // A fixed width keeps this space, and the place to drag the window by, even while the dots
        // are hidden.
        setFixedWidth(windowButtonSpaceWidth);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 0, 0);
        row->setSpacing(8);
        const auto add = [&](const char *color, const QString &tooltip, auto action) {
            auto *button = new WindowDot(QColor(QString::fromLatin1(color)), this);
            button->setToolTip(tooltip);
            // window() is asked at the click, not while building, because the bar may not be in
            // its window yet when the dots are made.
            connect(button, &QAbstractButton::clicked, this, [this, action] { action(window()); });
            row->addWidget(button);
        };
        add("#FF5F57", QStringLiteral("Close"), [](QWidget *w) { w->close(); });
        add("#FEBC2E", QStringLiteral("Minimise"), [](QWidget *w) { w->showMinimized(); });
        add("#28C840", QStringLiteral("Maximise"), &WindowDragController::zoom);
        row->addStretch();
    }

    void setButtonsShown(bool shown)
    {
        // Finds the dots by type, so any other button put inside this region would be hidden and
        // shown with them.
        for (QAbstractButton *button : findChildren<QAbstractButton *>())
            button->setVisible(shown);
    }

private:
    class WindowDot : public QAbstractButton {
    public:
        WindowDot(QColor color, QWidget *parent)
            : QAbstractButton(parent)
            , m_color(color)
        {
            setFixedSize(12, 12);
            setCursor(Qt::PointingHandCursor);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // The dot has its full colour under the pointer and a darker one otherwise. The hover
            // state is read here while painting, so entering and leaving only need to ask for a
            // repaint.
            painter.setBrush(underMouse() ? m_color : m_color.darker(130));
            painter.drawEllipse(rect());
        }
        void enterEvent(QEnterEvent *) override { update(); }
        void leaveEvent(QEvent *) override { update(); }

    private:
        QColor m_color;
    };
};

} // namespace

AppTitleBar::AppTitleBar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("AppTitleBar"));
    setFixedHeight(titleBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(0);

    m_windowButtons = new WindowButtons(this);
    row->addWidget(m_windowButtons);

    // The Show Sidebar button, with its 4 points of trailing space, only while the sidebar
    // is hidden: the header slot then starts right after the window buttons.
    m_showSidebarBox = new QWidget(this);
    auto *box = new QHBoxLayout(m_showSidebarBox);
    box->setContentsMargins(0, 0, 4, 0);
    m_showSidebar = new UtilButton(QStringLiteral("sidebar.left"), QStringLiteral("Show Sidebar"), m_showSidebarBox);
    m_showSidebar->setObjectName(QStringLiteral("ShowSidebarButton"));
    connect(m_showSidebar, &QAbstractButton::clicked, this, [this] {
        m_state.services().perfTrace->sidebarPerfBegin(QStringLiteral("AppTitleBar show-sidebar button"));
        m_state.navigation().setSidebarVisible(!m_state.navigation().isSidebarVisible());
    });
    box->addWidget(m_showSidebar);
    row->addWidget(m_showSidebarBox);

    m_headerSlot = new QWidget(this);
    m_headerSlot->setObjectName(QStringLiteral("SidebarHeaderSlot"));
    auto *slot = new QHBoxLayout(m_headerSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    // This draggable part takes all the spare width of the slot, which pushes the tools to its
    // trailing end.
    slot->addWidget(new WindowDragRegion(m_headerSlot), 1);
    m_tools = new SidebarHeaderTools(state, m_headerSlot);
    slot->addWidget(m_tools);
    row->addWidget(m_headerSlot);

    m_stripHolder = new QHBoxLayout;
    m_stripHolder->setSpacing(0);
    // Fills the strip's place while there is no strip, so that the empty middle of the bar still
    // moves the window.
    m_striplessStretch = new WindowDragRegion(this);
    m_stripHolder->addWidget(m_striplessStretch, 1);
    row->addLayout(m_stripHolder, 1);
    // No room of its own: the session strip takes all the width up to the toggles (its own
    // empty stretch moves the window), a narrower strip leaves the rest to this one.
    auto *spacer = new WindowDragRegion(this);
    spacer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(spacer);

    // Made without a tooltip, as the panel behind the button changes with the layout; refresh()
    // sets the text.
    m_bottomToggle = new UtilButton(QStringLiteral("square.bottomthird.inset.filled"), QString(), this);
    m_bottomToggle->setObjectName(QStringLiteral("BottomPanelToggle"));
    // m_layout is read at the press, so the button acts on the panel of the latest refresh() and
    // not on one fixed here.
    connect(m_bottomToggle, &QAbstractButton::clicked, this, [this] { pressToggle(m_layout.bottomToggle); });
    row->addWidget(m_bottomToggle);
    m_rightToggle = new UtilButton(QStringLiteral("sidebar.right"), QString(), this);
    m_rightToggle->setObjectName(QStringLiteral("RightPanelToggle"));
    connect(m_rightToggle, &QAbstractButton::clicked, this, [this] {
        // The layout may have no right panel; the button is hidden then and a press does nothing.
        if (m_layout.rightToggle)
            pressToggle(*m_layout.rightToggle);
    });
    row->addWidget(m_rightToggle);

    Navigation &navigation = state.navigation();
    connect(&navigation, &Navigation::sessionListIsCollapsedChanged, this, &AppTitleBar::refresh);
    connect(m_state.services().logger, &AppLogger::isVisibleChanged, this, &AppTitleBar::refresh);
    connect(m_state.services().kubernetesStore, &KubernetesStore::isDrawerOpenChanged, this, &AppTitleBar::refresh);
    // The runbook layout may be absent. isToggleOn() then reports its panels as closed and
    // pressToggle() leaves them alone.
    if (RunbookDrawerLayoutState *runbookLayout = m_state.services().runbookDrawerLayout)
        connect(runbookLayout, &RunbookDrawerLayoutState::changed, this, &AppTitleBar::refresh);
    // Comes last because refresh() uses the widgets made above.
    refresh();
}

void AppTitleBar::showEvent(QShowEvent *event)
{
    // The bar is in its window by the time it shows, and a drag (the only way the window
    // system can refuse) needs it shown.
    if (!m_followsDrag)
        if (WindowDragController *drag = WindowDragController::of(this)) {
            // A bar can be shown many times; the flag keeps it to one connection, so one signal
            // means one refresh(). When no controller is found the flag stays false and the next
            // show tries again.
            m_followsDrag = true;
            connect(drag, &WindowDragController::systemFrameNeeded, this, &AppTitleBar::refresh);
        }
    QWidget::showEvent(event);
}

void AppTitleBar::refresh()
{
    const AppState &s = m_state;
    // Stays empty when no tab is selected or the selected id has no tab, and the layout is then
    // worked out without a tab kind.
    std::optional<TabKind> selectedKind;
    if (const std::optional<QUuid> id = s.tabs().selectedTabId())
        if (const WorkspaceTab *tab = s.tabs().tab(*id))
            selectedKind = tab->kind();
    // Replaced before anything below runs, since the rest of refresh() and later presses read it.
    m_layout = titleBarLayout({s.navigation().sidebarSection(), s.navigation().isSidebarVisible(), selectedKind});
    static_cast<WindowButtons *>(m_windowButtons)->setButtonsShown(!WindowDragController::usesSystemFrame());
    m_showSidebarBox->setVisible(m_layout.showsShowSidebarButton);
    m_headerSlot->setFixedWidth(m_layout.headerSlotWidth);
    // Disabling a widget in Qt also disables its children, so the header tools take no clicks or
    // keys while the sidebar is hidden.
    m_headerSlot->setEnabled(s.navigation().isSidebarVisible());
    m_tools->refresh();
    showStrip(m_layout.strip);

    m_bottomToggle->setToolTip(panelToggleTooltip(m_layout.bottomToggle));
    m_bottomToggle->setActive(isToggleOn(m_layout.bottomToggle));
    m_rightToggle->setVisible(m_layout.rightToggle.has_value());
    if (m_layout.rightToggle) {
        m_rightToggle->setToolTip(panelToggleTooltip(*m_layout.rightToggle));
        m_rightToggle->setActive(isToggleOn(*m_layout.rightToggle));
    }
}

void AppTitleBar::showStrip(TitleBarStrip strip)
{
    // refresh() runs on many changes; returning here keeps the present strip widget, and what it
    // holds, until another kind is wanted.
    if (m_stripKind == strip)
        return;
    m_stripKind = strip;
    // Deleting the widget also takes it out of m_stripHolder, and deleting null does nothing, so
    // this works with no strip too. The old strip is gone before the new one is made.
    delete m_strip.data();
    const std::optional<ViewKey> view = strip == TitleBarStrip::sessionTabs ? std::optional(ViewKey::chromeTabStrip)
        : strip == TitleBarStrip::runbookSteps ? std::optional(ViewKey::runbookTitleBarTabStrip)
                                               : std::nullopt;
    // A strip not built yet leaves the title bar empty.
    const ViewRegistry &views = ViewRegistry::builtIn();
    // hasContent() and not contains(), because a placeholder is registered like a real view and
    // make() would put it in the bar. The tab is null, as the strip belongs to the window and not
    // to one tab.
    m_strip = view && views.hasContent(*view) ? views.make(*view, nullptr, this) : nullptr;
    if (m_strip)
        m_stripHolder->addWidget(m_strip, 1);
    // The strip and the stretch both have factor 1 in the holder, so they would share the width if
    // both were visible.
    m_striplessStretch->setVisible(!m_strip);
}

// The two functions belong together: isToggleOn() tests only the first and pressToggle() only the
// second. With just one set, the button would show one state and flip another. With both empty,
// the navigation's dashboard flag is used.
void AppTitleBar::setDashboardToggle(std::function<bool()> isShown, std::function<void()> toggle)
{
    m_isDashboardShown = std::move(isShown);
    m_toggleDashboard = std::move(toggle);
    refresh();
}

bool AppTitleBar::isToggleOn(PanelToggle toggle) const
{
    const RunbookDrawerLayoutState *runbookLayout = m_state.services().runbookDrawerLayout;
    switch (toggle) {
    case PanelToggle::runbookBottomPanel:
        return runbookLayout && runbookLayout->isBottomPanelOpen();
    case PanelToggle::kubernetesDrawer:
        return m_state.services().kubernetesStore->isDrawerOpen();
    case PanelToggle::console:
        return m_state.services().logger->isVisible();
    case PanelToggle::runbookTargets:
        return runbookLayout && runbookLayout->isTargetsPanelOpen();
    case PanelToggle::hostDashboard:
        return m_isDashboardShown ? m_isDashboardShown() : m_state.navigation().isDashboardVisible();
    }
    // Reached only by a value that is none of the cases above; it reads as off.
    return false;
}

void AppTitleBar::pressToggle(PanelToggle toggle)
{
    // The workbench's own panels: its layout follows the same state.
    RunbookDrawerLayoutState *runbookLayout = m_state.services().runbookDrawerLayout;
    switch (toggle) {
    case PanelToggle::runbookBottomPanel:
        // The motion argument tells the runbook layout that the change came from the title bar.
        if (runbookLayout)
            runbookLayout->setBottomPanelOpen(!runbookLayout->isBottomPanelOpen(),
                                              RunbookDrawerLayoutState::PanelMotion::titleBarToggle);
        break;
    case PanelToggle::kubernetesDrawer:
        m_state.services().kubernetesStore->setDrawerOpen(!m_state.services().kubernetesStore->isDrawerOpen());
        break;
    case PanelToggle::console:
        m_state.services().logger->setVisible(!m_state.services().logger->isVisible());
        break;
    case PanelToggle::runbookTargets:
        if (runbookLayout)
            runbookLayout->setTargetsPanelOpen(!runbookLayout->isTargetsPanelOpen(),
                                               RunbookDrawerLayoutState::PanelMotion::titleBarToggle);
        break;
    case PanelToggle::hostDashboard:
        // A toggle given by setDashboardToggle() replaces the navigation's flag, which is then
        // left unchanged.
        if (m_toggleDashboard)
            m_toggleDashboard();
        else
            m_state.navigation().setDashboardVisible(!m_state.navigation().isDashboardVisible());
        break;
    }
    // The constructor connects no dashboard signal, so this call brings that button up to date.
    // The state is read straight after the press, so a dashboard toggle has to have switched by
    // the time it returns.
    refresh();
}

void AppTitleBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::window);
}

} // namespace obre

#include "moc_AppTitleBar.cpp"
