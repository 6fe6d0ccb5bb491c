/*
 * Sums up the state of all forwards in one bar and starts or stops them together with one switch.
 * The registry is the source of truth: refresh derives the summary text, the switch and the target
 * of m_on from its counts. m_on then animates between 0 and 1, and each step moves the summary
 * through placeSummary and repaints the dot. startAll and stopAll hand each entry to the manager
 * for its kind and end with refresh.
 */
#include "tunnels/ui/TunnelMasterControlBar.h"

#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "model/TunnelsStore.h"
#include "model/ConnectivityRegistry.h"
#include "tunnels/TunnelCardRules.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardForm.h"
#include "platform/ui/SwitchToggle.h"
#include "tunnels/ui/WizardStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace obre {

using namespace wizardStyle;

TunnelMasterControlBar::TunnelMasterControlBar(WindowModel &appState, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    m_summary = new QLabel(this);
    m_summary->setFont(pixelFont(11));
    m_summary->setTextFormat(Qt::RichText);
    row->addWidget(m_summary);
    row->addStretch(1);
    row->addSpacing(4);
    m_switch = new SwitchToggle(this);
    m_switch->setAccessibleName(QStringLiteral("All tunnels"));
    connect(m_switch, &SwitchToggle::switched, this, [this](bool on) { on ? startAll() : stopAll(); });
    row->addWidget(m_switch);
    if (ConnectivityRegistry *registry = m_appState.services().connectivity)
        connect(registry, &ConnectivityRegistry::unifiedChanged, this, &TunnelMasterControlBar::refresh);
    connect(&m_on, &MotionValue::changed, this, &TunnelMasterControlBar::placeSummary);
    refresh();
    m_on.jumpTo(m_on.target()); // shown as it stands, not animated in
    placeSummary();
}

// Goes from 7 with everything off to 11 with something on, the diameters of the dot and of the
// halo in paintEvent.
double TunnelMasterControlBar::dotWidth() const
{
    return 7 + 4 * m_on.number(); // the halo widens the dot while anything is on
}

// Runs on each step of the animation: the left margin goes from 12 + 7 + 8 = 27 to 12 + 11 + 8 =
// 31, so the text makes room as the halo appears. The bottom margin is one more than the top one,
// which leaves room for the line painted along the edge.
void TunnelMasterControlBar::placeSummary()
{
    // The dot is painted in the left margin; the summary follows it at the row's spacing.
    layout()->setContentsMargins(12 + qRound(dotWidth()) + 8, 8, 12, 9);
    update();
}

void TunnelMasterControlBar::refresh()
{
    const ConnectivityRegistry *registry = m_appState.services().connectivity;
    const TunnelCounts counts = TunnelCounts::of(registry ? registry->unified() : QList<UnifiedTunnel>());
    m_active = counts.active;
    m_on.setTarget(m_active > 0 ? 1.0 : 0.0);
    QStringList parts;
    if (counts.showsUpdating()) {
        parts << QStringLiteral("<span style='color:#A0A0A0'>Updating\u2026</span>");
    } else {
        // Zero counts are left out: two active and one failed give "2 on · 1 err".
        if (counts.active > 0)
            parts << QStringLiteral("<span style='color:#34C759; font-weight:500'>%1 on</span>").arg(counts.active);
        if (counts.stopped > 0)
            parts << QStringLiteral("<span style='color:#A0A0A0'>%1 off</span>").arg(counts.stopped);
        if (counts.failed > 0)
            parts << QStringLiteral("<span style='color:#FC8181; font-weight:500'>%1 err</span>").arg(counts.failed);
    }
    m_summary->setText(parts.join(QStringLiteral(" <span style='color:#6E6E6E'>\u00B7</span> ")));
    // One active forward is enough to show the switch as on, so using it then stops what runs. It
    // is locked while any forward is in transition.
    m_switch->setChecked(counts.active > 0);
    m_switch->setEnabled(counts.transitioning == 0);
    update();
}

