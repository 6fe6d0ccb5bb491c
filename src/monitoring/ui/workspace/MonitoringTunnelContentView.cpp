/*
 * Shows one saved tunnel and follows its edits. The page holds its own copy of the tunnel; both
 * the tunnelsChanged handler and setTunnel() replace that copy and call redraw(), which fills the
 * header and builds a new details card from it.
 */
#include "monitoring/ui/workspace/MonitoringTunnelContentView.h"

#include "window/WindowModel.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "model/TunnelsStore.h"

#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

MonitoringTunnelContentView::MonitoringTunnelContentView(const TunnelConfig &tunnel, WindowModel &state,
                                                         MonitoringStores stores, QWidget *parent)
    : QWidget(parent)
    , m_tunnel(tunnel)
    , m_state(&state)
    , m_stores(stores)
{
    QVBoxLayout *column = monitoringPageColumn(*this, u"MonitoringTunnelContentView"_s);
    // Starts without texts; redraw() at the end of the constructor fills them in.
    m_header = new MonitoringPageHeader({}, {}, u"arrow.left.arrow.right"_s, MonitoringColors::mutedText, this);
    column->addWidget(m_header);
    m_tabs = addMonitoringSectionTabs(*column, state, MonitoringTarget::Kind::tunnel, this);
    auto *content = new QWidget;
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(16);
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    m_body->addWidget(monitoringSectionTitle(u"Tunnel Details"_s, content));
    page->addLayout(m_body);
    // Takes up the spare height, so the details stay at the top of a tall page.
    page->addSpacerItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(monitoringScroll(content, this), 1);
    // The tunnel manager keeps the running flag of the saved tunnel in step with the tunnel:
    // the page follows the saved list.
    if (m_stores.tunnels)
        connect(m_stores.tunnels, &TunnelsStore::tunnelsChanged, this, [this] {
            // Looks the tunnel up by id, as its other fields may have been edited. If it is no
            // longer in the list, the page keeps showing its last copy.
            for (const TunnelConfig &saved : m_stores.tunnels->tunnels())
                if (saved.id == m_tunnel.id) {
                    m_tunnel = saved;
                    break;
                }
            redraw();
        });
    redraw();
}

// Takes the tunnel without comparing ids; the workspace view calls it with the tunnel whose id
// matches the selected target.
void MonitoringTunnelContentView::setTunnel(const TunnelConfig &tunnel)
{
    m_tunnel = tunnel;
    redraw();
}

QList<std::pair<QString, QString>> MonitoringTunnelContentView::detailRows() const
{
    return m_rows;
}

// m_rows is kept beside the card so that detailRows() returns just what the card was built from.
void MonitoringTunnelContentView::redraw()
{
    m_rows = tunnelDetailRows(m_tunnel);
    const QString tint = m_tunnel.isRunning ? MonitoringColors::systemGreen : MonitoringColors::mutedText;
    m_header->setContent(monitoringTunnelTitle(m_tunnel), tunnelRouteLine(m_tunnel), u"arrow.left.arrow.right"_s, tint);
    QHash<QString, QString> colors;
    if (m_tunnel.isRunning)
        colors.insert(u"Status"_s, MonitoringColors::systemGreen);
    QWidget *card = monitoringInfoCard(m_rows, 100, colors, nullptr, 0);
    if (m_card) {
        m_body->replaceWidget(m_card, card);
        delete m_card;
    } else {
        // The first card goes to index 1, right below the section title at index 0.
        m_body->insertWidget(1, card);
    }
    m_card = card;
}

} // namespace obre

#include "moc_MonitoringTunnelContentView.cpp"
