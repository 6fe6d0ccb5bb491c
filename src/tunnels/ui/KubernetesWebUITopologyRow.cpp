/*
 * Builds a wide row for one web-UI session: a header with its title, state chip and Stop button
 * above a framed strip of three nodes. The constructor creates the widgets once, and follow then
 * sets whatever depends on the session, both at first and after setUnified brings a changed entry.
 * Stop runs through the event queue to the web-UI service, and the row changes its look only when
 * a new entry arrives. The window model is optional; without it the nodes get no actions and Stop
 * does nothing.
 */
#include "tunnels/ui/KubernetesWebUITopologyRow.h"

#include "window/WindowModel.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "tunnels/ui/TunnelTopologyRow.h"
#include "tunnels/ui/WizardStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace obre {

namespace {

using namespace wizardStyle;

const QColor webUIGreen(0x10, 0xB9, 0x81);
const QColor webUIStopRed(0xFC, 0x81, 0x81);

// Writes the alpha as a fraction with three decimals, so the stop red at 0.18 becomes
// "rgba(252,129,129,0.180)".
QString cssRgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

// A filled circle, optionally glowing in its own colour.
class WebUIDot : public QWidget {
public:
    WebUIDot(int diameter, QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        // The fixed square size keeps the shape a circle, as painting fills the whole widget
        // rectangle.
        setFixedSize(diameter, diameter);
    }
    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

// The strip's backing: a rounded panel with a thin green border whose strength follows the
// forward's state.
class WebUIStripFrame : public QWidget {
public:
    explicit WebUIStripFrame(QWidget *parent)
        : QWidget(parent)
    {
    }
    void setBorderOpacity(qreal opacity)
    {
        m_border = opacity;
        update();
    }
    qreal borderOpacity() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel pen is centred on its path, so the path moves in by half a pixel. In a frame
        // 100 wide it runs from 0.5 to 99.5 and the stroke covers 0 to 100; without the inset its
        // outer half would be cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(webUIGreen, m_border), 1));
        p.setBrush(backing);
        p.drawRoundedRect(r, 12, 12);
    }

private:
    qreal m_border = 0.25;
};

// Null when the entry carries another kind of metadata. Callers must test the result and supply
// their own fallback.
const KubernetesWebUIMetadata *webUIDetails(const UnifiedTunnel &unified)
{
    return std::get_if<KubernetesWebUIMetadata>(&unified.metadata);
}

// The order is fixed: this computer, the cluster, the web interface. The constructor attaches
// actions by these positions, so reordering the nodes would send clicks to the wrong places.
// Without metadata the last two read "Cluster" and "ingress/" followed by the entry's label.
std::array<TopologyNode, 3> webUINodes(const UnifiedTunnel &unified)
{
    const KubernetesWebUIMetadata *web = webUIDetails(unified);
    return {TopologyNode{QStringLiteral("applelogo"), QStringLiteral("Local Computer"),
                         KubernetesWebUITopologyRow::isStopped(unified)
                             ? QStringLiteral("(stopped)")
                             : QStringLiteral("localhost:") + QString::number(unified.localPort)},
            TopologyNode{QStringLiteral("shippingbox.fill"), web ? web->clusterName : QStringLiteral("Cluster"),
                         web ? web->namespaceName : QString()},
            TopologyNode{QStringLiteral("globe"),
                         (web ? web->resourceKind.toLower() : QStringLiteral("ingress")) + QLatin1Char('/')
                             + (web ? web->resourceName : unified.label),
                         QStringLiteral("Web UI")}};
}

} // namespace

bool KubernetesWebUITopologyRow::isStopped(const UnifiedTunnel &unified)
{
    return unified.state.state == TunnelLifecycleState::Case::stopped;
}

// Not the opposite of isStopped: a starting forward is neither. follow uses both, so such a row
// has a grey "Stopped" chip and no Stop button, while its strip stays undimmed and shows the port.
bool KubernetesWebUITopologyRow::isRunning(const UnifiedTunnel &unified)
{
    return unified.state.state == TunnelLifecycleState::Case::active
        || unified.state.state == TunnelLifecycleState::Case::reconnecting;
}

