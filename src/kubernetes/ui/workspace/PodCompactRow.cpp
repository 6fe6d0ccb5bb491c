/*
 * Paints a pod as a small card straight through a QPainter, without a widget per row. The trailing
 * parts are placed first, from the right edge inwards, and the name and namespace get the width
 * that remains. The row height is computed apart from the painting, so both must keep the same
 * fonts, gap and padding.
 */
#include "kubernetes/ui/workspace/PodCompactRow.h"

#include "kubernetes/ui/inspector/InspText.h"

#include <QFontMetrics>
#include <QObject>
#include <QPainter>
#include <QPainterPath>

namespace obre {

namespace {

QColor hex(const char *text)
{
    return QColor(QLatin1StringView(text));
}

// A missing status and a missing phase both read "Unknown"; podCompactPhaseColor() gives grey for
// the same cases unless the pod is crash-looping.
QString phaseText(const kube::Pod &pod)
{
    return pod.status ? pod.status->phase.value_or(QStringLiteral("Unknown")) : QStringLiteral("Unknown");
}

qsizetype containerCount(const kube::Pod &pod)
{
    // Parsed as (spec and containers) ? size : 0, so a pod without either shows "0 ctr".
    return pod.spec && pod.spec->containers ? pod.spec->containers->size() : 0;
}

QColor borderOf(bool crashLooping)
{
    QColor border = crashLooping ? hex("#F87171") : hex("#34373F");
    border.setAlphaF(crashLooping ? 0.4 : 0.5);
    return border;
}

void paintCard(QPainter &painter, const QRectF &rect, bool crashLooping)
{
    QPainterPath card;
    card.addRoundedRect(rect, 6, 6);
    painter.fillPath(card, hex("#191A1B"));
    // The 1-point border lies wholly inside the card's rounded edge.
    QPainterPath border;
    // A pen straddles its path, so insetting by half its width puts the line's outer side on the
    // card's edge. The radius shrinks by the same half, from 6 to 5.5, to stay concentric.
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    QPen pen(borderOf(crashLooping), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(border, pen);
}

} // namespace

int podCompactRowHeight()
{
    // Name line, 1 pixel gap, namespace line, then 6 pixels of padding above and below. With line
    // heights of 13 and 11 that is 13 + 1 + 11 + 12 = 37.
    const int names = QFontMetrics(inspFont(11, QFont::Medium)).height() + 1 + QFontMetrics(inspFont(9)).height();
    return names + 12;
}

void paintPodCompactRow(QPainter &painter, const QRect &rect, const kube::Pod &pod)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool crashLooping = pod.isCrashLooping();
    const QColor phase = podCompactPhaseColor(pod);
    paintCard(painter, QRectF(rect), crashLooping);
    const QRect inner = rect.adjusted(10, 6, -10, -6);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge just past it. For a
    // row 200 wide at 0, inner ends at 189 and right starts at 190.
    int right = inner.right() + 1;
    // From the trailing edge: containers, the phase chip, the restarts.
    const auto trailing = [&](const QString &text, const QFont &font, const QColor &color, int padX, int padY,
                              std::optional<QColor> chip) {
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text) + 2 * padX;
        const int height = metrics.height() + 2 * padY;
        const QRect box(right - width, inner.center().y() - height / 2, width, height);
        if (chip) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*chip);
            painter.drawRoundedRect(QRectF(box), height / 2.0, height / 2.0);
        }
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, text);
        // Each call moves the shared edge, so the order of the calls is the order on screen from
        // the right. A 40 wide text placed at 190 starts at 150 and leaves 140 for the next.
        right = box.left() - 10;
    };
    trailing(QObject::tr("%1 ctr").arg(containerCount(pod)), inspFont(9), hex("#6E6E6E"), 0, 0, std::nullopt);
    QColor chipBackground = phase;
    chipBackground.setAlphaF(0.1);
    trailing(phaseText(pod), inspFont(9, QFont::Medium), phase, 6, 2, chipBackground);
    // Without restarts nothing is drawn and the name gains the room.
    if (const qint64 restarts = pod.totalRestarts(); restarts > 0)
        trailing(QObject::tr("%1\u21A9").arg(restarts), inspFont(9, QFont::Medium), hex("#F87171"), 0, 0,
                 std::nullopt);

    painter.setPen(Qt::NoPen);
    painter.setBrush(phase);
    // center() names a pixel whose middle lies half a pixel further down, so -2.5 centres the 6
    // high dot on it.
    painter.drawEllipse(QRectF(inner.left(), inner.center().y() - 2.5, 6, 6));
    // 6 for the dot and 10 of gap.
    const int left = inner.left() + 16;
    const QFont nameFont = inspFont(11, QFont::Medium);
    const QFont namespaceFont = inspFont(9);
    const int nameHeight = QFontMetrics(nameFont).height();
    // Must come after the trailing calls, which settle right; the clamp covers rows too narrow for
    // them.
    const QRect nameBox(left, inner.top(), std::max(0, right - left), nameHeight);
    painter.setFont(nameFont);
    painter.setPen(hex("#E8E8E8"));
    // One line: a long name ends in "…" before the trailing parts.
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(kube::nameOrEmpty(pod.metadata), Qt::ElideRight, nameBox.width()));
    painter.setFont(namespaceFont);
    painter.setPen(hex("#A0A0A0"));
    // QRect::bottom() is the last row inside, so + 2 leaves the 1 pixel gap counted in
    // podCompactRowHeight(). The namespace isn't shortened with an ellipsis, just clipped to the
    // box.
    painter.drawText(QRect(left, nameBox.bottom() + 2, nameBox.width(), QFontMetrics(namespaceFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, kube::namespaceOrDefault(pod.metadata));
    painter.restore();
}

QColor podCompactPhaseColor(const kube::Pod &pod)
{
    // Tested before the phase, since a crash-looping pod can still report Running and would turn
    // green.
    if (pod.isCrashLooping())
        return hex("#F87171");
    const QString phase = pod.status ? pod.status->phase.value_or(QString()) : QString();
    if (phase == u"Running")
        return hex("#34C759");
    if (phase == u"Pending")
        return hex("#F59E0B");
    if (phase == u"Failed")
        return hex("#F87171");
    return hex("#6E6E6E");
}

} // namespace obre
