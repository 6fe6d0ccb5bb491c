#include "kubernetes/ui/overview/K8sIssueRow.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sClusterIssueModel.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace obre {

namespace {

constexpr int padX = 12;
constexpr int padY = 8;
constexpr int iconSize = 12;
constexpr int gap = 10;

const QFont &titleFont()
{
    static const QFont font = designFont(11, QFont::Medium);
    return font;
}

const QFont &messageFont()
{
    static const QFont font = designFont(10);
    return font;
}

// How many lines, one or two, the message takes at `width`.
int messageLines(const QString &text, int width)
{
    QTextLayout layout(text, messageFont());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    int lines = 1;
    if (first.isValid()) {
        first.setLineWidth(width);
        if (first.textStart() + first.textLength() < text.size())
            lines = 2;
    }
    layout.endLayout();
    return lines;
}

// The message in at most two lines of `width`, the second ending in "…" when more is left.
void drawMessage(QPainter &painter, const QString &text, const QPointF &origin, int width)
{
    const QFontMetricsF metrics(messageFont());
    QTextLayout layout(text, messageFont());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal y = 0;
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = n == 1 && line.textStart() + line.textLength() < text.size();
        const QString part = last ? metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width)
                                  : text.mid(line.textStart(), line.textLength()).trimmed();
        painter.drawText(QPointF(origin.x(), origin.y() + y + metrics.ascent()), part);
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

} // namespace

QString K8sIssueRow::symbolOf(const QString &severity)
{
    if (severity == u"critical")
        return QStringLiteral("xmark.circle.fill");
    if (severity == u"warning")
        return QStringLiteral("exclamationmark.triangle.fill");
    return QStringLiteral("info.circle.fill");
}

QColor K8sIssueRow::colorOf(const QString &severity)
{
    if (severity == u"critical")
        return k8sstyle::error;
    if (severity == u"warning")
        return k8sstyle::warning;
    return k8sstyle::tertiary;
}

int K8sIssueRow::cardHeight()
{
    const int title = QFontMetrics(titleFont()).lineSpacing();
    const int message = QFontMetrics(messageFont()).lineSpacing();
    return padY + title + 2 + 2 * message + padY;
}

QSize K8sIssueRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), cardHeight()};
}

void K8sIssueRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString severity = index.data(K8sClusterIssueModel::SeverityRole).toString();
    const QColor color = colorOf(severity);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(option.rect), 7, 7);
    painter->fillPath(card, QColor(0x19, 0x1A, 0x1B));
    // The 1-point edge lies wholly inside the card's rounded outline.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    QColor edge = color;
    edge.setAlphaF(0.25f);
    QPen border(edge, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    painter->strokePath(outline, border);

    QRect inner = option.rect.adjusted(padX, padY, -padX, -padY);
    Symbols::icon(symbolOf(severity), color)
        .paint(painter, QRect(inner.left(), inner.center().y() - iconSize / 2, iconSize, iconSize));
    const int left = inner.left() + iconSize + gap;
    const int right = inner.right();
    const int width = std::max(0, right - left + 1);
    const QFontMetrics titleMetrics(titleFont());
    // Cards share one height, made for two lines of message: a one-line message keeps the
    // title and message centred beside the icon, as a card sized to its text would.
    const QString message = index.data(K8sClusterIssueModel::MessageRole).toString();
    if (messageLines(message, width) < 2)
        inner.translate(0, QFontMetrics(messageFont()).lineSpacing() / 2);
    painter->setFont(titleFont());
    painter->setPen(QColor(0xE8, 0xE8, 0xE8));
    painter->drawText(QRect(left, inner.top(), width, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->setFont(messageFont());
    painter->setPen(QColor(0xA0, 0xA0, 0xA0));
    drawMessage(*painter, message, QPointF(left, inner.top() + titleMetrics.lineSpacing() + 2), width);
    painter->restore();
}

} // namespace obre

#include "moc_K8sIssueRow.cpp"
