/*
 * Records drawing as a list of items instead of pixels. QPainter asks the device for its engine
 * and sends it state changes and draw calls; the engine remembers the current pen, brush,
 * transform and opacity, and appends to the device's m_items an entry with the mapped bounds.
 * Tests then query that list by kind, text or colour. Items stay in the order drawn, and a shape
 * with both a brush and a pen gives a fill followed by a stroke.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <optional>

namespace obre::test {

// One thing a paint drew, in device coordinates.
struct PaintedItem {
    // Fields that a kind does not use keep their defaults: a pixmap, for one, has no text and an
    // invalid colour.
    enum class Kind { text, fill, stroke, pixmap };
    Kind kind = Kind::fill;
    QString text;     // a text's characters
    QColor color;     // the pen of a text or a stroke, the brush of a fill
    QRectF bounds;    // where it landed (a text: from its baseline's left up by the ascent)
    // The width as set on the pen, not scaled by the transform.
    qreal penWidth = 0;
    QPen pen;         // a stroke's whole pen (caps, joins, dashes)
    qreal opacity = 1;
};

// A paint device that keeps what is drawn on it instead of pixels: the texts with their
// colours and places, the shapes filled and stroked, the pictures. A widget's own paint lands
// here through QWidget::render(&recording); a painting function through a QPainter on it.
class PaintRecording : public QPaintDevice {
public:
    // The engine gets a pointer back to this device, to which it adds its items.
    explicit PaintRecording(QSize size)
        : m_size(size)
        , m_engine(std::make_unique<Engine>(this))
    {
    }
    ~PaintRecording() override = default;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

    // A reference to the live list: later painting and clear change what it shows.
    const QList<PaintedItem> &items() const { return m_items; }
    QList<PaintedItem> of(PaintedItem::Kind kind) const
    {
        QList<PaintedItem> found;
        std::ranges::copy_if(m_items, std::back_inserter(found), [kind](const PaintedItem &i) { return i.kind == kind; });
        return found;
    }
    // The texts in the order drawn.
    QStringList texts() const
    {
        QStringList shown;
        for (const PaintedItem &item : of(PaintedItem::Kind::text))
            shown << item.text;
        return shown;
    }
    // The texts from the left edge to the right (one line of cells).
    QStringList textsLeftToRight() const
    {
        QList<PaintedItem> found = of(PaintedItem::Kind::text);
        // Stable, so texts with the same left edge stay in the order drawn.
        std::ranges::stable_sort(found, [](const PaintedItem &a, const PaintedItem &b) {
            return a.bounds.left() < b.bounds.left();
        });
        QStringList shown;
        for (const PaintedItem &item : found)
            shown << item.text;
        return shown;
    }
    // The first text drawn with exactly this content, or nothing.
    std::optional<PaintedItem> text(const QString &content) const
    {
        for (const PaintedItem &item : of(PaintedItem::Kind::text))
            if (item.text == content)
                return item;
        return std::nullopt;
    }
    // The fills of one colour (alpha compared too).
    QList<PaintedItem> fills(const QColor &color) const
    {
        QList<PaintedItem> found;
        // Comparing rgba values ignores how a colour was specified, so equal colours from
        // different colour models match.
        for (const PaintedItem &item : of(PaintedItem::Kind::fill))
            if (item.color.rgba() == color.rgba())
                found << item;
        return found;
    }
    // Forgets the items but not the engine's pen, brush or transform.
    void clear() { m_items.clear(); }

protected:
    // Describes a 32-bit surface at 96 dots per inch with a pixel ratio of 1, so recorded
    // coordinates do not depend on the screen. A metric not listed gives 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // An inch is 25.4 mm and 96 pixels, hence 254 / 960: a width of 960 gives 254 mm, and
            // 100 gives 26 after rounding down.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            // The number of 32-bit colours does not fit in an int.
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this ratio multiplied by its own scale factor, so the plain ratio of 1 is
            // given in that form.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // As a nested class it may add to the device's private m_items directly.
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating any, so shapes arrive undivided and
        // untransformed, and each draw method has to apply m_transform itself.
        explicit Engine(PaintRecording *device)
            : QPaintEngine(AllFeatures)
            , m_device(device)
        {
        }
        // QPainter does not start on a device whose engine returns false here.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }

        // A state is only valid for the parts flagged as changed, so the others keep the values
        // from earlier calls.
        void updateState(const QPaintEngineState &state) override
        {
            const DirtyFlags dirty = state.state();
            if (dirty & DirtyPen)
                m_pen = state.pen();
            if (dirty & DirtyBrush)
                m_brush = state.brush();
            if (dirty & DirtyTransform)
                m_transform = state.transform();
            if (dirty & DirtyOpacity)
                m_opacity = state.opacity();
        }

        // Only the bounding box is kept, taken after the mapping: a square of side 10 turned by 45
        // degrees gives a box about 14.1 wide.
        void drawPath(const QPainterPath &path) override { shape(m_transform.map(path).boundingRect()); }
        void drawRects(const QRectF *rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                shape(m_transform.mapRect(rects[i]));
        }
        void drawRects(const QRect *rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                shape(m_transform.mapRect(QRectF(rects[i])));
        }
        void drawEllipse(const QRectF &rect) override { shape(m_transform.mapRect(rect)); }
        void drawEllipse(const QRect &rect) override { shape(m_transform.mapRect(QRectF(rect))); }
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
        {
            const QRectF box = m_transform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect();
            // A polyline is open and has no inside, so it gives a stroke even when a brush is set.
            if (mode == PolylineMode)
                stroke(box);
            else
                shape(box);
        }
        void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
        {
            QList<QPointF> floating;
            for (int i = 0; i < count; ++i)
                floating << QPointF(points[i]);
            // Integer points are converted and passed to the overload above, so both record alike.
            drawPolygon(floating.constData(), count, mode);
        }
        void drawLines(const QLineF *lines, int count) override
        {
            // Two end points may come in either order; normalized makes the size positive. A line
            // from (10, 10) to (2, 4) gives a box at (2, 4) of 8 by 6, and a horizontal line one
            // of height 0.
            for (int i = 0; i < count; ++i)
                stroke(QRectF(m_transform.map(lines[i].p1()), m_transform.map(lines[i].p2())).normalized());
        }
        void drawLines(const QLine *lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                stroke(QRectF(m_transform.map(QPointF(lines[i].p1())), m_transform.map(QPointF(lines[i].p2())))
                           .normalized());
        }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            PaintedItem made;
            made.kind = PaintedItem::Kind::text;
            made.text = item.text();
            made.color = m_pen.color();
            made.opacity = m_opacity;
            // The point given is on the baseline, so the box starts above it by the ascent. With y
            // at 20, an ascent of 12 and a descent of 3, it runs from 8 to 23.
            made.bounds = m_transform.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(),
                                                     item.ascent() + item.descent()));
            m_device->m_items << made;
        }
        // Only the target place is kept; the picture and the part of it used are ignored.
        void drawPixmap(const QRectF &rect, const QPixmap &, const QRectF &) override
        {
            PaintedItem made;
            made.kind = PaintedItem::Kind::pixmap;
            made.bounds = m_transform.mapRect(rect);
            made.opacity = m_opacity;
            m_device->m_items << made;
        }
        void drawImage(const QRectF &rect, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
        {
            // An image is recorded as a pixmap too, so a test need not know which of the two the
            // painting code used.
            drawPixmap(rect, QPixmap(), {});
        }
        void drawTiledPixmap(const QRectF &rect, const QPixmap &, const QPointF &) override
        {
            // The tiled area counts as one item, however often the picture repeats in it.
            drawPixmap(rect, QPixmap(), {});
        }

    private:
        // Fill first and outline second, as QPainter paints them. Without a brush and a pen
        // nothing is recorded.
        void shape(const QRectF &bounds)
        {
            if (m_brush.style() != Qt::NoBrush) {
                PaintedItem made;
                made.kind = PaintedItem::Kind::fill;
                // The brush's plain colour; a gradient's or a texture's own colours are not kept.
                made.color = m_brush.color();
                made.bounds = bounds;
                made.opacity = m_opacity;
                m_device->m_items << made;
            }
            if (m_pen.style() != Qt::NoPen)
                stroke(bounds);
        }
        void stroke(const QRectF &bounds)
        {
            // Lines and polylines come here without passing through shape, so the pen is checked
            // here as well.
            if (m_pen.style() == Qt::NoPen)
                return;
            PaintedItem made;
            made.kind = PaintedItem::Kind::stroke;
            made.color = m_pen.color();
            made.penWidth = m_pen.widthF();
            made.pen = m_pen;
            made.bounds = bounds;
            made.opacity = m_opacity;
            m_device->m_items << made;
        }

        // Not owned; the device owns this engine.
        PaintRecording *m_device;
        // The painter's state as of the last updateState, which the draw methods read.
        QPen m_pen;
        QBrush m_brush;
        QTransform m_transform;
        qreal m_opacity = 1;
    };

    QSize m_size;
    QList<PaintedItem> m_items;
    // Declared last, so it is destroyed before the list it writes to.
    std::unique_ptr<Engine> m_engine;
};

} // namespace obre::test