QString TunnelMasterControlBar::summaryText() const
{
    // The label's text is HTML; the document parses it and gives back the words alone.
    QTextDocument document;
    document.setHtml(m_summary->text());
    return document.toPlainText();
}

bool TunnelMasterControlBar::switchIsOn() const
{
    return m_switch->isChecked();
}

bool TunnelMasterControlBar::switchIsEnabled() const
{
    return m_switch->isEnabled();
}

void TunnelMasterControlBar::startAll()
{
    const AppStateServices &services = m_appState.services();
    if (!services.connectivity)
        return;
    // The loop has a list of its own, so a change in the registry caused by a start cannot disturb
    // it.
    const QList<UnifiedTunnel> entries = services.connectivity->unified();
    for (const UnifiedTunnel &entry : entries) {
        using C = TunnelLifecycleState::Case;
        // Failed forwards are tried again along with the stopped ones; those already starting,
        // active or reconnecting are left as they are.
        if (entry.state.state != C::failed && entry.state.state != C::stopped)
            continue;
        if (entry.ssh() && services.tunnelsStore && services.tunnelManager) {
            const QList<TunnelConfig> &tunnels = services.tunnelsStore->tunnels();
            const auto it =
                std::find_if(tunnels.cbegin(), tunnels.cend(), [&](const TunnelConfig &t) { return t.id == entry.id; });
            if (it != tunnels.cend())
                services.tunnelManager->start(*it, sessionForTunnel(*it, m_appState.inventory().sessions()));
        } else if (const auto *forward = std::get_if<KubernetesForwardMetadata>(&entry.metadata);
                   forward && services.kubernetesStore && services.kubernetesPortForwards) {
            const QList<KubernetesClusterRecord> &clusters = services.kubernetesStore->clusters();
            const auto cluster =
                std::find_if(clusters.cbegin(), clusters.cend(),
                             [&](const KubernetesClusterRecord &c) { return c.id == forward->clusterId; });
            // The start needs the context name, which comes from the cluster's record; a forward
            // whose cluster is not in the store is skipped.
            if (cluster != clusters.cend())
                (void)services.kubernetesPortForwards->start(entry.id, cluster->contextName);
        }
    }
    // Puts the switch back to what the registry reports: as long as no forward is active, it shows
    // off even though it was just turned on.
    refresh();
}

void TunnelMasterControlBar::stopAll()
{
    const AppStateServices &services = m_appState.services();
    if (!services.connectivity)
        return;
    const QList<UnifiedTunnel> entries = services.connectivity->unified();
    for (const UnifiedTunnel &entry : entries) {
        if (!entry.state.isRunning())
            continue;
        if (entry.ssh() && services.tunnelManager)
            services.tunnelManager->stop(entry.id, true);
        else if (entry.source() == TunnelSource::kubernetes && services.kubernetesPortForwards)
            services.kubernetesPortForwards->stop(entry.id);
    }
    refresh();
}

void TunnelMasterControlBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), backing);
    // The dot's left edge stays at 12 while the centre moves from 15.5 to 17.5. The height is
    // taken less one pixel, as the last row belongs to the line painted at the end.
    const QPointF centre(12 + dotWidth() / 2, (height() - 1) / 2.0);
    const QColor green(0x34, 0xC7, 0x59);
    p.setPen(Qt::NoPen);
    const double on = m_on.number();
    if (on > 0) {
        // The halo keeps its radius of 5.5 and comes in by opacity alone, up to a quarter when
        // m_on reaches 1.
        p.setBrush(withAlpha(green, 0.25 * on));
        p.drawEllipse(centre, 5.5, 5.5);
    }
    p.setBrush(mixColors(withAlpha(QColor(0x6E, 0x6E, 0x6E), 0.45), green, on));
    p.drawEllipse(centre, 3.5, 3.5);
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(QColor(0x34, 0x37, 0x3F), 0.45));
}

} // namespace obre

#include "moc_TunnelMasterControlBar.cpp"
