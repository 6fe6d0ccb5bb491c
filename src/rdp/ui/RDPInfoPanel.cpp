/*
 * Builds a fixed-width column once and afterwards only rewrites its texts, colours and visibility.
 * The constructor makes the detail rows through one local helper and files their value labels in a
 * map keyed by row title; refresh() looks up the same keys, so both places must agree. refresh()
 * runs at the end of construction, on the engine's changed signal and once a second, so the
 * connected time advances without engine events. The public getters read the labels back and
 * therefore report what was last written, not the engine's state at the moment of the call.
 */
#include "rdp/ui/RDPInfoPanel.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPCardParts.h"
#include "rdp/ui/RDPGlyphs.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
using Case = RDPConnectionState::Case;

namespace {

// Created without a parent; the layout it is added to hands it to the widget that layout manages.
QFrame *rule()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: #34373F; border: none;"_s);
    return line;
}

QLabel *sectionHeader(const QString &title)
{
    QLabel *label = sheetParts::text(title.toUpper(), 10, u"#6E6E6E"_s, QFont::Bold);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    return label;
}

QLabel *dot(int size)
{
    auto *label = new QLabel;
    label->setFixedSize(size, size);
    return label;
}

// The radius is half the label's width, 4 for the 8 px status dot and 3 for the 6 px grade dot,
// which makes both round. The size must be fixed beforehand, as dot() does.
void paintDot(QLabel *label, const QString &colour)
{
    const int radius = label->width() / 2;
    label->setStyleSheet(u"background: %1; border-radius: %2px;"_s.arg(colour).arg(radius));
}

// A full-width plate with the symbol and the title of a remote action; it keeps its look under
// the pointer and when pressed.
QPushButton *actionButton(QAction *action)
{
    // The look comes from dynamic properties on the action; a missing "destructive" property reads
    // as false and gives the plain colour.
    const bool destructive = action->property("destructive").toBool();
    const QString colour = destructive ? u"#F87171"_s : u"#E8E8E8"_s;
    auto *button = new QPushButton(action->text());
    button->setObjectName(u"RDPInfoAction:"_s + action->text());
    // The action's own icon only decides whether the button has one. The picture is made anew from
    // the symbol name so that it takes the colour of the button's text.
    button->setIcon(action->icon().isNull() ? QIcon() : Symbols::icon(action->property("symbol").toString(), QColor(colour)));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { text-align: left; color: %1; background: #191A1B; border: 1px solid #34373F;"
                          " border-radius: 6px; padding: 6px 10px; font-size: 12px; }"_s.arg(colour));
    // Clicks go through the action, so whatever is connected to it runs just as from the toolbar.
    // The connection goes away with the action, and a button that outlives it then does nothing.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

// Idle and disconnected share the neutral grey after the switch. Leaving out a default label lets
// the compiler point out a state added later without a colour.
QString statusColour(Case state)
{
    switch (state) {
    case Case::connecting:
    case Case::reconnecting:
        return u"#F59E0B"_s;
    case Case::connected:
        return u"#34C759"_s;
    case Case::failed:
        return u"#F87171"_s;
    case Case::idle:
    case Case::disconnected:
        break;
    }
    return u"#6E6E6E"_s;
}

} // namespace

