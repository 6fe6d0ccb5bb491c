#pragma once

#include "app/TitleBarRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace obre {

class AppState;
class SidebarHeaderTools;
class UtilButton;

// The window's own title bar, one 40-point row: the window buttons' space, the Show Sidebar
// button while the sidebar is hidden, a sidebar-wide slot with the section's header tools,
// the tab strip (session tabs, or a runbook's open steps), a draggable spacer and the
// panel toggles. Its empty stretches move the window.
class AppTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit AppTitleBar(AppState &state, QWidget *parent = nullptr);

    void refresh();
    // The dashboard toggle as the window's content sees the column: whether it is on screen
    // (it may fold away in a narrow window), and what pressing the toggle does.
    void setDashboardToggle(std::function<bool()> isShown, std::function<void()> toggle);
    const TitleBarLayout &layout() const { return m_layout; }
    QWidget *headerSlot() const { return m_headerSlot; }
    SidebarHeaderTools *headerTools() const { return m_tools; }
    UtilButton *bottomToggle() const { return m_bottomToggle; }
    UtilButton *rightToggle() const { return m_rightToggle; }
    QWidget *tabStrip() const { return m_strip; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void pressToggle(PanelToggle toggle);
    bool isToggleOn(PanelToggle toggle) const;
    void showStrip(TitleBarStrip strip);

    AppState &m_state;
    TitleBarLayout m_layout;
    bool m_hasLayout = false;
    bool m_followsDrag = false;
    QWidget *m_windowButtons;
    QWidget *m_showSidebarBox;
    UtilButton *m_showSidebar;
    QWidget *m_headerSlot;
    SidebarHeaderTools *m_tools;
    QHBoxLayout *m_stripHolder;
    // Takes the strip's place in the sections that have none, so that stretch moves the window too.
    QWidget *m_striplessStretch;
    QPointer<QWidget> m_strip;
    std::optional<TitleBarStrip> m_stripKind;
    UtilButton *m_bottomToggle;
    UtilButton *m_rightToggle;
    std::function<bool()> m_isDashboardShown;
    std::function<void()> m_toggleDashboard;
};

} // namespace obre
