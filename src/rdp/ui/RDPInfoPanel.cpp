#include "rdp/ui/RDPInfoPanel.h"

#include "platform/ui/SheetParts.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPCardParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
using Case = RDPConnectionState::Case;

RDPInfoPanel::RDPInfoPanel(const Session &session, RDPSession &engine, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_engine(&engine)
{
    setObjectName(u"RDPInfoPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#RDPInfoPanel { background: #191A1B; border-left: 1px solid #34373F; }"_s);
    setFixedWidth(280);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(sheetParts::text(session.displayName(), 13, u"#E8E8E8"_s, QFont::DemiBold));
    column->addWidget(sheetParts::text(rdpCard::endpoint(session), 11, u"#A0A0A0"_s));
    m_status = sheetParts::text(QString(), 12, u"#E8E8E8"_s, QFont::DemiBold);
    column->addWidget(m_status);
    auto *grid = new QWidget;
    auto *rows = new QGridLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setVerticalSpacing(8);
    int index = 0;
    for (const QString &label : {u"User"_s, u"Domain"_s, u"Security"_s, u"Transport"_s, u"Certificate"_s,
                                 u"Resolution"_s, u"Network RTT"_s, u"FPS"_s, u"Connected"_s}) {
        QLabel *name = sheetParts::text(label, 11, u"#6E6E6E"_s, QFont::DemiBold);
        name->setFixedWidth(90);
        QLabel *value = sheetParts::text(QString(), 11, u"#E8E8E8"_s);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        rows->addWidget(name, index, 0, Qt::AlignTop);
        rows->addWidget(value, index, 1);
        m_values.insert(label, value);
        ++index;
    }
    column->addWidget(grid);
    column->addStretch();
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &RDPInfoPanel::refresh);
    m_clock.start();
    connect(&engine, &RDPSession::changed, this, &RDPInfoPanel::refresh);
    refresh();
}

QString RDPInfoPanel::connectedForText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString RDPInfoPanel::value(const QString &label) const
{
    const QLabel *shown = m_values.value(label);
    return shown ? shown->text() : QString();
}

void RDPInfoPanel::refresh()
{
    if (!m_engine)
        return;
    const RDPConnectionState &state = m_engine->state();
    const bool connected = state.state == Case::connected;
    RDPSessionDriver &driver = m_engine->driver();
    static const QHash<int, QString> statusTexts{{int(Case::idle), u"Idle"_s},
                                                 {int(Case::connecting), u"Connecting"_s},
                                                 {int(Case::connected), u"Connected"_s},
                                                 {int(Case::reconnecting), u"Reconnecting"_s},
                                                 {int(Case::disconnected), u"Disconnected"_s},
                                                 {int(Case::failed), u"Failed"_s}};
    m_status->setText(statusTexts.value(int(state.state)));
    const QString none = u"\u2014"_s;
    m_values[u"User"_s]->setText(m_session.username.isEmpty() ? none : m_session.username);
    m_values[u"Domain"_s]->setText(m_session.domain.isEmpty() ? none : m_session.domain);
    const auto security = driver.negotiatedSecurity();
    m_values[u"Security"_s]->setText(security ? displayName(*security) : none);
    m_values[u"Security"_s]->setStyleSheet(security == RDPNegotiatedSecurity::standardRDP
                                               ? u"color: #F59E0B; background: transparent;"_s
                                               : u"color: #E8E8E8; background: transparent;"_s);
    m_values[u"Transport"_s]->setText(u"TCP"_s);
    const auto certificate = driver.certificateInfo();
    m_values[u"Certificate"_s]->setText(
        !certificate ? none
        : connected  ? (certificate->commonName.isEmpty() ? u"Trusted"_s : u"Trusted \u00B7 "_s + certificate->commonName)
                     : (certificate->commonName.isEmpty() ? u"Presented"_s : certificate->commonName));
    const auto size = connected ? driver.desktopSize() : std::nullopt;
    m_values[u"Resolution"_s]->setText(size ? u"%1 \u00D7 %2"_s.arg(size->first).arg(size->second) : none);
    const auto rtt = m_engine->networkRTTms();
    m_values[u"Network RTT"_s]->setText(connected && rtt ? QString::number(*rtt) + u" ms"_s : u"Unavailable"_s);
    m_values[u"FPS"_s]->setText(connected ? QString::number(m_engine->fps()) : none);
    const auto since = m_engine->connectedAt();
    m_values[u"Connected"_s]->setText(
        since ? connectedForText(since->secsTo(QDateTime::currentDateTime())) : (connected ? u"just now"_s : none));
}

} // namespace obre

#include "moc_RDPInfoPanel.cpp"