RDPInfoPanel::RDPInfoPanel(const Session &session, RDPSession &engine, const QList<QAction *> &remoteActions,
                           QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_engine(&engine)
{
    setObjectName(u"RDPInfoPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#RDPInfoPanel { background: #191A1B; border-left: 1px solid #34373F; }"_s);
    setFixedWidth(280);
    auto *outer = new QVBoxLayout(this);
    // The left margin of 1 keeps the scroll area off the panel's own left border, which it would
    // otherwise paint over.
    outer->setContentsMargins(1, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The page follows the viewport's width. As the horizontal scroll bar is off, wider content
    // could not be reached, hence the wrapped and shortened texts further down.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: #191A1B; }"_s);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    // The header: the Windows logo on a tile, the name and the endpoint.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *tile = new QFrame;
    tile->setFixedSize(38, 38);
    tile->setStyleSheet(u"QFrame { background: #191A1B; border: 1px solid #34373F; border-radius: 8px; }"_s);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(9, 9, 9, 9);
    tileLayout->addWidget(new WindowsLogo(QColor(u"#2A8CE0"_s), WindowsEra::modern));
    header->addWidget(tile);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // Each on one line, cut short rather than widening the column.
    names->addWidget(sheetParts::oneLineText(session.displayName(), 13, u"#E8E8E8"_s, QFont::DemiBold));
    names->addWidget(sheetParts::oneLineText(rdpCard::endpoint(session), 11, u"#A0A0A0"_s));
    header->addLayout(names, 1);
    column->addLayout(header);

    column->addWidget(rule());
    column->addWidget(sectionHeader(u"Status"_s));
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    m_dot = dot(8);
    status->addWidget(m_dot);
    m_status = sheetParts::text(QString(), 12, u"#E8E8E8"_s, QFont::DemiBold);
    status->addWidget(m_status);
    m_attempt = sheetParts::text(QString(), 11, u"#A0A0A0"_s);
    status->addWidget(m_attempt);
    status->addStretch();
    column->addLayout(status);
    m_detail = sheetParts::text(QString(), 11, u"#A0A0A0"_s);
    m_detail->setWordWrap(true);
    column->addWidget(m_detail);

    // Adds a rule, a heading and a two-column grid, and registers each value label under its row
    // title. Those titles are the keys used by refresh() and value(), so a row renamed here must
    // be renamed there too. The column is captured by reference, so the helper is for use inside
    // the constructor only.
    const auto section = [&](const QString &title, std::initializer_list<QString> labels) {
        column->addWidget(rule());
        column->addWidget(sectionHeader(title));
        auto *grid = new QWidget;
        auto *rows = new QGridLayout(grid);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setVerticalSpacing(8);
        int index = 0;
        for (const QString &label : labels) {
            QLabel *name = sheetParts::text(label, 11, u"#6E6E6E"_s, QFont::DemiBold);
            name->setFixedWidth(90);
            QLabel *value = sheetParts::text(QString(), 11, u"#E8E8E8"_s);
            value->setObjectName(u"RDPInfoValue:"_s + label);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setWordWrap(true);
            rows->addWidget(name, index, 0, Qt::AlignTop);
            if (label == u"Network RTT") {
                // The time, then the grade's dot and word.
                auto *cell = new QHBoxLayout;
                cell->setSpacing(5);
                cell->addWidget(value);
                // The grade's dot lives in the same map under a key that is not a row title;
                // refresh() fetches it there to colour, show or hide it.
                m_values.insert(u"grade-dot"_s, dot(6));
                cell->addWidget(m_values.value(u"grade-dot"_s));
                m_grade = sheetParts::text(QString(), 11, u"#A0A0A0"_s);
                cell->addWidget(m_grade);
                cell->addStretch();
                rows->addLayout(cell, index, 1);
            } else {
                // A value with nowhere to break (a long host name) is cut at the column's edge
                // instead of widening the column, which would push every row and action out of sight.
                value->setSizePolicy(QSizePolicy::Ignored, value->sizePolicy().verticalPolicy());
                rows->addWidget(value, index, 1);
            }
            if (label == u"Host" || label == u"Resolution") {
                QFont mono = value->font();
                mono.setFamilies({u"monospace"_s});
                // The style hint lets Qt choose another fixed-pitch font where no family called
                // "monospace" is installed.
                mono.setStyleHint(QFont::Monospace);
                value->setFont(mono);
            }
            m_values.insert(label, value);
            ++index;
        }
        column->addWidget(grid);
    };
    section(u"Connection"_s, {u"Host"_s, u"User"_s, u"Domain"_s, u"Security"_s, u"Transport"_s, u"Certificate"_s});
    section(u"Session"_s, {u"Resolution"_s, u"Network RTT"_s, u"FPS"_s, u"Connected"_s});

    // The remote actions, only while connected (with the rule before them).
    m_actions = new QWidget;
    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(rule());
    actions->addWidget(sectionHeader(u"Actions"_s));
    for (QAction *action : remoteActions)
        if (!action->isSeparator())
            actions->addWidget(actionButton(action));
    // An empty list would leave just a rule and a heading, so refresh() keeps the whole block
    // hidden in that case, even while connected.
    m_hasActions = !remoteActions.isEmpty();
    column->addWidget(m_actions);
    column->addStretch();

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &RDPInfoPanel::refresh);
    m_clock.start();
    connect(&engine, &RDPSession::changed, this, &RDPInfoPanel::refresh);
    // Has to come last: refresh() writes to the labels created above without checking them and
    // reads m_hasActions.
    refresh();
}

QString RDPInfoPanel::connectedForText(qint64 seconds)
{
    // The seconds come from wall-clock times, so a clock set back can make them negative; that
    // shows as 00:00.
    seconds = std::max<qint64>(0, seconds);
    // Below an hour only minutes and seconds appear: 754 gives 12:34. From 3600 on the hours lead
    // without padding: 3725 gives 1:02:05.
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString RDPInfoPanel::value(const QString &label) const
{
    const QLabel *shown = m_values.value(label);
    // A label that names no row yields an empty string.
    if (!shown)
        return {};
    // isHidden() tells whether the label itself was hidden, so the answer holds even while the
    // panel is off screen, when isVisible() would be false. The other getters rely on the same
    // distinction.
    if (label == u"Network RTT" && m_grade && !m_grade->isHidden())
        return shown->text() + u' ' + m_grade->text();
    return shown->text();
}

QString RDPInfoPanel::statusText() const
{
    return m_attempt->isHidden() ? m_status->text() : m_status->text() + u' ' + m_attempt->text();
}

QString RDPInfoPanel::statusDetail() const
{
    return m_detail->isHidden() ? QString() : m_detail->text();
}

bool RDPInfoPanel::showsActions() const
{
    return !m_actions->isHidden();
}

void RDPInfoPanel::refresh()
{
    // The panel can outlive the engine. The guarded pointer is null then, and the last texts
    // simply stay while the clock keeps ticking.
    if (!m_engine)
        return;
    const RDPConnectionState &state = m_engine->state();
    const bool connected = state.state == Case::connected;
    RDPSessionDriver &driver = m_engine->driver();

    QString status;
    switch (state.state) {
    case Case::idle:
        status = u"Idle"_s;
        break;
    case Case::connecting:
        // One connecting state covers several stages, so the stage picks the word. The dot stays
        // amber throughout, because its colour depends on the state alone.
        switch (m_engine->stage()) {
        case RDPConnectionStage::connecting:
            status = u"Connecting"_s;
            break;
        case RDPConnectionStage::negotiating:
            status = u"Negotiating"_s;
            break;
        case RDPConnectionStage::authenticating:
            status = u"Authenticating"_s;
            break;
        case RDPConnectionStage::startingDesktop:
            status = u"Starting desktop"_s;
            break;
        }
        break;
    case Case::connected:
        status = u"Connected"_s;
        break;
    case Case::reconnecting:
        status = u"Reconnecting"_s;
        break;
    case Case::disconnected:
        status = u"Disconnected"_s;
        break;
    case Case::failed:
        status = u"Failed"_s;
        break;
    }
    m_status->setText(status);
    paintDot(m_dot, statusColour(state.state));
    // The numbers are written in every state but shown only while reconnecting. On attempt 2 of 5,
    // statusText() returns "Reconnecting Attempt 2/5"; in other states it leaves the hidden part
    // out.
    m_attempt->setVisible(state.state == Case::reconnecting);
    m_attempt->setText(u"Attempt %1/%2"_s.arg(state.attempt).arg(state.max));
    const QString detail = state.state == Case::disconnected ? u"The remote desktop connection was closed."_s
        : state.state == Case::failed                        ? state.error.description()
                                                             : QString();
    m_detail->setText(detail);
    // Hidden when empty, so the label takes no room in the column; statusDetail() then returns an
    // empty string as well.
    m_detail->setVisible(!detail.isEmpty());

    const QString none = u"\u2014"_s;
    m_values[u"Host"_s]->setText(rdpCard::endpoint(m_session));
    m_values[u"User"_s]->setText(m_session.username.isEmpty() ? none : m_session.username);
    m_values[u"Domain"_s]->setText(m_session.domain.isEmpty() ? none : m_session.domain);
    // What the connection negotiated once it is known; until then what the client offers.
    const auto security = driver.negotiatedSecurity();
    const QString offered = m_engine->offersStandardSecurity() ? u"Auto (NLA \u00B7 TLS \u00B7 Standard RDP)"_s
                                                               : u"Auto (NLA \u00B7 TLS)"_s;
    m_values[u"Security"_s]->setText(security ? displayName(*security) : offered);
    // An empty optional never equals standardRDP, so amber appears once that security has been
    // negotiated, not while it is merely on offer.
    m_values[u"Security"_s]->setStyleSheet(security == RDPNegotiatedSecurity::standardRDP
                                               ? u"color: #F59E0B; background: transparent;"_s
                                               : u"color: #E8E8E8; background: transparent;"_s);
    m_values[u"Transport"_s]->setText(u"TCP"_s);
    const auto certificate = driver.certificateInfo();
    // Without a certificate the row shows the dash. One with an empty common name still gets a
    // word, so the row is not left blank.
    m_values[u"Certificate"_s]->setText(
        !certificate ? none
        : connected  ? (certificate->commonName.isEmpty() ? u"Trusted"_s : u"Trusted \u00B7 "_s + certificate->commonName)
                     : (certificate->commonName.isEmpty() ? u"Presented"_s : certificate->commonName));
    m_values[u"Certificate"_s]->setStyleSheet(certificate && connected
                                                  ? u"color: #34C759; background: transparent;"_s
                                                  : u"color: #A0A0A0; background: transparent;"_s);
    // The driver is asked for a size only while connected. A missing size becomes 0 by 0, fails
    // the test for two positive sides and ends as the dash.
    const std::pair<int, int> size = connected ? driver.desktopSize().value_or(std::pair{0, 0}) : std::pair{0, 0};
    m_values[u"Resolution"_s]->setText(size.first > 0 && size.second > 0
                                           ? u"%1 \u00D7 %2"_s.arg(size.first).arg(size.second)
                                           : none);
    // The time depends on being connected and the grade depends on the time, so no grade is ever
    // shown beside "Unavailable".
    const auto rtt = connected ? m_engine->networkRTTms() : std::nullopt;
    QLabel *rttValue = m_values[u"Network RTT"_s];
    rttValue->setText(rtt ? QString::number(*rtt) + u" ms"_s : u"Unavailable"_s);
    rttValue->setStyleSheet(rtt ? u"color: #E8E8E8; background: transparent;"_s
                                : u"color: #6E6E6E; background: transparent;"_s);
    const auto quality = rtt ? m_engine->connectionQuality() : std::nullopt;
    QLabel *gradeDot = m_values[u"grade-dot"_s];
    gradeDot->setVisible(quality.has_value());
    m_grade->setVisible(quality.has_value());
    // Without a quality the hidden labels keep their previous colour and text, which is why
    // value() checks visibility before adding the grade.
    if (quality) {
        // The colour is the one the signal bars use, written as #RRGGBB for the style sheet.
        paintDot(gradeDot, RDPSignalBars::colour(quality).name(QColor::HexRgb).toUpper());
        m_grade->setText(RDPSignalBars::label(quality));
    }
    m_values[u"FPS"_s]->setText(connected ? QString::number(m_engine->fps()) : none);
    const auto since = m_engine->connectedAt();
    // The time keeps counting through a reconnect as long as the engine still reports a start.
    // Connected with no start time reads "just now"; the remaining states show the dash.
    const bool live = connected || state.state == Case::reconnecting;
    m_values[u"Connected"_s]->setText(since && live ? connectedForText(since->secsTo(QDateTime::currentDateTime()))
                                                    : (connected ? u"just now"_s : none));
    m_actions->setVisible(connected && m_hasActions);
}

} // namespace obre

#include "moc_RDPInfoPanel.cpp"
