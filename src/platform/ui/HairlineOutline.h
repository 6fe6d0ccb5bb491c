#pragma once

#include <QColor>
#include <QWidget>

namespace obre {

// A half-point outline drawn over a widget, for views whose style sheet would round a half-point
// border up to a whole pixel at full strength. It lays itself over the widget, follows its size,
// stays above the widget's children and takes no clicks. The widget keeps its own background
// and radius in its style sheet, with no border of its own.
class HairlineOutline : public QWidget {
    Q_OBJECT
public:
    enum class Edges { all, top, bottom };

    // Outlines `target`, or restyles the outline it already has.
    static HairlineOutline *apply(QWidget *target, const QColor &color, qreal cornerRadius = 0,
                                  Edges edges = Edges::all);
    // The outline over `target`, or null.
    static HairlineOutline *of(const QWidget *target);

    // The colour while the widget is disabled; without one the outline keeps its colour.
    void setDisabledColor(const QColor &color);

    QColor color() const { return m_color; }
    QColor disabledColor() const { return m_disabledColor; }
    // The colour as drawn now.
    QColor shownColor() const;
    qreal cornerRadius() const { return m_cornerRadius; }
    Edges edges() const { return m_edges; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit HairlineOutline(QWidget *target);
    void follow(const QRect &area);

    QColor m_color;
    QColor m_disabledColor;
    qreal m_cornerRadius = 0;
    Edges m_edges = Edges::all;
};

} // namespace obre
