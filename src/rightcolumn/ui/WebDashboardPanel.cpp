/*
 * Draws the column for one web tab by rebuilding it whole: a change of the tabs, sessions, web
 * address, tunnels or tunnel states calls render(), which replaces m_body and fills it from a
 * fresh inputs() snapshot. The block methods append to the scroll column in the order render()
 * calls them, while the rule functions turn the snapshot into texts and linked objects. What must
 * outlive a redraw is held by the panel itself: the chosen view, the collapsed row ids, the copied
 * flag and the progress of the fade.
 */
#include "rightcolumn/ui/WebDashboardPanel.h"

#include "appstate/AppState.h"
#include "model/EnvironmentID.h"
#include "model/TunnelsStore.h"
#include "platform/ui/FittedLabel.h"
#include "platform/ui/Symbols.h"
#include "rightcolumn/ui/LinkedResourcesView.h"
#include "tunnels/TunnelManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The accent colour of the column; the fainter shades of it below are made by passing an opacity
// to dashColor() or dashRgba().
const QString tint = u"#4ECDC4"_s;

// A section's title inset 12 pt, 10 pt from the top.
QWidget *sectionTitle(const QString &title, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 10, 12, 0);
    layout->addWidget(dashSectionLabel(title, holder));
    return holder;
}

// Wraps the content in a holder with 12 px at the sides and the given space above and below. The
// holder takes over the content's present parent before the content moves into it, so the content
// must have been created under the right parent.
QWidget *inset(QWidget *content, int top, int bottom)
{
    auto *holder = new QWidget(content->parentWidget());
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, top, 12, bottom);
    content->setParent(holder);
    layout->addWidget(content);
    return holder;
}

} // namespace

WebDashboardPanel::WebDashboardPanel(const QUuid &tabId, Services services, QWidget *parent)
    : QWidget(parent)
    , m_tabId(tabId)
    , m_services(std::move(services))
    , m_copyFade(new QVariantAnimation(this))
    , m_root(new QVBoxLayout(this))
{
    setObjectName(u"WebDashboardPanel"_s);
    m_copyFade->setDuration(100);
    m_copyFade->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step of the fade recolours just the mark and the title, so the animation runs without
    // rebuilding the column.
    connect(m_copyFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_copyHighlight = value.toDouble();
        paintCopyHighlight();
    });
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#WebDashboardPanel { background: #191A1B; }"_s);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // appState has to be set, as it is dereferenced here and in each inputs() call. The two tunnel
    // services may be null, in which case their signals stay unconnected.
    AppState &state = *m_services.appState;
    const auto redraw = [this] { render(); };
    connect(&state.tabs(), &WorkspaceTabs::activeTabsChanged, this, redraw);
    connect(&state.inventory(), &Inventory::sessionsChanged, this, redraw);
    connect(&state.webMirror(), &ActiveWebMirror::activeWebURLChanged, this, redraw);
    if (m_services.tunnels)
        connect(m_services.tunnels, &TunnelsStore::tunnelsChanged, this, redraw);
    if (m_services.tunnelManager)
        connect(m_services.tunnelManager, &TunnelManager::lifecycleStatesChanged, this, redraw);
    render();
}

// Reads the stores anew on each call. If the tab is gone or isn't a web tab, in.web keeps its
// default value, and without a tunnels store so does in.tunnels, so the rule functions get a
// complete object either way.
WebColumnInputs WebDashboardPanel::inputs() const
{
    const AppState &state = *m_services.appState;
    WebColumnInputs in;
    if (const WorkspaceTab *tab = state.tabs().tab(m_tabId); tab && tab->web())
        in.web = *tab->web();
    // The address the page shows now counts only while this tab's page is the active one.
    const ActiveWebMirror &mirror = state.webMirror();
    // A tab without an entry gives an empty own. Testing that first keeps it from matching an
    // activeWebState() that is empty as well.
    const auto own = mirror.webStatesByTabId().value(m_tabId);
    if (own && own == mirror.activeWebState())
        in.currentURL = mirror.activeWebURL();
    if (m_services.tunnels)
        in.tunnels = m_services.tunnels->tunnels();
    in.sessions = state.inventory().sessions();
    return in;
}

