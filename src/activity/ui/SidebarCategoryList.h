#pragma once

#include "platform/ui/HoverableRow.h"

#include <QAbstractButton>
#include <QString>

class QLabel;
class QScrollArea;
class QToolButton;

namespace obre {

// One row of a section sidebar's category list: icon, label and count; the accent while
// selected, the hover colour under the pointer. A disabled row selects nothing and is dim.
class SidebarCategoryRow : public QAbstractButton {
public:
    SidebarCategoryRow(QString label, QString symbol, qint64 count, bool selected, int leftPadding,
                       QWidget *parent, bool disabled = false);

    qint64 count() const { return m_count; }
    // Room right of the count; 10 unless the row sits in a group's line.
    void setRightPadding(int padding) { m_right = padding; }
    const HoverableRow &highlight() const { return m_highlight; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_symbol;
    qint64 m_count;
    bool m_selected;
    bool m_disabled;
    int m_left;
    int m_right = 10;
    HoverableRow m_highlight;
};

// The list's parts around the rows: the "CATEGORY" heading, the group's chevron and the
// scroll area that holds the rows.
QLabel *makeSidebarHeading(const QString &text, int points, QWidget *parent);
QToolButton *makeSidebarChevron(bool expanded, QWidget *parent);
QScrollArea *makeSidebarScroll(QWidget *parent);

} // namespace obre
