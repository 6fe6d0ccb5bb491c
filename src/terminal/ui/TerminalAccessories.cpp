#include "terminal/ui/TerminalAccessories.h"

#include "platform/terminal/ui/TerminalView.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Symbols.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace obre {

AlacTerminalView::AlacTerminalView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AlacTerminalView"));
    fillBackground(this, QColor::fromRgbF(0.04f, 0.05f, 0.07f));
}

QString AlacTerminalView::text()
{
    return QStringLiteral("Alacritty engine (Phase B) — stub view.\n\n"
                          "The engine's wrapper library and its renderer arrive in later changes.\n"
                          "To go back to the standard terminal emulator, turn off \"Use Alacritty\n"
                          "engine (experimental)\" on the Terminal settings page.");
}

void AlacTerminalView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.82f, 0.83f, 0.85f));
    painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

MiddleClickCatcher::MiddleClickCatcher(QWidget *target, std::function<void()> onMiddleClick)
    : QObject(target)
    , m_onMiddleClick(std::move(onMiddleClick))
{
    target->installEventFilter(this);
}

bool MiddleClickCatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton)
        return false;
    if (type == QEvent::MouseButtonRelease && m_onMiddleClick)
        m_onMiddleClick();
    return true;
}

TerminalScrollToBottomButton::TerminalScrollToBottomButton(TerminalView &view)
    : QToolButton(&view)
    , m_view(view)
{
    setObjectName(QStringLiteral("ScrollToBottom"));
    setToolTip(QStringLiteral("Scroll to Bottom"));
    setIcon(Symbols::icon(QStringLiteral("arrow.down"), QColor(0xE8E8E8)));
    setIconSize(QSize(14, 14));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QToolButton { background: rgba(52,55,63,220); border: 1px solid #34373F;"
                                 " border-radius: 14px; } QToolButton:hover { background: rgba(70,74,84,235); }"));
    connect(this, &QToolButton::clicked, this, [this] { m_view.scrollToBottom(); });
    QScrollBar *bar = view.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &TerminalScrollToBottomButton::updatePlacement);
    connect(bar, &QScrollBar::rangeChanged, this, &TerminalScrollToBottomButton::updatePlacement);
    view.installEventFilter(this);
    updatePlacement();
}

void TerminalScrollToBottomButton::updatePlacement()
{
    const int margin = 12;
    const int scrollBar = m_view.verticalScrollBar()->isVisible() ? m_view.verticalScrollBar()->width() : 0;
    move(m_view.width() - width() - margin - scrollBar, m_view.height() - height() - margin);
    setVisible(m_view.scrollbackOffset() > 0);
    raise();
}

bool TerminalScrollToBottomButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && event->type() == QEvent::Resize)
        updatePlacement();
    return QToolButton::eventFilter(watched, event);
}

} // namespace obre

#include "moc_TerminalAccessories.cpp"
