#pragma once

#include "monitoring/AppIssue.h"
#include "platform/ui/Motion.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace obre {

class IssueColumnWidths;
class RevealArea;

// One issue of the issues table: a line of date, title and age, severity, target and
// category; a click expands it to the message and the details, and a second click collapses
// it, both over 0.15 s. Expanding and collapsing are all a row does with its issue. The page keeps its rows and hands them other
// issues; the expanded part is made only while open.
class IssueRowView : public QWidget {
    Q_OBJECT
public:
    IssueRowView(const AppIssue &issue, const QDateTime &now, IssueColumnWidths &widths, QWidget *parent = nullptr);

    const AppIssue &issue() const { return m_issue; }
    void setIssue(const AppIssue &issue, const QDateTime &now);
    bool isExpanded() const { return m_expanded; }
    // At once, as the page restores what was open; a click moves.
    void setExpanded(bool expanded);
    // How far the row has turned to its expanded look (0 … 1): background, border and the
    // expanded part follow it.
    const MotionValue &expansion() const { return m_expansion; }
    // Told of every click that expands or collapses the row.
    std::function<void(bool expanded)> onExpandedChanged;
    // Where the row reads the time each time it is drawn, so that its age is the one of that
    // moment and not of the last rescan; without one it keeps the time it was handed.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int lineHeight = 44;

    void paintRow(QPainter &p);
    void followClock();

    void changeExpanded(bool expanded, bool animated);
    void buildExpandedPart(bool animated);
    void dropExpandedPart();

    AppIssue m_issue;
    QDateTime m_now;
    std::function<QDateTime()> m_clock;
    IssueColumnWidths &m_widths;
    RevealArea *m_expandedPart = nullptr;
    bool m_expanded = false;
    MotionValue m_expansion{Motion::easeInOut(0.15)};
    bool m_hovered = false;
    // A closed row as last painted: a page paints its rows again far more often than their
    // lines change (scrolling, hovering, the page's own redraws), and laying out the texts
    // of every row each time was most of a paint.
    QPixmap m_painted;
    bool m_paintedStale = true;
    bool m_paintedSinceChange = false;
    bool m_paintedHovered = false;
};

} // namespace obre