// An empty result means that no state is known, because there is no manager or it has no entry for
// the id. contains() is asked first, since value() alone would return a default state that can't
// be told from a recorded one.
std::optional<TunnelLifecycleState> WebDashboardPanel::tunnelState(const QUuid &id) const
{
    if (!m_services.tunnelManager || !m_services.tunnelManager->lifecycleStates.contains(id))
        return std::nullopt;
    return m_services.tunnelManager->lifecycleStates.value(id);
}

void WebDashboardPanel::copyURL()
{
    // The address is read at the moment of copying, not taken from the last drawing. An empty one
    // leaves the clipboard and the highlight as they were.
    const QString url = webURLText(inputs());
    if (url.isEmpty())
        return;
    if (m_services.copyText)
        m_services.copyText(url);
    else
        QGuiApplication::clipboard()->setText(url);
    setCopied(true);
    // The panel is the timer's context, so the callback is dropped if the panel is destroyed
    // within the 1.5 seconds.
    QTimer::singleShot(1500, this, [this] { setCopied(false); });
}

void WebDashboardPanel::setCopied(bool copied)
{
    // The change is worked out before m_isCopied is overwritten, and the flag is set before
    // render() because addActions() picks the symbol and title from it. Copying again while the
    // flag is set redraws the row but doesn't restart the fade.
    const bool changed = copied != m_isCopied;
    m_isCopied = copied;
    render();
    if (!changed)
        return;
    // The fade starts from wherever the highlight stands. If a new copy comes while it is fading
    // out at 0.4, it climbs from 0.4 to 1.0 instead of dropping to 0 first.
    m_copyFade->stop();
    m_copyFade->setStartValue(m_copyHighlight);
    m_copyFade->setEndValue(copied ? 1.0 : 0.0);
    m_copyFade->start();
}

void WebDashboardPanel::paintCopyHighlight()
{
    const auto blend = [this](const QColor &plain) {
        const QColor lit(u"#34C759"_s);
        // Each channel, alpha included, is mixed linearly: 0 gives the plain colour and 1 the
        // green. The title's grey has a red of 160 and the green a red of 52, so at 0.5 the red is
        // 106.
        const double t = m_copyHighlight;
        const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
        return QColor::fromRgbF(mix(plain.redF(), lit.redF()), mix(plain.greenF(), lit.greenF()),
                                mix(plain.blueF(), lit.blueF()), mix(plain.alphaF(), lit.alphaF()));
    };
    // The labels belong to a body that a redraw replaces, and the linked view has none, so a
    // running fade may find either pointer null. The plain colour, tint at 0.75, has to match the
    // one addActions() gives the mark, or the colour would jump when the fade starts.
    if (m_copyMark)
        m_copyMark->setPixmap(Symbols::icon(m_copyMark->property("symbol").toString(), blend(dashColor(tint, 0.75)))
                                  .pixmap(11, 11));
    if (m_copyTitle)
        m_copyTitle->setStyleSheet(u"color: "_s + blend(QColor(u"#A0A0A0"_s)).name(QColor::HexArgb) +
                                   u"; background: transparent;"_s);
}

void WebDashboardPanel::openInBrowser()
{
    if (const auto address = webBrowserAddress(inputs()))
        QDesktopServices::openUrl(*address);
}

void WebDashboardPanel::openTunnelSettings(const QUuid &tunnelId)
{
    m_services.appState->navigation().request(TunnelNavigation{tunnelId});
}

void WebDashboardPanel::selectTab(DashboardViewTab tab)
{
    // The tab on show chosen again keeps its content (and where it is scrolled to).
    if (tab == m_dashboardTab)
        return;
    m_dashboardTab = tab;
    render();
}

