#pragma once

#include "platform/ui/Motion.h"

#include <QLabel>

namespace obre {

// One line of text with a number in it, prefix + number + suffix. When the number changes,
// the old one slides out and the new one in: upwards when it grew, downwards when it shrank,
// as its Motion says; the words around it stay. Its text() is always the whole new line. A
// label that always counts up rolls upwards whichever way the number went.
class CountingLabel : public QLabel {
    Q_OBJECT
public:
    CountingLabel(const QString &prefix, int value, const QString &suffix, Motion motion, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // The number moving out; the value itself when nothing moves.
    int previousValue() const { return m_roll.isMoving() ? m_previous : m_value; }
    void setValue(int value);
    void setAlwaysCountsUp(bool always) { m_alwaysUp = always; }
    // Whether the number moving in rises from below.
    bool rollsUpward() const { return m_alwaysUp || m_value > m_previous; }
    // Shows the change from `previous` to the value (a line made anew for the next count).
    void countFrom(int previous);
    // 0 … 1: how far the new number has come in.
    const MotionValue &roll() const { return m_roll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_prefix;
    QString m_suffix;
    int m_value;
    int m_previous;
    bool m_alwaysUp = false;
    MotionValue m_roll;
};

} // namespace obre