KubernetesWebUITopologyRow::KubernetesWebUITopologyRow(const UnifiedTunnel &unified, WindowModel *appState,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_unified(unified)
    , m_appState(appState)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    auto *status = new WebUIDot(8, webUIGreen, this);
    auto *glow = new QGraphicsDropShadowEffect(status);
    glow->setColor(webUIGreen);
    glow->setBlurRadius(8);
    glow->setOffset(0, 0);
    // The status dot takes ownership of the effect. With no offset, the shadow spreads evenly and
    // looks like a glow.
    status->setGraphicsEffect(glow);
    header->addWidget(status, 0, Qt::AlignVCenter);
    m_title = new QLabel(this);
    // Names come from the session's data, so they are shown as plain text. Left to detect the
    // format itself, a label would render a name such as "<b>x</b>" as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(pixelFont(15, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    auto *badge = new QLabel(QStringLiteral("WEB UI"), this);
    badge->setFont(pixelFont(10, QFont::Bold));
    badge->setStyleSheet(
        QStringLiteral("color: black; background: %1; border-radius: 4px; padding: 2px 6px;").arg(webUIGreen.name()));
    header->addWidget(badge, 0, Qt::AlignVCenter);
    m_via = new QLabel(this);
    m_via->setTextFormat(Qt::PlainText);
    m_via->setFont(pixelFont(10));
    m_via->setStyleSheet(QStringLiteral("color: %1;").arg(systemGrey.name()));
    header->addWidget(m_via, 0, Qt::AlignVCenter);
    header->addStretch(1);

    auto *chip = new QWidget(this);
    // The name ties the style below to this widget; a rule without a selector would also reach the
    // dot and the text inside.
    chip->setObjectName(QStringLiteral("WebUIStateChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    // The height is twice the 11-pixel corner radius, which makes the ends half circles. The Stop
    // button uses the same pair of numbers, so change them together.
    chip->setFixedHeight(22);
    chip->setStyleSheet(QStringLiteral("#WebUIStateChip { background: rgba(0,0,0,0.25); border-radius: 11px; }"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(8, 4, 8, 4);
    chipRow->setSpacing(5);
    m_chipDot = new WebUIDot(7, runningGreen, chip);
    chipRow->addWidget(m_chipDot, 0, Qt::AlignVCenter);
    m_chipText = new QLabel(chip);
    m_chipText->setFont(pixelFont(11, QFont::Medium));
    m_chipText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(systemGrey.name()));
    chipRow->addWidget(m_chipText, 0, Qt::AlignVCenter);
    header->addWidget(chip, 0, Qt::AlignVCenter);

    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setFlat(true);
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setFont(pixelFont(11, QFont::DemiBold));
    m_stop->setFixedHeight(22);
    m_stop->setToolTip(QStringLiteral("Stop this Web UI port-forward (keeps the tab open)"));
    m_stop->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 11px;"
                                         " padding: 4px 10px; }")
                              .arg(webUIStopRed.name(), cssRgba(withAlpha(webUIStopRed, 0.18))));
    // After the click has returned: the stop may change the list this row belongs to.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // With this row as the receiver, the queued call is dropped if the row is destroyed before
        // it runs.
        QMetaObject::invokeMethod(this, &KubernetesWebUITopologyRow::stopForward, Qt::QueuedConnection);
    });
    header->addWidget(m_stop, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_frame = new WebUIStripFrame(this);
    auto *inside = new QVBoxLayout(m_frame);
    inside->setContentsMargins(30, 30, 30, 30);
    m_topology = new TunnelTopologyRow(webUINodes(unified), TopologyHealth::unverified, webUIGreen, true, m_frame);
    m_topology->setStatusDotShown(false);
    m_topology->setHighlighted(QStringLiteral("terminal"));
    inside->addWidget(m_topology);
    // Created once and left disabled; the frame owns it from here on. follow and stripOpacity
    // fetch it through graphicsEffect() without a null test, so the frame must keep this effect.
    auto *dim = new QGraphicsOpacityEffect(m_frame);
    dim->setEnabled(false);
    m_frame->setGraphicsEffect(dim);
    column->addWidget(m_frame);

    if (appState) {
        WindowModelPointer model = appState;
        // Makes a click handler that holds its own copies of the model pointer and the
        // destination. The pointer is tested at the time of the click, not when the handler is
        // made.
        const auto go = [model](TopologyNodeDestination destination) {
            return [model, destination] {
                if (model)
                    model->navigate(destination);
            };
        };
        m_topology->setNodeAction(0, go(TopologyNodeDestination::localMachine()));
        // Without the forward's cluster the node is still a button; it leads nowhere.
        const KubernetesWebUIMetadata *web = webUIDetails(unified);
        m_topology->setNodeAction(1, web ? go(TopologyNodeDestination::kubernetesCluster(web->clusterId))
                                         : std::function<void()>([] {}));
        m_topology->setTargetActions(go(TopologyNodeDestination::kubernetesWebUISession(unified.id)), {});
        m_topology->setNodesGrowOnHover(true);
    }
    // Comes last, as it writes to the labels, the topology, the frame and the frame's effect.
    follow();
}

