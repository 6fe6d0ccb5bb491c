#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace obre {

// The system font at a size in points (the inspector's sizes, 9 to 12.5).
QFont inspFont(double points, QFont::Weight weight = QFont::Normal);
QColor withOpacity(QColor color, double opacity);
// A rule `points` high along the bottom of `widget`, `above` points over its bottom edge,
// never thinner than one device pixel of the painter's device: a hairline of half a point
// still shows where a point is one pixel.
QRectF inspBottomRule(const QPainter &painter, const QWidget &widget, qreal points, qreal above = 0);
// The same thickness for a rule that runs down the leading edge of `widget`.
QRectF inspLeadingRule(const QPainter &painter, const QWidget &widget, qreal points);

// A display-only text of at most `maxLines` lines that wraps inside its width and ends the
// last line with an ellipsis (in the middle or at the tail) when the text does not fit.
class InspText : public QWidget {
    Q_OBJECT
public:
    InspText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setMaxLines(int lines);
    void setElideMode(Qt::TextElideMode mode);
    void setLetterSpacing(double points);
    // Where each line sits across the width (leading by default).
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    int maxLines() const { return m_maxLines; }
    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
    QColor m_color;
    int m_maxLines = 1;
    Qt::TextElideMode m_elide = Qt::ElideMiddle;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace obre
