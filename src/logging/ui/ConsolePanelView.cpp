#include "ConsolePanelView.h"

#include "ConsoleView.h"
#include "console/AppLogger.h"

#include "platform/ui/Motion.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace obre {

namespace {
// The panel's top edge: dragging it up makes the panel taller, down shorter.
class ResizeHandle : public QWidget {
public:
    ResizeHandle(ConsolePanelView *panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setObjectName(QStringLiteral("ConsoleResizeHandle"));
        setFixedHeight(5);
        setCursor(Qt::SizeVerCursor);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: #34373F;"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_startY = event->globalPosition().y();
        m_startHeight = m_panel->consoleHeight();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_panel->setConsoleHeight(int(m_startHeight - (event->globalPosition().y() - m_startY)));
    }

private:
    ConsolePanelView *m_panel;
    double m_startY = 0;
    int m_startHeight = 0;
};
} // namespace

ConsolePanelView::ConsolePanelView(AppLogger &logger, QWidget *parent)
    : QWidget(parent)
    , m_logger(logger)
    , m_console(new ConsoleView(logger, this))
    , m_handle(new ResizeHandle(this))
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ConsolePanelView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_handle);
    layout->addWidget(m_console, 1);
    setFixedHeight(m_consoleHeight);

    connect(m_slide, &QVariantAnimation::valueChanged, this,
            // The spring swings a little past its end: never below shut.
            [this](const QVariant &value) { setFixedHeight(std::max(0, value.toInt())); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_hiding) {
            m_hiding = false;
            QWidget::setVisible(false);
        }
        setFixedHeight(m_consoleHeight);
    });
}

void ConsolePanelView::setConsoleHeight(int height)
{
    m_consoleHeight = std::clamp(height, minimumConsoleHeight, maximumConsoleHeight);
    if (m_slide->state() != QAbstractAnimation::Running)
        setFixedHeight(m_consoleHeight);
}

void ConsolePanelView::slide(int from, int to, bool hideAtEnd)
{
    m_slide->stop();
    // The panel springs open and shut as the window's panels do (0.25 s, damping 0.825), or
    // with the cluster workspace's spring (0.28 s, damping 0.85) when the workspace toggled it.
    const Motion motion = m_logger.slide() == ConsoleSlide::workspace ? Motion::spring(0.28, 0.85)
                                                                       : Motion::spring(0.25, 0.825);
    m_slide->setDuration(motion.durationMs);
    m_slide->setEasingCurve(motion.easing());
    m_hiding = hideAtEnd;
    m_slide->setStartValue(from);
    m_slide->setEndValue(to);
    m_slide->start();
}

void ConsolePanelView::setVisible(bool visible)
{
    if (visible == isVisible() && !m_hiding)
        return QWidget::setVisible(visible);
    // Without a shown window there is nothing to animate.
    if (!window()->isVisible() || !parentWidget()) {
        m_slide->stop();
        m_hiding = false;
        setFixedHeight(m_consoleHeight);
        return QWidget::setVisible(visible);
    }
    if (visible) {
        if (!m_hiding)
            m_console->resetViewState();
        const int from = m_hiding ? height() : 0;
        m_hiding = false;
        QWidget::setVisible(true);
        slide(from, m_consoleHeight, false);
    } else if (!m_hiding) {
        slide(height(), 0, true);
    }
}

} // namespace obre

#include "moc_ConsolePanelView.cpp"
