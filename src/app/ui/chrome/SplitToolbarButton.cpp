#include "app/ui/chrome/SplitToolbarButton.h"

#include "app/SplitMenu.h"
#include "appstate/AppState.h"
#include "platform/ui/Symbols.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace obre {

SplitToolbarButton::SplitToolbarButton(AppState &state, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("SplitToolbarButton"));
    setToolTip(QStringLiteral("Split View"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &SplitToolbarButton::showMenu);
    m_openLook.jumpTo(0.0);
    connect(&m_openLook, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

void SplitToolbarButton::showMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const SplitMenuItem &item : splitMenuItems(m_state.tabs().splitState())) {
        if (!item.command) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(Symbols::icon(item.symbol), item.title);
        action->setEnabled(item.enabled);
        const SplitMenuCommand command = *item.command;
        connect(action, &QAction::triggered, this, [this, command] {
            const SplitMenuOutcome outcome = splitMenuOutcome(command, m_state.tabs().splitState());
            m_state.tabs().setSplitState(outcome.split);
            if (outcome.select)
                m_state.tabs().setSelectedTabId(*outcome.select);
        });
    }
    m_menuOpen = true;
    m_openLook.setTarget(1.0);
    // The look returns once the menu has closed, on a later turn of the event loop.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            m_menuOpen = false;
            m_openLook.setTarget(0.0);
        });
    });
    // As a context menu, where the click was.
    menu->popup(QCursor::pos());
}

void SplitToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(QStringLiteral("#64B5F6"));
    const double open = m_openLook.number();
    const auto tinted = [](const QColor &colour, double alpha) {
        QColor c = colour;
        c.setAlphaF(alpha);
        return c;
    };
    painter.setPen(QPen(mixColors(tinted(Qt::white, 0.13), tinted(blue, 0.65), open), 1));
    painter.setBrush(mixColors(tinted(Qt::white, 0.08), tinted(blue, 0.28), open));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    Symbols::icon(QStringLiteral("rectangle.split.2x1"), mixColors(blue, Qt::white, open))
        .paint(&painter, QRect(width() / 2 - 7, height() / 2 - 7, 14, 14));
}

} // namespace obre

#include "moc_SplitToolbarButton.cpp"
