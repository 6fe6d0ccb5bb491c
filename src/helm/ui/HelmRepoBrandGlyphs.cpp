/*
 * Paints a small vector glyph for a Helm repository, chosen by its id from a table built once. The
 * entry point moves the painter to the area's corner and passes only the size, so each glyph draws
 * from (0, 0) and scales with the area. Shapes are painted in order, later ones over earlier ones,
 * in shades of the caller's accent with translucent white or black on top. An id outside the table
 * paints nothing and is reported to the caller.
 */
#include "helm/ui/HelmRepoBrandGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace obre {

namespace {

// Points are given as fractions of the drawing area's width and height, from its top-left
// corner, y growing downwards.
struct GlyphArea {
    qreal w;
    qreal h;
    QPointF at(qreal x, qreal y) const { return {x * w, y * h}; }
    // The shorter side. Shapes sized by it keep their proportions in an oblong area, while those
    // placed with at() stretch with it.
    qreal s() const { return std::min(w, h); }
    QPointF centre() const { return {w / 2, h / 2}; }
    // Slightly under half the shorter side: in a 40 by 20 area it is 9.5, which leaves 0.5 above
    // and below a centred shape.
    qreal radius() const { return 0.475 * s(); }
};

// Multiplies the alpha the colour already has: an accent at 0.5 shaded by 0.9 ends at 0.45. The
// colour is a copy, so the caller's accent is unchanged.
QColor shade(QColor accent, qreal opacity)
{
    accent.setAlphaF(float(accent.alphaF() * opacity));
    return accent;
}

const QColor glyphWhite(Qt::white);

// A closed path of straight sides.
QPainterPath polygon(const QList<QPointF> &corners)
{
    QPainterPath path;
    // Needs at least one corner, as first() may not be called on an empty list. The first corner
    // is not repeated at the end, because closing the path draws the last side.
    path.moveTo(corners.first());
    for (qsizetype i = 1; i < corners.size(); ++i)
        path.lineTo(corners[i]);
    path.closeSubpath();
    return path;
}

// A regular polygon about the centre, corners at `radius`, the first at `startDegrees`
// (clockwise on screen from the positive x-axis).
QPainterPath regular(const GlyphArea &a, int corners, qreal radius, qreal startDegrees)
{
    QList<QPointF> points;
    for (int k = 0; k < corners; ++k) {
        // Since y grows downwards, a growing angle turns clockwise. Six corners from -30 fall at
        // -30, 30, 90, 150, 210 and 270 degrees, which puts one point at the bottom and one at the
        // top.
        const qreal angle = (startDegrees + k * 360.0 / corners) * M_PI / 180.0;
        points << a.centre() + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon(points);
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath circle(const QPointF &centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// A path of cubic segments: `from`, then for each segment its end and two control points.
struct Curve {
    // The end comes first here, while cubicTo wants it last, so curves() reorders the three
    // points.
    QPointF end;
    QPointF c1;
    QPointF c2;
};
QPainterPath curves(const QPointF &from, const QList<Curve> &segments)
{
    QPainterPath path;
    path.moveTo(from);
    for (const Curve &c : segments)
        path.cubicTo(c.c1, c.c2, c.end);
    path.closeSubpath();
    return path;
}

using Glyph = std::function<void(QPainter &, const GlyphArea &, const QColor &)>;

// The table is made on the first call and kept until the program ends, so the returned reference
// stays valid. Ids must match a key exactly, including case.
const QHash<QString, Glyph> &glyphs()
{
    static const QHash<QString, Glyph> table{
        {QStringLiteral("bitnami"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             const qreal s = a.s();
             // Both squares are sized by the shorter side. With a side of 20 they span 1 to 12 and
             // 8 to 19, and the fainter one is drawn first so that the full accent lies on top
             // where they overlap.
             p.fillPath(roundedRect(QRectF(0.05 * s, 0.05 * s, 0.55 * s, 0.55 * s), 0.08 * s), shade(accent, 0.9));
             p.fillPath(roundedRect(QRectF(0.40 * s, 0.40 * s, 0.55 * s, 0.55 * s), 0.08 * s), accent);
         }},
        {QStringLiteral("grafana"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             // Each flame is two segments, down its right side and back up its left to the
             // starting point. The fills are translucent, so overlapping flames look denser.
             p.fillPath(curves(a.at(0.5, 0), {{a.at(0.5, 1), a.at(0.85, 0.3), a.at(0.75, 0.7)},
                                              {a.at(0.5, 0), a.at(0.25, 0.7), a.at(0.15, 0.3)}}),
                        shade(accent, 0.7));
             p.fillPath(curves(a.at(0.2, 0.2), {{a.at(0.35, 1), a.at(0.5, 0.3), a.at(0.45, 0.65)},
                                                {a.at(0.2, 0.2), a.at(0.05, 0.65), a.at(0, 0.35)}}),
                        shade(accent, 0.5));
             p.fillPath(curves(a.at(0.8, 0.2), {{a.at(0.65, 1), a.at(0.95, 0.35), a.at(0.95, 0.65)},
                                                {a.at(0.8, 0.2), a.at(0.55, 0.65), a.at(0.5, 0.3)}}),
                        shade(accent, 0.5));
         }},
        {QStringLiteral("prometheus-community"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             p.fillPath(curves(a.at(0.5, 0), {{a.at(0.82, 0.65), a.at(0.95, 0.25), a.at(0.92, 0.5)},
                                              {a.at(0.5, 0.88), a.at(0.82, 0.82), a.at(0.68, 0.88)},
                                              {a.at(0.18, 0.65), a.at(0.32, 0.88), a.at(0.18, 0.82)},
                                              {a.at(0.5, 0), a.at(0.08, 0.5), a.at(0.05, 0.25)}}),
                        shade(accent, 0.85));
             // Black at a quarter opacity darkens the accent beneath, so the inner flame suits any
             // accent colour.
             p.fillPath(curves(a.at(0.5, 0.25), {{a.at(0.65, 0.62), a.at(0.72, 0.38), a.at(0.7, 0.55)},
                                                 {a.at(0.5, 0.72), a.at(0.62, 0.7), a.at(0.57, 0.72)},
                                                 {a.at(0.35, 0.62), a.at(0.43, 0.72), a.at(0.38, 0.7)},
                                                 {a.at(0.5, 0.25), a.at(0.3, 0.55), a.at(0.28, 0.38)}}),
                        QColor::fromRgbF(0, 0, 0, 0.25f));
         }},
        {QStringLiteral("hashicorp"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             // The corners lie at distance r from the centre along the axes, so the diamond stays
             // regular in an oblong area.
             const auto diamond = [&a](qreal r) {
                 const QPointF c = a.centre();
                 return polygon({c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0)});
             };
             p.fillPath(diamond(a.radius()), accent);
             p.fillPath(diamond(0.45 * a.radius()), shade(glyphWhite, 0.3));
         }},
        {QStringLiteral("ingress-nginx"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             const qreal b = 0.2 * a.w;
             p.fillRect(QRectF(0, 0, b, a.h), accent);
             p.fillRect(QRectF(a.w - b, 0, b, a.h), accent);
             // The diagonal begins and ends inside the bars, which leaves no gap. At a width of
             // 40, b is 8: its top edge runs from 2.4 to 8 within the left bar, its bottom edge
             // from 32 to 37.6 within the right one.
             p.fillPath(polygon({{b, 0}, {a.w - b, a.h}, {a.w - 0.3 * b, a.h}, {0.3 * b, 0}}), accent);
         }},
        {QStringLiteral("cert-manager"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             QPainterPath shield;
             shield.moveTo(a.at(0.5, 0));
             shield.lineTo(a.at(1, 0.2));
             shield.lineTo(a.at(1, 0.55));
             shield.cubicTo(a.at(1, 0.85), a.at(0.75, 1), a.at(0.5, 1));
             shield.cubicTo(a.at(0.25, 1), a.at(0, 0.85), a.at(0, 0.55));
             shield.lineTo(a.at(0, 0.2));
             shield.closeSubpath();
             p.fillPath(shield, accent);
             QPainterPath tick;
             tick.moveTo(a.at(0.25, 0.52));
             tick.lineTo(a.at(0.43, 0.7));
             tick.lineTo(a.at(0.75, 0.35));
             QPen pen(shade(glyphWhite, 0.9), 0.13 * a.w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
             pen.setMiterLimit(10);
             // The tick is left open and stroked, so no line joins its two ends. Its width follows
             // the area's width.
             p.strokePath(tick, pen);
         }},
        {QStringLiteral("argo"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             // Starting half a step back, at -22.5 degrees, gives the octagon flat sides at the
             // top, bottom, left and right.
             p.fillPath(regular(a, 8, a.radius(), -22.5), accent);
             p.fillPath(circle(a.centre(), 0.35 * a.radius()), shade(glyphWhite, 0.85));
         }},
        {QStringLiteral("istio"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             QPainterPath sail;
             sail.moveTo(a.at(0, 0.6));
             sail.cubicTo(a.at(0.2, 0.6), a.at(0.3, 0.05), a.at(0.5, 0.15));
             // The first control point continues the line of the previous segment, from (0.3,
             // 0.05) through (0.5, 0.15) to (0.7, 0.25), so the sail's edge has no kink at the
             // join.
             sail.cubicTo(a.at(0.7, 0.25), a.at(0.85, 0.45), a.at(1, 0.45));
             sail.lineTo(a.at(1, 1));
             sail.lineTo(a.at(0, 1));
             sail.closeSubpath();
             p.fillPath(sail, accent);
         }},
        {QStringLiteral("datadoghq"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             p.fillPath(regular(a, 6, a.radius(), -30), accent);
             p.fillPath(circle(a.centre(), 0.28 * a.radius()), shade(glyphWhite, 0.85));
         }},
        {QStringLiteral("elastic"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             const qreal bar = 0.18 * a.h;
             const qreal r = 0.08 * a.w;
             // The bars start at 0, 0.30 and 0.60 of the height and are 0.18 high, which leaves
             // gaps of 0.12.
             p.fillPath(roundedRect(QRectF(0, 0, 0.85 * a.w, bar), r), accent);
             // The whole width from 0.12 w: it runs past the area's right edge.
             p.fillPath(roundedRect(QRectF(0.12 * a.w, 0.30 * a.h, a.w, bar), r), accent);
             p.fillPath(roundedRect(QRectF(0, 0.60 * a.h, 0.85 * a.w, bar), r), accent);
         }},
        {QStringLiteral("cilium"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             QPainterPath ring = regular(a, 6, a.radius(), 0);
             ring.addPath(regular(a, 6, 0.55 * a.radius(), 0));
             // Both hexagons wind the same way, so a winding fill would cover the middle too.
             // Odd-even leaves it unpainted, and the background shows through.
             ring.setFillRule(Qt::OddEvenFill);
             p.fillPath(ring, accent);
         }},
        {QStringLiteral("rancher"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             // The rear peak is painted first and fainter, so the front one covers its right part.
             p.fillPath(polygon({a.at(0, 1), a.at(0.42, 0.18), a.at(0.65, 0.55), a.at(1, 1)}), shade(accent, 0.55));
             p.fillPath(polygon({a.at(0.3, 1), a.at(0.65, 0.35), a.at(1, 1)}), accent);
         }},
        {QStringLiteral("vmware-tanzu"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             const qreal bar = 0.22 * a.h;
             p.fillPath(roundedRect(QRectF(0, 0, a.w, bar), 0.4 * bar), accent);
             const qreal t = 0.28 * a.w;
             // The stem starts at the very top and overlaps the bar, so the two join without a
             // seam. At a width of 50 it is 14 wide and runs from 18 to 32.
             p.fillPath(roundedRect(QRectF((a.w - t) / 2, 0, t, a.h), 0.35 * t), accent);
         }},
        {QStringLiteral("apache"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             p.fillPath(polygon({a.at(0.65, 0), a.at(1, 0), a.at(0.35, 1), a.at(0, 1)}), accent);
             const qreal b = 0.22 * a.w;
             // A thinner stripe with the same kind of slant: 0.132 of the width across, from 0.2
             // at the top to 0 at the bottom.
             p.fillPath(polygon({{0.2 * a.w, 0}, {0.2 * a.w + 0.6 * b, 0}, {0.6 * b, a.h}, {0, a.h}}),
                        shade(accent, 0.5));
         }},
        {QStringLiteral("fluxcd"),
         [](QPainter &p, const GlyphArea &a, const QColor &accent) {
             const qreal r = 0.85 * a.s() / 2;
             const QRectF box(a.centre() - QPointF(r, r), QSizeF(2 * r, 2 * r));
             // Qt's angles grow counter-clockwise on screen: the arc from 200° to 340° clockwise
             // is, in its terms, from -200° sweeping -140°.
             const auto arc = [&](qreal fromDegrees, const QColor &colour) {
                 QPainterPath path;
                 // Moves to the start of the arc first; otherwise arcTo would add a straight line
                 // from the origin to it.
                 path.arcMoveTo(box, -fromDegrees);
                 path.arcTo(box, -fromDegrees, -140);
                 QPen pen(colour, 0.16 * a.w, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
                 pen.setMiterLimit(10);
                 p.strokePath(path, pen);
             };
             arc(200, accent);
             // The first arc covers the upper part and this one, from 20° to 160° clockwise, the
             // lower. That leaves 40° between their ends on each side, narrowed by the round caps.
             arc(20, shade(accent, 0.6));
         }},
    };
    return table;
}

} // namespace

// False means nothing was painted and the painter was not touched, so the caller can draw
// something else instead.
bool drawHelmRepoBrandGlyph(QPainter &painter, const QString &repoId, const QRectF &area, const QColor &accent)
{
    const auto found = glyphs().constFind(repoId);
    if (found == glyphs().cend())
        return false;
    // Saved before the move, so the caller gets its own origin back after the glyph.
    painter.save();
    painter.translate(area.topLeft());
    (*found)(painter, GlyphArea{area.width(), area.height()}, accent);
    painter.restore();
    return true;
}

} // namespace obre
