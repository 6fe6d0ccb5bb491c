#pragma once

#include "app/ActivityRailItems.h"
#include "platform/ui/Motion.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace obre {

class AppState;

// One rail button: the symbol in a 56 by 46 area, the active bar at its leading edge, the
// issues badge in its top-trailing corner.
class RailItemButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RailItemButton(QWidget *parent = nullptr);
    void setItem(const RailItem &item);
    const RailItem &item() const { return m_item; }
    bool isHovered() const { return m_hovered; }
    // The symbol's colour as drawn now; it moves to a new state's colour rather than jumping.
    QColor drawnSymbolColor() const { return m_symbol.color(); }
    bool isChangingLook() const { return m_symbol.isMoving() || m_background.isMoving() || m_bar.isMoving(); }
    QSize sizeHint() const override { return {56, 46}; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Heads the drawn colours to the current state's, as `motion` says.
    void moveLook(const Motion &motion);

    RailItem m_item;
    bool m_hovered = false;
    MotionValue m_background{Motion::easeInOut(0.1)};
    MotionValue m_bar{Motion::easeInOut(0.1)};
    MotionValue m_symbol{Motion::easeInOut(0.1)};
};

// The narrow column at the window's left edge: the sidebar toggle, one button per section
// the registry puts on the rail, the issues and history buttons, and search.
class ActivityRail : public QWidget {
    Q_OBJECT
public:
    ActivityRail(AppState &state, std::function<void()> onSearch, QWidget *parent = nullptr);

    void refresh();
    QList<RailItemButton *> buttons() const { return m_buttons; }
    QAbstractButton *sidebarToggle() const { return m_toggle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void select(const RailItem &item);
    void toggleSidebar();

    AppState &m_state;
    std::function<void()> m_onSearch;
    QAbstractButton *m_toggle;
    QList<RailItemButton *> m_buttons;
};

} // namespace obre
