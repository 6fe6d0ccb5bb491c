#pragma once

#include "platform/ui/Motion.h"

#include <QColor>
#include <QPushButton>

namespace obre {

// One tab the split's right side can take, in the chooser: its symbol in its group's colour,
// the subgroup and name over the connection, and an arrow; brighter while the pointer is over
// it. `text()` holds the two lines as shown ("title\ndetail").
class SplitCandidateRow : public QPushButton {
    Q_OBJECT
public:
    struct Content {
        QString symbol;
        QColor tint;
        QString subgroup; // empty: none
        QString name;
        QString detail;
    };

    SplitCandidateRow(Content content, QWidget *parent);

    // Takes `width` and shortens the lines with an ellipsis so that they fit it.
    void fitTo(int width);
    bool isHovered() const { return m_hovered; }
    // The background's white opacity as drawn now.
    double fillOpacity() const { return m_fill.number(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    int textWidth() const;

    Content m_content;
    QString m_shownSubgroup;
    QString m_shownName;
    QString m_shownDetail;
    bool m_hovered = false;
    MotionValue m_fill{Motion::easeInOut(0.1)};
};

} // namespace obre
