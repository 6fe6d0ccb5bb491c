#pragma once

#include "app/TabStripRules.h"
#include "model/WorkspaceTab.h"
#include "platform/ui/ChromeTabShape.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace obre {

class AppState;

// What a chip is drawn from.
struct ChipLook {
    ChipIcon icon;
    QString tint;
    QString title;
    QString subgroup; // shown in front of the title on wide chips
    QString badge;    // empty: none (narrow chips draw a dot instead)
    QString envColor;
    bool showsEnvironment = true; // web tabs have no badge
};

// One tab of the strip: icon, title, environment badge, pin marker and close button, at the
// density its width allows. A click selects, the close button or a middle click closes, a
// secondary click opens the tab menu, and a drag moves the tab along the strip.
class ChromeTabChip : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isActive = false;
        bool isPinned = false;
        bool prevIsActive = false;
        bool isDragged = false;
        int index = 0;
    };
    ChromeTabChip(const WorkspaceTab &tab, const ChipLook &look, State state, QWidget *parent);

    const WorkspaceTab &tab() const { return m_tab; }
    const ChipLook &look() const { return m_look; }
    const State &state() const { return m_state; }
    ChipDensity density() const { return chipDensity(width()); }
    // Where the close button takes clicks; none on narrow, icon-only and pinned chips.
    QRect closeButtonRect() const;
    // Where the icon, title and badge are laid out: up to the close button, which keeps its
    // place on a pinned chip though it is not shown there.
    QRect contentRect() const;
    // Where the row's texts are drawn: a null rectangle for what the chip doesn't show.
    struct ChipTextLayout {
        QRectF subgroup, slash, title, badge; // badge: the box, or the narrow chip's dot
    };
    ChipTextLayout textLayout() const;

signals:
    void selectRequested(const QUuid &tabId);
    void closeRequested(const QUuid &tabId);
    void menuRequested(const QUuid &tabId, const QPoint &globalPos);
    void dragStarted(const QUuid &tabId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect closeButtonSlot() const;
    QRectF iconRect() const;
    QFont titleFont() const;

    WorkspaceTab m_tab;
    ChipLook m_look;
    State m_state;
    bool m_hovered = false;
    bool m_closeHovered = false;
    std::optional<QPoint> m_pressAt;
};

// The one chip of a split pair: both tabs' icons and titles in two halves, and a close
// button that ends the split (both tabs stay open).
class SplitGroupTabChip : public QWidget {
    Q_OBJECT
public:
    SplitGroupTabChip(const ChipLook &left, const std::optional<ChipLook> &right, const QUuid &leftId,
                      const std::optional<QUuid> &rightId, bool isActive, bool prevIsActive, int index,
                      QWidget *parent);

    QRect closeButtonRect() const;
    // Where each half takes clicks: the separator between them and the close button's
    // padding take none.
    QRect leftHalf() const;
    QRect rightHalf() const;

signals:
    void selectRequested(const QUuid &tabId);
    void exitSplitRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ChipLook m_left;
    std::optional<ChipLook> m_right;
    QUuid m_leftId;
    std::optional<QUuid> m_rightId;
    bool m_isActive;
    bool m_prevIsActive;
    int m_index;
    bool m_hovered = false;
    bool m_closeHovered = false;
    bool m_closePressed = false;
};

} // namespace obre
