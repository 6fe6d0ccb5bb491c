#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QLabel;
class QLayout;

namespace obre {

// A rounded panel: fill, 1-point border, corner radius; its content goes in its layout.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(QColor fill, QColor border, qreal radius, QWidget *parent = nullptr);
    void setColors(QColor fill, QColor border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// A plain button drawn as a rounded box around the content of its layout.
class BoxButton : public QAbstractButton {
    Q_OBJECT
public:
    BoxButton(QColor fill, QColor border, qreal radius, QWidget *parent = nullptr);
    // The text of the button's labels, for finding it.
    void setAccessibleText(const QString &text) { setText(text); }
    // The fill while the pointer is over the button.
    void setHoverFill(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    QColor m_fill;
    QColor m_hoverFill;
    QColor m_border;
    qreal m_radius;
};

// A thin capsule filled from the leading edge to a fraction of its width.
class ProgressCapsule : public QWidget {
    Q_OBJECT
public:
    ProgressCapsule(double fraction, QColor track, QColor fill, int height, QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_track;
    QColor m_fill;
};

namespace RunViewParts {

// A square tile in the status colour at 14 % with the status symbol on it.
QWidget *statusBadgeTile(RunbookRunStatus status, int size, int symbolSize, QWidget *parent = nullptr);
// A capsule with the status label; outlined when `outlined`.
QWidget *statusCapsule(RunbookRunStatus status, bool outlined, QWidget *parent = nullptr);
// A horizontal (or vertical) hairline of the line colour.
QWidget *hairline(Qt::Orientation orientation, QWidget *parent = nullptr);
// A borderless text button in a colour.
QAbstractButton *textButton(const QString &text, const QColor &color, QWidget *parent = nullptr);
// Puts `next` in the layout where `current` stands (at its end when there is none yet), hides
// and later deletes `current`, and makes `next` the current content.
void replaceContent(QLayout *layout, QWidget *&current, QWidget *next);

} // namespace RunViewParts

} // namespace obre