void KubernetesWebUITopologyRow::setUnified(const UnifiedTunnel &unified)
{
    // An equal entry returns early, so presenting the same session again touches no widget.
    if (unified == m_unified)
        return;
    m_unified = unified;
    follow();
}

void KubernetesWebUITopologyRow::follow()
{
    const KubernetesWebUIMetadata *web = webUIDetails(m_unified);
    const bool stopped = isStopped(m_unified);
    const bool running = isRunning(m_unified);
    m_title->setText(web ? web->displayName : m_unified.label);
    m_via->setText(web ? QStringLiteral("via ") + web->strategyLabel : QString());
    m_via->setVisible(web != nullptr);
    m_chipColour = running ? runningGreen : withAlpha(mutedGrey, 0.7);
    // The chip's dot is created as a WebUIDot in the constructor, which is what makes this
    // unchecked cast valid. The frame's cast below relies on the same agreement.
    static_cast<WebUIDot *>(m_chipDot)->setColour(m_chipColour);
    m_chipText->setText(running ? QStringLiteral("Active") : QStringLiteral("Stopped"));
    m_stop->setVisible(running);

    m_topology->setNodes(webUINodes(m_unified));
    // The dashes always move: toward the web interface while it runs, dimmed toward this
    // computer once stopped.
    m_topology->setAlwaysFlowing(!stopped, withAlpha(webUIGreen, stopped ? 0.25 : 1.0));
    // The border's alpha and the strip's opacity multiply: once stopped, 0.1 under an opacity of
    // 0.55 leaves about 0.055 on screen.
    static_cast<WebUIStripFrame *>(m_frame)->setBorderOpacity(stopped ? 0.1 : 0.25);
    auto *dim = static_cast<QGraphicsOpacityEffect *>(m_frame->graphicsEffect());
    // Off while opaque, so the strip is not painted through a picture for nothing.
    dim->setOpacity(stopped ? 0.55 : 1.0);
    dim->setEnabled(stopped);
}

void KubernetesWebUITopologyRow::stopForward()
{
    // Tested again because the call was queued: the session may have stopped between the click and
    // this moment.
    if (!isRunning(m_unified) || !m_appState)
        return;
    if (KubernetesWebUIService *service = m_appState->services().webUIService)
        service->stop(m_unified.id, QStringLiteral("user stopped"));
}

QString KubernetesWebUITopologyRow::titleText() const
{
    return m_title->text();
}

QString KubernetesWebUITopologyRow::viaText() const
{
    // Tests the label's own hidden flag, so the text is reported even while the window is not
    // shown. Empty means the entry has no web-UI metadata.
    return m_via->isHidden() ? QString() : m_via->text();
}

QString KubernetesWebUITopologyRow::chipText() const
{
    return m_chipText->text();
}

qreal KubernetesWebUITopologyRow::stripOpacity() const
{
    const auto *dim = static_cast<const QGraphicsOpacityEffect *>(m_frame->graphicsEffect());
    // A disabled effect leaves the frame fully opaque whatever value it holds, so its opacity
    // counts only while enabled: 0.55 when stopped, otherwise 1.0.
    return dim->isEnabled() ? dim->opacity() : 1.0;
}

qreal KubernetesWebUITopologyRow::frameOpacity() const
{
    // The border's own alpha, without the strip's dimming: 0.1 when stopped, otherwise 0.25.
    return static_cast<const WebUIStripFrame *>(m_frame)->borderOpacity();
}

} // namespace obre

#include "moc_KubernetesWebUITopologyRow.cpp"
