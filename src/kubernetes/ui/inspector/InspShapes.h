#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace obre {

// A filled circle of a fixed size.
class InspDot : public QWidget {
    Q_OBJECT
public:
    InspDot(const QColor &color, int size, QWidget *parent = nullptr);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// The square, in pixels, a system symbol of `points` is drawn in: the glyph and the room a
// symbol keeps around it.
inline int inspSymbolPixels(int points)
{
    return points + 2;
}

// A system symbol at a size in points, in one colour.
class InspSymbol : public QWidget {
    Q_OBJECT
public:
    InspSymbol(const QString &name, const QColor &color, int size, QWidget *parent = nullptr);
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
};

} // namespace obre
