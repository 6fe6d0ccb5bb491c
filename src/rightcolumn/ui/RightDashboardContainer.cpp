/*
 * Tab changes are turned into a choice of content, and that choice into a single child panel
 * filling the column. Both tab signals and the show event end in reevaluate(), which compares the
 * new choice with the stored one and swaps the panel when they differ or the panel is gone. While
 * hidden, the column just marks itself stale, and showEvent() catches up.
 */
#include "rightcolumn/ui/RightDashboardContainer.h"

#include "appstate/AppState.h"
#include "rightcolumn/ui/DashboardBlocks.h"

#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

RightDashboardContainer::RightDashboardContainer(AppState &state, const TabKindRegistry &kinds, Panels panels,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_kinds(kinds)
    , m_panels(std::move(panels))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"RightDashboardContainer"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#RightDashboardContainer { background: #191A1B; }"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&state.tabs(), &WorkspaceTabs::activeTabsChanged, this, &RightDashboardContainer::reevaluate);
    connect(&state.tabs(), &WorkspaceTabs::selectedTabIdChanged, this, &RightDashboardContainer::reevaluate);
    reevaluate();
}

void RightDashboardContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        reevaluate();
}

void RightDashboardContainer::reevaluate()
{
    // A hidden column follows the tabs once it shows again.
    m_stale = !isVisible();
    // The constructor's pass runs before the widget is visible; m_built lets it through so that a
    // panel exists from the start.
    if (m_stale && m_built)
        return;
    const RightColumnChoice choice =
        chooseRightColumn(m_state.tabs().activeTabs(), m_state.tabs().selectedTabId(), m_kinds);
    // The same subject keeps its panel and the panel's own state.
    if (m_built && choice == m_choice && m_panel)
        return;
    m_built = true;
    m_choice = choice;
    // Deleted at once, so the old panel has left the layout before the new one is added.
    if (m_panel)
        delete m_panel.data();
    m_panel = make(choice);
    m_layout->addWidget(m_panel);
}

QWidget *RightDashboardContainer::make(const RightColumnChoice &choice)
{
    // A factory that is empty or returns null falls through to the placeholders below.
    if (const auto factory = m_panels.find(choice.content); factory != m_panels.end() && factory->second)
        if (QWidget *panel = factory->second(choice, this))
            return panel;
    if (choice.content == RightColumnContent::unavailable)
        return dashboardUnavailableView(choice.reason, this);
    return dashboardNoSessionView(this);
}

} // namespace obre
#include "moc_RightDashboardContainer.cpp"
