#include "terminal/ui/ProdTerminalGateView.h"

#include "platform/ui/Color.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {
const QColor overlayBackground = QColor::fromRgbF(0.04f, 0.05f, 0.07f);
const QColor &overlayText = Color::textSecondary();
} // namespace

ProdTerminalGateView::ProdTerminalGateView(Session session, TerminalFactory makeTerminal, ProdGateServices services,
                                           QWidget *parent)
    : QWidget(parent)
    , m_gate(std::move(session), services)
    , m_makeTerminal(std::move(makeTerminal))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_overlay = new QWidget(this);
    m_overlay->setAutoFillBackground(true);
    QPalette palette = m_overlay->palette();
    palette.setColor(QPalette::Window, overlayBackground);
    palette.setColor(QPalette::WindowText, overlayText);
    m_overlay->setPalette(palette);

    auto *column = new QVBoxLayout(m_overlay);
    column->setSpacing(14);
    m_overlayRightMargin = column->contentsMargins().right();
    column->addStretch();
    // The usual spinner at nine tenths of its size.
    m_spinner = new ProgressArc(28, 22, overlayText, 80, m_overlay);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_lock = new QLabel(m_overlay);
    m_lock->setPixmap(Symbols::icon(QStringLiteral("lock.fill"), overlayText).pixmap(18, 18));
    column->addWidget(m_lock, 0, Qt::AlignHCenter);
    m_message = new QLabel(m_overlay);
    m_message->setObjectName(QStringLiteral("ProdGateMessage"));
    QFont messageFont = m_message->font();
    messageFont.setPixelSize(13);
    m_message->setFont(messageFont);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    m_tryAgain = new QPushButton(tr("Try Again"), m_overlay);
    m_tryAgain->setFlat(true);
    QFont buttonFont = m_tryAgain->font();
    buttonFont.setPixelSize(12);
    m_tryAgain->setFont(buttonFont);
    m_tryAgain->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(Color::appAccent().name()));
    column->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    column->addStretch();
    m_stack->addWidget(m_overlay);

    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_gate.tryAgain(); });
    connect(&m_gate, &ProdTerminalGate::gateStateChanged, this, &ProdTerminalGateView::render);
    render();
}

QString ProdTerminalGateView::shownMessage() const
{
    return m_stack->currentWidget() == m_overlay ? m_message->text() : QString();
}

void ProdTerminalGateView::setTrailingCover(int width)
{
    QMargins margins = m_overlay->layout()->contentsMargins();
    const int right = m_overlayRightMargin + std::max(0, width);
    if (margins.right() == right)
        return;
    margins.setRight(right);
    m_overlay->layout()->setContentsMargins(margins);
}

void ProdTerminalGateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_gate.evaluate(); // the overlay came on screen
}

void ProdTerminalGateView::render()
{
    const auto state = m_gate.gateState();
    if (state == ProdTerminalGate::GateState::approved) {
        const bool opens = !m_terminal && m_makeTerminal;
        if (opens) {
            m_terminal = m_makeTerminal();
            m_stack->addWidget(m_terminal);
        }
        if (m_terminal)
            m_stack->setCurrentWidget(m_terminal);
        // Let in after the operator's password, the terminal on screen is where they type next.
        if (opens && m_terminal && isVisible())
            m_terminal->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool denied = state == ProdTerminalGate::GateState::denied;
    m_spinner->setVisible(!denied);
    m_lock->setVisible(denied);
    m_tryAgain->setVisible(denied);
    m_message->setText(m_gate.message());
    m_stack->setCurrentWidget(m_overlay);
}

} // namespace obre

#include "moc_ProdTerminalGateView.cpp"
