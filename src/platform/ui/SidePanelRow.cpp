/*
 * Lays out its two children by hand: a resize of the row, or showing or hiding the panel, runs
 * place(), which sets both geometries and whether the panel overlays the view.
 */
#include "platform/ui/SidePanelRow.h"

#include <QEvent>

#include <algorithm>

namespace obre {

SidePanelRow::SidePanelRow(QWidget *main, QWidget *panel, int mainMinimum, QWidget *parent)
    : QWidget(parent)
    , m_main(main)
    , m_panel(panel)
    , m_mainMinimum(mainMinimum)
{
    main->setParent(this);
    panel->setParent(this);
    panel->installEventFilter(this);
    place();
}

void SidePanelRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool SidePanelRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        place();
    return QWidget::eventFilter(watched, event);
}

void SidePanelRow::place()
{
    // The QPointers turn null when a child is deleted; without its panel the view takes the whole
    // row.
    if (!m_main)
        return;
    const QRect all = rect();
    if (!m_panel || m_panel->isHidden()) {
        m_overlays = false;
        m_main->setGeometry(all);
        return;
    }
    // The panel's own width (fixed by the panel), never wider than the row.
    const int side = std::min(std::max(m_panel->minimumWidth(), m_panel->sizeHint().width()), all.width());
    // With a minimum of 600 and a panel of 300, a row of 800 would leave the view 500, so the
    // panel overlays; a row of 900 leaves exactly 600 and both stand side by side.
    m_overlays = all.width() - side < m_mainMinimum;
    m_main->setGeometry(m_overlays ? all : all.adjusted(0, 0, -side, 0));
    m_panel->setGeometry(all.right() + 1 - side, all.top(), side, all.height());
    m_panel->raise();
}

} // namespace obre

#include "moc_SidePanelRow.cpp"
