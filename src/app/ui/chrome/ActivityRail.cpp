/*
 * Draws the narrow column of section buttons and turns clicks on them into navigation changes. The
 * rail's constructor makes one button per item that railItems() gives for empty inputs, and
 * refresh() later hands the items for the current state to those same buttons by position. A click
 * changes the navigation or runs the search callback; it does not touch the look, which follows
 * when refresh() runs again. Each button keeps its last item and its hover flag, and works its
 * three moving colours out from them.
 */
#include "app/ui/chrome/ActivityRail.h"

#include "app/ui/AppPalette.h"
#include "appstate/AppState.h"
#include "core/SidebarPerfTrace.h"
#include "monitoring/IssuesStore.h"
#include "platform/ui/Symbols.h"
#include "model/ConnectivityRegistry.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Shared by the rail and both kinds of button, so a button's hover fill spans the whole column.
// RailItemButton::sizeHint() in the header gives the same 56 as a literal, so the two have to
// change together.
constexpr int railWidth = 56;

// The sidebar toggle at the rail's top.
class SidebarToggleButton : public QAbstractButton {
public:
    explicit SidebarToggleButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("SidebarToggleButton"));
        setFixedSize(railWidth, 36);
        setCursor(Qt::PointingHandCursor);
        connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
        // The first target a MotionValue gets is taken at once, as moveLook() relies on. Starting
        // from 0 here makes the first hover fade in like the later ones.
        m_hover.jumpTo(0.0);
    }
    void setSidebarVisible(bool visible)
    {
        m_visible = visible;
        // The tooltip names what a click will do, so it is the opposite of the state passed in.
        setToolTip(visible ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
        update();
    }

protected:
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double hover = m_hover.number();
        if (hover > 0) {
            QColor fill = AppPalette::hover;
            // The fill's own alpha is scaled by the hover progress: halfway through the fade it
            // has half its strength.
            fill.setAlphaF(fill.alphaF() * hover);
            painter.fillRect(rect(), fill);
        }
        // A visible sidebar keeps the accent tint whatever the pointer does; hover blends the tint
        // only while the sidebar is hidden.
        const QColor tint = m_visible ? AppPalette::accent
                                      : mixColors(AppPalette::secondaryText, AppPalette::primaryText, hover);
        // Centred: in the 56 by 36 button the 16 point icon starts at x 20, y 10.
        const QRect icon(width() / 2 - 8, height() / 2 - 8, 16, 16);
        Symbols::icon(QStringLiteral("sidebar.left"), tint).paint(&painter, icon);
    }

private:
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        m_hover.setTarget(hovered ? 1.0 : 0.0);
    }

    bool m_visible = true;
    bool m_hovered = false;
    MotionValue m_hover{Motion::easeInOut(0.1)};
};

// An empty name is the clear `fallback`, so that a fill fades in its own colour.
QColor lookColor(const QString &name, const QString &fallback, double opacity = 1)
{
    // With an empty name and the fallback #F59E0B the result is that colour at alpha 0, and
    // `opacity` is ignored.
    QColor color(name.isEmpty() ? fallback : name);
    color.setAlphaF(name.isEmpty() ? 0 : opacity);
    return color;
}

} // namespace

RailItemButton::RailItemButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(railWidth, 46);
    setCursor(Qt::PointingHandCursor);
    for (MotionValue *value : {&m_background, &m_bar, &m_symbol})
        connect(value, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

// Reads m_item and m_hovered, so a caller has to update those first.
void RailItemButton::moveLook(const Motion &motion)
{
    const RailButtonColors colors = railButtonColors(m_item.isActive, m_item.isRunning, m_hovered);
    // A background that goes away fades towards the bar's colour when there is a bar, else towards
    // #33373E, both at alpha 0.
    const std::pair<MotionValue *, QColor> looks[] = {
        {&m_background, lookColor(colors.background, colors.bar.isEmpty() ? u"#33373E"_s : colors.bar,
                                  colors.backgroundOpacity)},
        {&m_bar, lookColor(colors.bar, u"#F59E0B"_s)},
        {&m_symbol, lookColor(colors.symbol, {})},
    };
    for (const auto &[value, color] : looks) {
        value->setMotion(motion);
        value->setTarget(color); // the first look is taken at once
    }
}

void RailItemButton::setItem(const RailItem &item)
{
    // refresh() hands over an item for each button every time; an equal one stops here and leaves
    // a running fade alone.
    if (m_item == item)
        return;
    // A symbol colour that is not valid yet marks a button without a look, so its first item
    // counts as an active change and sets the colours. Both flags compare with the old item and
    // have to be worked out before it is replaced.
    const bool activeChanged = !m_symbol.value().isValid() || m_item.isActive != item.isActive;
    const bool runningChanged = m_item.isRunning != item.isRunning;
    m_item = item;
    setToolTip(item.tooltip);
    setAccessibleName(item.tooltip);
    // Only a change of the active state moves; a tunnel going live or down turns the look at once.
    if (activeChanged)
        moveLook(Motion::easeInOut(0.1));
    else if (runningChanged)
        moveLook(Motion{});
    // A new icon or badge count may move no colour, and then nothing else asks for a repaint.
    update();
}

void RailItemButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    moveLook(Motion::easeInOut(0.08));
    QAbstractButton::enterEvent(event);
}

void RailItemButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    moveLook(Motion::easeInOut(0.08));
    QAbstractButton::leaveEvent(event);
}

void RailItemButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const QColor fill = m_background.color(); fill.alpha() > 0)
        painter.fillRect(rect(), fill);
    if (const QColor bar = m_bar.color(); bar.alpha() > 0)
        painter.fillRect(QRect(0, 0, 3, height()), bar);
    const QRect icon(width() / 2 - 10, height() / 2 - 10, 20, 20);
    Symbols::icon(m_item.icon, m_symbol.color()).paint(&painter, icon);
    // A missing count and a count of 0 both draw no badge.
    if (m_item.badgeCount && *m_item.badgeCount >= 1) {
        QFont font = painter.font();
        font.setPixelSize(8);
        font.setBold(true);
        painter.setFont(font);
        const QString text = railBadgeText(*m_item.badgeCount);
        const QFontMetrics metrics(font);
        // Padded 4 left and right, 1 above and below; 4 in from the top-trailing corner.
        const int textWidth = metrics.horizontalAdvance(text);
        // With text 10 wide the capsule is 18 wide and starts at 56 - 4 - 18 = 34, so it ends at
        // 52. Longer text grows to the left.
        const QRectF badge(width() - 4 - (textWidth + 8), 4, textWidth + 8, metrics.height() + 2);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.fillPath(capsule, QColor(m_item.badgeColor));
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

ActivityRail::ActivityRail(AppState &state, std::function<void()> onSearch, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_onSearch(std::move(onSearch))
{
    setObjectName(QStringLiteral("ActivityRail"));
    setFixedWidth(railWidth);
    auto *layout = new QVBoxLayout(this);
    // The 1 at the top leaves the hairline that paintEvent() draws there uncovered.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    auto *toggle = new SidebarToggleButton(this);
    m_toggle = toggle;
    connect(toggle, &QAbstractButton::clicked, this, &ActivityRail::toggleSidebar);
    layout->addWidget(toggle);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setStyleSheet(QStringLiteral("background: rgba(160, 160, 160, 64);"));
    layout->addWidget(divider);
    for (const RailItem &item : railItems({})) {
        auto *button = new RailItemButton(this);
        button->setObjectName(QStringLiteral("RailItemButton-") + item.tooltip.section(u' ', 0, 0));
        button->setItem(item);
        // Captures the button, not the item, so a click acts on the item refresh() gave it last.
        connect(button, &QAbstractButton::clicked, this, [this, button] { select(button->item()); });
        m_buttons.append(button);
        layout->addWidget(button);
    }
    layout->addStretch();
    // Every engine's forwards count: a Kubernetes port forward keeps the tunnels button live too.
    if (ConnectivityRegistry *registry = m_state.services().connectivity)
        connect(registry, &ConnectivityRegistry::unifiedChanged, this, &ActivityRail::refresh);
    if (IssuesStore *issues = m_state.services().issues)
        connect(issues, &IssuesStore::issuesChanged, this, &ActivityRail::refresh);
    refresh();
}

void ActivityRail::refresh()
{
    RailInputs in;
    in.section = m_state.navigation().sidebarSection();
    if (const ConnectivityRegistry *registry = m_state.services().connectivity)
        for (const UnifiedTunnel &tunnel : registry->unified())
            in.tunnelStates.append(tunnel.state);
    if (const IssuesStore *issues = m_state.services().issues) {
        in.criticalIssues = issues->criticalCount();
        in.warningIssues = issues->warningCount();
    }
    const QList<RailItem> items = railItems(in);
    // Matched by position, so railItems() has to keep its order whatever the inputs. Items beyond
    // the buttons made in the constructor are not shown.
    for (qsizetype i = 0; i < items.size() && i < m_buttons.size(); ++i)
        m_buttons[i]->setItem(items[i]);
    // The header knows the toggle only as a QAbstractButton, since its class is local to this
    // file; the constructor puts nothing else in m_toggle.
    static_cast<SidebarToggleButton *>(m_toggle)->setSidebarVisible(m_state.navigation().isSidebarVisible());
}

void ActivityRail::select(const RailItem &item)
{
    // Search opens no section, so the current one stays selected; without a callback the click
    // does nothing.
    if (item.action == RailItem::Action::search) {
        if (m_onSearch)
            m_onSearch();
        return;
    }
    // Sessions also takes the window back from a file browser to its session's terminal.
    if (item.section == SidebarSection::sessions)
        m_state.selectSessionsSection();
    else
        m_state.navigation().setSidebarSection(item.section);
}

void ActivityRail::toggleSidebar()
{
    // Read once, so the trace's label and the new value agree: true gives "hide" and then false.
    // The trace begins before the change, so the work the change sets off comes after its start.
    const bool visible = m_state.navigation().isSidebarVisible();
    m_state.services().perfTrace->sidebarPerfBegin(QStringLiteral("ActivityRail toggle → ")
                                     + (visible ? QStringLiteral("hide") : QStringLiteral("show")));
    m_state.navigation().setSidebarVisible(!visible);
}

void ActivityRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::window);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), AppPalette::hairline);
    painter.fillRect(QRect(0, 0, width(), 1), AppPalette::hairline);
}

} // namespace obre

#include "moc_ActivityRail.cpp"