void WebDashboardPanel::render()
{
    // The old body goes in and its successor comes back. Everything created below has to descend
    // from the new m_body, so that it goes away with it at the next redraw.
    const DashPanelFrame made = dashNewBody(m_body, m_root, this);
    m_body = made.body;
    QVBoxLayout *frame = made.frame;
    // One snapshot serves the whole pass, so the header's pill and the blocks below agree on which
    // tunnel is linked.
    const WebColumnInputs in = inputs();
    const auto tunnel = webLinkedTunnel(in);

    // Header: globe, "WEB", the tunnel's state pill; a tinted strip on its top edge.
    auto *header = new DashStripHeader(dashColor(tint, 0.72), m_body);
    header->setObjectName(u"WebDashboardHeader"_s);
    header->setFixedHeight(36);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(dashSymbol(u"globe"_s, 10, tint, header));
    QLabel *title = dashText(u"WEB"_s, 10, u"#A0A0A0"_s, header, QFont::Bold);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(titleFont);
    row->addWidget(title);
    row->addStretch(1);
    if (tunnel) {
        // A linked tunnel without a known state still gets a pill: the empty optional is passed
        // on, and webTunnelLook() chooses the words and colour for it.
        const WebTunnelLook look = webTunnelLook(tunnelState(tunnel->id));
        auto *pill = new DashStatusPill(look.pillText, look.colorHex, header);
        pill->setObjectName(u"TunnelStatePill"_s);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    frame->addWidget(header);
    frame->addWidget(dashDivider(m_body));
    auto *bar = new DashboardTabBar(m_dashboardTab, m_body);
    // The switch waits for the next turn of the event loop, because selectTab() redraws and so
    // replaces the very bar that is still emitting this signal.
    connect(bar, &DashboardTabBar::selected, this, [this](DashboardViewTab tab) {
        QTimer::singleShot(0, this, [this, tab] { selectTab(tab); });
    });
    frame->addWidget(bar);

    // dashScrollColumn() hands back the inner layout through this pointer. The layout's parent
    // widget is the scrolled content, and the blocks take it as the parent of their widgets.
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = dashScrollColumn(m_body, false, &column);
    QWidget *content = column->parentWidget();
    // The web dashboard has no runbooks of its own: Runbooks shows the overview.
    if (m_dashboardTab == DashboardViewTab::linked) {
        // Once the tab is gone there is nothing to build a tree from, and the linked view stays
        // empty.
        if (const WorkspaceTab *tab = m_services.appState->tabs().tab(m_tabId)) {
            // The callback is stored in the view and may be called later, so it holds a guarded
            // pointer: after AppState is destroyed, an action does nothing.
            const QPointer<AppState> state(m_services.appState);
            column->addWidget(new LinkedResourcesView(
                linkedWebTabTree(*tab, linkedResourceSources(*state, m_services.tunnels, m_services.tunnelManager)),
                [state](const LinkedResourceAction &action) {
                    if (state)
                        performLinkedAction(*state, action);
                },
                m_linkedCollapsed, content));
        }
    } else {
        addEndpoint(column, in);
        column->addWidget(dashSeparator(content));
        // No separator stands between these two, since the second adds nothing when there is
        // neither a session nor a direct host. Each ends with its own 10 px of space.
        addTunnel(column, in);
        addForwardingHost(column, in);
        column->addWidget(dashSeparator(content));
        addActions(column, in);
    }
    // Room under the last block however short the column's content.
    column->addSpacing(16);
    // The stretch takes up spare height, so that a short column keeps its blocks at the top
    // instead of spreading them out.
    column->addStretch(1);
    frame->addWidget(scroll, 1);
}

void WebDashboardPanel::addEndpoint(QVBoxLayout *column, const WebColumnInputs &in)
{
    QWidget *parent = column->parentWidget();
    column->addWidget(sectionTitle(u"Web Endpoint"_s, parent));
    const auto addRow = [&](QWidget *row) { column->addWidget(inset(row, 3, 3)); };
    // The title and destination rows are left out when they have no text. The URL, scheme and
    // local rows are drawn in any case, the URL with a dash when it is empty.
    if (in.web.pageTitle && !in.web.pageTitle->isEmpty())
        addRow(dashInfoRow(u"Title"_s, *in.web.pageTitle, parent));
    if (const auto destination = webDestinationText(in))
        addRow(dashInfoRow(u"Destination"_s, *destination, parent));
    const QString url = webURLText(in);
    // The address takes up to two lines, broken anywhere when it has no word breaks, and ends
    // in "…" when it needs more.
    QWidget *urlRow = dashInfoRow(u"URL"_s, QString(), parent);
    // dashInfoRow() has to name its value label "value", because the result is dereferenced below.
    // The row is made with an empty text and that label serves as a pattern: its font and style go
    // to the two-line label that takes its place.
    auto *oneLine = urlRow->findChild<QLabel *>(u"value"_s);
    auto *value = new FittedLabel(url.isEmpty() ? u"\u2014"_s : url, 2, urlRow);
    value->setObjectName(u"value"_s);
    value->setFont(oneLine->font());
    value->setStyleSheet(oneLine->styleSheet());
    // An explicit small minimum lets the label shrink with the column; otherwise a long address
    // could hold the column wide.
    value->setMinimumWidth(10);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // replaceWidget() returns the old layout item, which now belongs to the caller, and leaves the
    // replaced label alive. Both are therefore deleted, one after the other.
    delete urlRow->layout()->replaceWidget(oneLine, value);
    delete oneLine;
    addRow(urlRow);
    addRow(dashInfoRow(u"Scheme"_s, webSchemeText(in), parent));
    addRow(dashInfoRow(u"Local"_s, webLocalAddressText(in), parent));
    column->addSpacing(10);
}

void WebDashboardPanel::addTunnel(QVBoxLayout *column, const WebColumnInputs &in)
{
    QWidget *parent = column->parentWidget();
    column->addWidget(sectionTitle(u"Tunnel"_s, parent));
    column->addSpacing(6);
    const auto tunnel = webLinkedTunnel(in);
    // With a linked tunnel the card is the whole block and the method returns early. The notice
    // further down covers the cases where none was found.
    if (tunnel) {
        const WebTunnelLook look = webTunnelLook(tunnelState(tunnel->id));
        auto *card = new DashClickable(parent);
        card->setObjectName(u"TunnelCard"_s);
        // Style sheets write a namespace's "::" as "--", so this selector matches
        // obre::DashClickable. The second rule applies while the card's "hovered" property is true
        // and raises the fill from 0.07 to 0.12 opacity.
        card->setStyleSheet(u"obre--DashClickable#TunnelCard { background: %1; border: 1px solid %2; border-radius: 6px; }"
                            " obre--DashClickable#TunnelCard[hovered=\"true\"] { background: %3; }"_s.arg(
                                dashRgba(tint, 0.07), dashRgba(tint, 0.25), dashRgba(tint, 0.12)));
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(8, 8, 8, 8);
        lines->setSpacing(3);
        auto *first = new QHBoxLayout;
        first->setSpacing(5);
        // The state's text needs a style string and its dot a QColor, so the half opacity of a
        // dimmed card is worked out twice. Both must follow dimmedCard, or text and dot would
        // differ.
        const QString cardColor = look.dimmedCard ? dashRgba(look.colorHex, 0.5) : look.colorHex;
        first->addWidget(new DashCircle(look.dimmedCard ? dashColor(look.colorHex, 0.5) : QColor(look.colorHex), 6, card));
        first->addWidget(dashShrinking(dashText(tunnel->label, 10, tint, card, QFont::DemiBold)), 1);
        QLabel *state = dashText(look.cardText, 9, cardColor, card);
        state->setObjectName(u"TunnelCardState"_s);
        first->addWidget(state);
        first->addWidget(dashHoverChevron(card, 8, dashColor(tint, 0.7)));
        lines->addLayout(first);
        auto *second = new QHBoxLayout;
        second->setSpacing(4);
        const QString bind = tunnel->bindAddress.isEmpty() ? u"127.0.0.1"_s : tunnel->bindAddress;
        second->addWidget(dashText(bind + u':' + tunnel->localPort, 10, dashRgba(tint, 0.85), card));
        second->addWidget(dashSymbol(u"arrow.right"_s, 8, u"#6E6E6E"_s, card));
        second->addWidget(
            dashShrinking(dashText(tunnel->destinationAddress + u':' + tunnel->destinationPort, 10, u"#A0A0A0"_s, card)), 1);
        second->addStretch(1);
        lines->addLayout(second);
        // The id is captured by value because the local tunnel no longer exists when the click
        // comes.
        connect(card, &DashClickable::clicked, this, [this, id = tunnel->id] { openTunnelSettings(id); });
        column->addWidget(inset(card, 0, 10));
        return;
    }
    QString name = u"minus.circle"_s, words = u"No linked tunnel"_s, color = u"#6E6E6E"_s;
    // The order matters: a tab that is marked as deleted and still carries an id reads "Tunnel
    // deleted". An id alone, for which no tunnel was found above, reads "Tunnel entity missing".
    if (in.web.tunnelWasDeleted) {
        name = u"exclamationmark.triangle"_s;
        words = u"Tunnel deleted"_s;
        color = u"#F59E0B"_s;
    } else if (in.web.linkedTunnelId) {
        name = u"exclamationmark.triangle"_s;
        words = u"Tunnel entity missing"_s;
        color = u"#F59E0B"_s;
    }
    auto *notice = new QWidget(parent);
    notice->setObjectName(u"TunnelNotice"_s);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(dashSymbol(name, 10, color, notice));
    row->addWidget(dashText(words, 11, color, notice));
    row->addStretch(1);
    column->addWidget(inset(notice, 0, 10));
}

void WebDashboardPanel::addForwardingHost(QVBoxLayout *column, const WebColumnInputs &in)
{
    QWidget *parent = column->parentWidget();
    const auto tunnel = webLinkedTunnel(in);
    const auto session = webLinkedSession(in);
    // Past this line, a missing session implies a tunnel with a direct host. The else branch below
    // relies on that when it dereferences tunnel without a check.
    if (!session && !(tunnel && tunnel->useDirectHost))
        return;
    column->addWidget(sectionTitle(u"Forwarding Host"_s, parent));
    if (session) {
        auto *hostRow = new DashClickable(parent);
        hostRow->setObjectName(u"ForwardingHostRow"_s);
        hostRow->setStyleSheet(u"obre--DashClickable#ForwardingHostRow { background: transparent; }"
                               " obre--DashClickable#ForwardingHostRow[hovered=\"true\"] { background: %1; }"_s.arg(
                                   dashRgba(tint, 0.08)));
        auto *row = new QHBoxLayout(hostRow);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        row->addWidget(dashSymbol(u"terminal.fill"_s, 10, dashRgba(u"#34C759"_s, 0.8), hostRow));
        QLabel *name = dashText(session->name, 12, u"#E8E8E8"_s, hostRow, QFont::DemiBold);
        name->setObjectName(u"ForwardingHostName"_s);
        dashHoverColor(hostRow, name, u"#E8E8E8"_s, tint);
        row->addWidget(dashShrinking(name), 1);
        row->addSpacing(4);
        row->addWidget(dashboardEnvPill(displayName(session->environment), environmentColorHex(session->environment),
                                        hostRow));
        row->addWidget(dashHoverChevron(hostRow, 8, dashColor(tint, 0.7)));
        AppState *state = m_services.appState;
        // With a tunnel the click is resolved from the tunnel's id. Without one it opens the tab's
        // own target session, and a null id is passed if the tab names none.
        if (tunnel)
            connect(hostRow, &DashClickable::clicked, this, [state, id = tunnel->id] { state->navigateToTunnelHost(id); });
        else
            connect(hostRow, &DashClickable::clicked, this,
                    [state, id = in.web.targetSessionId.value_or(QUuid())] { state->openSession(id); });
        column->addSpacing(2);
        // Added without inset(), so the hover background reaches both edges of the column. The
        // row's own 12 px margins keep its text in line with the inset rows.
        column->addWidget(hostRow);
        column->addWidget(inset(dashInfoRow(u"SSH"_s, session->username + u'@' + session->host, parent), 3, 3));
        // 22 is the standard SSH port, so the row appears just for a different one, such as 2222.
        if (session->port != 22)
            column->addWidget(inset(dashInfoRow(u"Port"_s, QString::number(session->port), parent), 3, 3));
    } else {
        auto *direct = new QWidget(parent);
        auto *row = new QHBoxLayout(direct);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(dashSymbol(u"terminal.fill"_s, 9, dashRgba(u"#34C759"_s, 0.8), direct));
        row->addWidget(dashText(u"Direct host"_s, 11, u"#A0A0A0"_s, direct));
        row->addStretch(1);
        column->addWidget(inset(direct, 2, 0));
        // Without a host name the block stops at "Direct host", which avoids a row with nothing
        // after the "@".
        if (!tunnel->directHost.isEmpty())
            column->addWidget(inset(
                dashInfoRow(u"Host"_s, tunnel->directUsername + u'@' + tunnel->directHost, parent), 3, 3));
    }
    column->addSpacing(10);
}

void WebDashboardPanel::addActions(QVBoxLayout *column, const WebColumnInputs &in)
{
    QWidget *parent = column->parentWidget();
    column->addWidget(sectionTitle(u"Actions"_s, parent));
    column->addSpacing(6);
    // Builds one button, adds it to the column and returns it for the caller to connect. The
    // references it captures are valid because it is called within this method alone.
    const auto action = [&](const QString &name, const QString &icon, const QString &title, bool highlighted) {
        auto *button = new DashClickable(parent);
        button->setObjectName(name);
        const QString color = highlighted ? u"#34C759"_s : u"#A0A0A0"_s;
        // The object name is also put into the selector, so it has to be a plain identifier such
        // as CopyURL, or the style would not apply.
        button->setStyleSheet(u"obre--DashClickable#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }"_s.arg(
            name, dashRgba(u"#191A1B"_s, 0.5), dashRgba(u"#34373F"_s, 0.35)));
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(6);
        QLabel *mark = dashSymbol(icon, 11, highlighted ? u"#34C759"_s : dashRgba(tint, 0.75), button);
        // The fixed width below makes the titles of all the buttons start at the same place,
        // however wide their symbols are.
        mark->setFixedWidth(16);
        mark->setAlignment(Qt::AlignCenter);
        // Kept for paintCopyHighlight(), which draws the same symbol again in a new colour at each
        // step of the fade.
        mark->setProperty("symbol", icon);
        row->addWidget(mark);
        QLabel *text = dashText(title, 11, color, button);
        row->addWidget(text);
        row->addStretch(1);
        auto *holder = inset(button, 2, 2);
        column->addWidget(holder);
        // Just this button takes part in the fade. Its labels are stored anew at each redraw,
        // since the earlier ones belong to the replaced body.
        if (name == u"CopyURL"_s) {
            m_copyMark = mark;
            m_copyTitle = text;
        }
        return button;
    };
    // The look comes from m_isCopied, so a redraw caused by another signal keeps the check mark
    // until the flag is cleared.
    DashClickable *copy = m_isCopied ? action(u"CopyURL"_s, u"checkmark"_s, u"Copied"_s, true)
                                   : action(u"CopyURL"_s, u"doc.on.doc"_s, u"Copy URL"_s, false);
    // The highlight eases in and out rather than snapping with the symbol and title.
    paintCopyHighlight();
    // Deferred like the tab switch: copyURL() redraws through setCopied(), which would replace
    // this button while it is still handling its click.
    connect(copy, &DashClickable::clicked, this, [this] { QTimer::singleShot(0, this, [this] { copyURL(); }); });
    DashClickable *open = action(u"OpenInBrowser"_s, u"arrow.up.right.square"_s, u"Open in Browser"_s, false);
    connect(open, &DashClickable::clicked, this, &WebDashboardPanel::openInBrowser);
    // The same test as for the card, so the card and this button appear together and lead to the
    // same tunnel.
    if (const auto tunnel = webLinkedTunnel(in)) {
        DashClickable *settings =
            action(u"OpenTunnelSettings"_s, u"arrow.right.circle"_s, u"Open Tunnel Settings"_s, false);
        connect(settings, &DashClickable::clicked, this, [this, id = tunnel->id] { openTunnelSettings(id); });
    }
    column->addSpacing(16);
}

} // namespace obre
#include "moc_WebDashboardPanel.cpp"
