#pragma once

#include "platform/ui/Motion.h"

#include <QWidget>

namespace obre {

// Holds one widget that opens from the top down and folds back up: the part shown grows with
// the motion, the widget moved up by the part not shown (as if it came from under what lies
// above), fading with it. Folded, the area is hidden and takes no room; turned back midway it
// goes on from where it is. Off screen a change takes effect at once.
class RevealArea : public QWidget {
    Q_OBJECT
public:
    RevealArea(QWidget *content, Motion motion, bool open, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Opens with its motion even before it is on screen: a row arriving in a list that is
    // built anew, whose parent is shown only on the next turn.
    void reveal();
    // 0 (folded) … 1 (open).
    const MotionValue &shown() const { return m_shown; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Folded all the way.
    void folded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int fullHeight(int width) const;
    void follow();

    QWidget *m_content;
    bool m_open;
    bool m_folded; // told once for each fold
    MotionValue m_shown;
};

} // namespace obre
