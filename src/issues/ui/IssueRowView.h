#pragma once

#include "monitoring/AppIssue.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace obre {

class IssueColumnWidths;

// What a row can do with its issue besides showing it.
struct IssueRowActions {
    std::function<bool(IssueFix)> offersFix;        // whether this window can run the fix
    std::function<void(const AppIssue &)> fix;      // runs the issue's fix
    std::function<void(const AppIssue &)> navigate; // opens where the issue leads
    std::function<void(const AppIssue &, bool ignored)> setIgnored;
};

// One issue of the issues table: a line of date, title and age, severity, target and
// category; a click expands it to the message, the details and the issue's actions. The
// page keeps its rows and hands them other issues; the expanded part is made only while open.
class IssueRowView : public QWidget {
    Q_OBJECT
public:
    IssueRowView(const AppIssue &issue, bool ignored, const QDateTime &now, IssueColumnWidths &widths,
                 const IssueRowActions &actions, QWidget *parent = nullptr);

    const AppIssue &issue() const { return m_issue; }
    void setIssue(const AppIssue &issue, bool ignored, const QDateTime &now);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Told of every click that expands or collapses the row.
    std::function<void(bool expanded)> onExpandedChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int lineHeight = 44;

    void paintRow(QPainter &p);

    void buildExpandedPart();
    void dropExpandedPart();

    AppIssue m_issue;
    bool m_ignored;
    QDateTime m_now;
    IssueColumnWidths &m_widths;
    IssueRowActions m_actions;
    QWidget *m_expandedPart = nullptr;
    bool m_expanded = false;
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
