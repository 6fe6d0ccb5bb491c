/*
 * Builds a fixed-height bar from two action lists and reports clicks through one shared callback.
 * The constructor does all the wiring: tiles become buttons from the left, and a menu, if there
 * are entries for it, hangs off an ellipsis button that a stretch pushes to the right. Nothing is
 * updated afterwards, so a changed action needs a new bar.
 */
#include "kubernetes/ui/inspector/InspActionBar.h"

#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace obre {

InspActionBar::InspActionBar(const QList<InspectorAction> &tiles, const QList<std::optional<InspectorAction>> &menu,
                             std::function<void(const InspectorAction &)> run, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InspActionBar"));
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    for (const InspectorAction &tile : tiles) {
        // The tile's own tint wins over the colour of its role. The handler keeps copies of run
        // and tile, as the list may be gone by the time of a click.
        auto *button = new InspectorActionButton(
            tile.icon.value_or(QString()), tile.title, tile.tint.value_or(roleColor(tile.role)),
            [run, tile] {
                if (run)
                    run(tile);
            },
            this);
        button->setObjectName(tile.id);
        // Replaces the title that the button's constructor set as tooltip, just as the height
        // below replaces its 32 with 26 to fit the 28-pixel bar.
        button->setToolTip(tile.helpText());
        button->setEnabled(tile.acceptsClicks());
        button->setFixedHeight(26);
        row->addWidget(button);
    }
    row->addStretch(1);
    // Without menu entries m_menuButton and m_menu stay null, so callers of menuButton() and
    // menu() must check.
    if (menu.isEmpty())
        return;
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("more"));
    m_menuButton->setFixedSize(28, 28);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIcon(Symbols::icon(QStringLiteral("ellipsis"), InspStyle::secondary));
    m_menuButton->setIconSize(QSize(10, 10));
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                               "QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menuButton->setToolTip(tr("More actions"));
    // QToolButton::setMenu takes no ownership, so the menu gets the button as parent and is
    // deleted with it.
    m_menu = new QMenu(m_menuButton);
    for (const std::optional<InspectorAction> &entry : menu) {
        // An empty optional stands for a separator.
        if (!entry) {
            m_menu->addSeparator();
            continue;
        }
        QAction *item = m_menu->addAction(entry->title);
        item->setObjectName(entry->id);
        item->setEnabled(entry->acceptsClicks());
        if (entry->role == InspectorActionRole::destructive)
            item->setIcon(Symbols::icon(QStringLiteral("trash"), InspStyle::error));
        const InspectorAction action = *entry;
        connect(item, &QAction::triggered, this, [run, action] {
            if (run)
                run(action);
        });
    }
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);
}

void InspActionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = InspStyle::panel;
    background.setAlphaF(0.6);
    painter.fillRect(rect(), background);
    QColor line = InspStyle::border;
    line.setAlphaF(0.5);
    painter.fillRect(inspBottomRule(painter, *this, 0.5), line);
}

} // namespace obre

#include "moc_InspActionBar.cpp"
