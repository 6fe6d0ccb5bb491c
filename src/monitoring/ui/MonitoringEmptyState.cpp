/*
 * Lays out a placeholder once, in the constructor: icon, title, message and perhaps a button,
 * stacked between two stretches. The click connection holds the callback, not a field, and the
 * button pointer stays null when no button is made, so users of actionButton must check it.
 */
#include "monitoring/ui/MonitoringEmptyState.h"

#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

MonitoringEmptyState::MonitoringEmptyState(const QString &icon, const QString &title, const QString &message,
                                           std::optional<QString> actionLabel, std::function<void()> action,
                                           QWidget *parent)
    : QWidget(parent)
{
    // The widget claims all the room it can get, which gives the stretches spare height to centre
    // the column in.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(10);
    column->addStretch();

    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(icon, QColor(MonitoringColors::mutedText)).pixmap(22 + 2, 22 + 2));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *heading = monitoringLabel(title, 13, QFont::DemiBold, MonitoringColors::primaryText, this);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = monitoringLabel(message, 12, QFont::Normal, MonitoringColors::secondaryText, this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(320);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Centred by stretches, not by alignment, so the wrapped lines get their height.
    auto *textRow = new QHBoxLayout;
    textRow->addStretch();
    // The text carries the only stretch factor, so it grows to its 320 limit before the sides take
    // the rest. In a widget 600 wide, 544 lie inside the margins and about 224 are split between
    // the two sides.
    textRow->addWidget(text, 1);
    textRow->addStretch();
    column->addLayout(textRow);

    // A label with an empty function makes no button, so the click handler can call the action
    // without testing it.
    if (actionLabel && action) {
        column->addSpacing(2);
        m_button = new QPushButton(*actionLabel, this);
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setFont(monitoringFont(12, QFont::Medium));
        m_button->setStyleSheet(QStringLiteral("QPushButton { color: #E8E8E8; background: #191A1B; border: 1px solid #34373F;"
                                               " border-radius: 6px; padding: 6px 12px; }"
                                               "QPushButton:pressed { background: #24262A; }"));
        connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    column->addStretch();
}

} // namespace obre

#include "moc_MonitoringEmptyState.cpp"
