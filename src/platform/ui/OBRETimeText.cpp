#include "platform/ui/OBRETimeText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

namespace obre {

namespace {

// The labels on screen whose texts change with time, and the one timer that refreshes them.
struct SharedRefresh {
    QPointer<QTimer> timer;
    QSet<OBRETimeText *> shown;

    QTimer &theTimer()
    {
        if (!timer) {
            // Owned by the application, so that it goes with the event loop it runs on.
            timer = new QTimer(QCoreApplication::instance());
            timer->setInterval(OBRETimeText::refreshIntervalMs);
            QObject::connect(timer, &QTimer::timeout, [this] {
                // A refresh changes no membership, but a copy keeps the walk safe regardless.
                const QSet<OBRETimeText *> labels = shown;
                for (OBRETimeText *label : labels)
                    label->refresh();
            });
        }
        return *timer;
    }

    void add(OBRETimeText *label)
    {
        shown.insert(label);
        if (!theTimer().isActive())
            theTimer().start();
    }

    void remove(OBRETimeText *label)
    {
        if (shown.remove(label) && shown.isEmpty() && timer)
            timer->stop();
    }
};

SharedRefresh &sharedRefresh()
{
    static SharedRefresh refresh;
    return refresh;
}

} // namespace

OBRETimeText::OBRETimeText(Value value, QWidget *parent, std::function<QDateTime()> clock)
    : QLabel(parent)
    , m_value(std::move(value))
    , m_clock(std::move(clock))
{
    setTextFormat(Qt::PlainText);
    refresh();
}

OBRETimeText::~OBRETimeText()
{
    sharedRefresh().remove(this);
}

const QTimer &OBRETimeText::refreshTimer()
{
    return sharedRefresh().theTimer();
}

bool OBRETimeText::isRefreshing() const
{
    return sharedRefresh().shown.contains(const_cast<OBRETimeText *>(this));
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
        sharedRefresh().add(this);
    }
}

void OBRETimeText::hideEvent(QHideEvent *event)
{
    sharedRefresh().remove(this);
    QLabel::hideEvent(event);
}

} // namespace obre

#include "moc_OBRETimeText.cpp"
