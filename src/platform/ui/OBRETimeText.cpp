#include "platform/ui/OBRETimeText.h"

namespace obre {

OBRETimeText::OBRETimeText(Value value, QWidget *parent, std::function<QDateTime()> clock)
    : QLabel(parent)
    , m_value(std::move(value))
    , m_clock(std::move(clock))
{
    setTextFormat(Qt::PlainText);
    m_refresh.setInterval(refreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &OBRETimeText::refresh);
    refresh();
}

bool OBRETimeText::refreshes() const
{
    using Style = OBRETime::Style;
    const Style style = m_value.style;
    return m_value.autoRefresh
        && (style == Style::relative || style == Style::relativeShort || style == Style::absoluteShort);
}

void OBRETimeText::refresh()
{
    using Style = OBRETime::Style;
    setText(OBRETime::format(m_value.date, m_value.style, m_clock()));
    const bool tooltip = m_value.showsTooltip && m_value.date && m_value.date->isValid() && m_value.style != Style::full
        && m_value.style != Style::raw;
    setToolTip(tooltip ? OBRETime::fullText(*m_value.date) : QString());
}

void OBRETimeText::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (refreshes()) {
        // The text may have aged while the label was away.
        refresh();
        m_refresh.start();
    }
}

void OBRETimeText::hideEvent(QHideEvent *event)
{
    m_refresh.stop();
    QLabel::hideEvent(event);
}

} // namespace obre

#include "moc_OBRETimeText.cpp"
