/*
 * Keeps the full text apart from the wrapped copy the base label shows, so each resize wraps the
 * original again, not an already shortened one.
 */
#include "platform/ui/TwoLineLabel.h"

#include "platform/ui/TwoLineText.h"

#include <QFontMetricsF>

#include <cmath>

namespace obre {

TwoLineLabel::TwoLineLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
    , m_full(text)
{
    setTextFormat(Qt::PlainText);
    setToolTip(text);
    setText(text);
}

int TwoLineLabel::heightForWidth(int width) const
{
    // A width of zero or less counts as one line.
    return int(twoLineText(m_full, font(), width).size()) * fontMetrics().lineSpacing();
}

void TwoLineLabel::setHeightFromShownLines(bool on)
{
    m_fromShownLines = on;
    updateGeometry();
}

QSize TwoLineLabel::sizeHint() const
{
    const int lines = m_fromShownLines ? m_shownLines : 1;
    // Rounded up with a pixel to spare, so the text is not wrapped at its own hinted width.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1, lines * fontMetrics().lineSpacing()};
}

QSize TwoLineLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3, fontMetrics().lineSpacing()};
}

void TwoLineLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QStringList lines = twoLineText(m_full, font(), width());
    setText(lines.join(u'\n'));
    // Going from 1 line to 2 doubles the hinted height; an unchanged count requests no new layout.
    if (m_fromShownLines && int(lines.size()) != m_shownLines) {
        m_shownLines = int(lines.size());
        updateGeometry();
    }
}

} // namespace obre
