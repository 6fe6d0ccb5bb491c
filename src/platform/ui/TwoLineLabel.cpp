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
    return int(twoLineText(m_full, font(), width).size()) * fontMetrics().lineSpacing();
}

QSize TwoLineLabel::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1, fontMetrics().lineSpacing()};
}

QSize TwoLineLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3, fontMetrics().lineSpacing()};
}

void TwoLineLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setText(twoLineText(m_full, font(), width()).join(u'\n'));
}

} // namespace obre
