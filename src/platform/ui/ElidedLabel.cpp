#include "platform/ui/ElidedLabel.h"

#include <QEvent>

#include <algorithm>

namespace obre {

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setToolTip(text);
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {20, QLabel::minimumSizeHint().height()};
}

int ElidedLabel::inkedWidth(const QString &text) const
{
    // A last glyph may reach past its advance ("f" does in most faces).
    const QFontMetrics metrics = fontMetrics();
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

QSize ElidedLabel::sizeHint() const
{
    // The padding and margins a style sheet gives the label come on top of the text.
    const int frame = width() - contentsRect().width();
    return {inkedWidth(m_full) + frame + 2, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A style sheet's font arrives when the label is first polished, after its text was set.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        elide();
        updateGeometry();
    }
}

void ElidedLabel::elide()
{
    const int room = std::max(0, contentsRect().width());
    const int overhang = inkedWidth(m_full) - fontMetrics().horizontalAdvance(m_full);
    setText(overhang + fontMetrics().horizontalAdvance(m_full) <= room
                ? m_full
                : fontMetrics().elidedText(m_full, m_mode, std::max(0, room - overhang)));
}

} // namespace obre

#include "moc_ElidedLabel.cpp"
