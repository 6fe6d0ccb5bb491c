#include "rightcolumn/WebColumnRules.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

const QString emDash = u"\u2014"_s;

std::optional<Session> sessionWithId(const QList<Session> &sessions, const QUuid &id)
{
    for (const Session &session : sessions)
        if (session.id == id)
            return session;
    return std::nullopt;
}

// The address without user name and password; the address unchanged when it has no parts.
QUrl withoutCredentials(const QUrl &url)
{
    QUrl clean = url;
    clean.setUserInfo(QString());
    return clean.isValid() ? clean : url;
}

} // namespace

std::optional<TunnelConfig> webLinkedTunnel(const WebColumnInputs &in)
{
    if (!in.web.linkedTunnelId)
        return std::nullopt;
    for (const TunnelConfig &tunnel : in.tunnels)
        if (tunnel.id == *in.web.linkedTunnelId)
            return tunnel;
    return std::nullopt;
}

std::optional<Session> webLinkedSession(const WebColumnInputs &in)
{
    if (const auto tunnel = webLinkedTunnel(in); tunnel && tunnel->targetSessionId)
        if (auto session = sessionWithId(in.sessions, *tunnel->targetSessionId))
            return session;
    if (in.web.targetSessionId)
        return sessionWithId(in.sessions, *in.web.targetSessionId);
    return std::nullopt;
}

std::optional<QUrl> webPageURL(const WebColumnInputs &in)
{
    return in.currentURL ? in.currentURL : in.web.url;
}

QString webURLText(const WebColumnInputs &in)
{
    const auto url = webPageURL(in);
    if (!url)
        return {};
    const QString text = withoutCredentials(*url).toString();
    return text.isEmpty() ? url->toString() : text;
}

QString webSchemeText(const WebColumnInputs &in)
{
    const auto url = webPageURL(in);
    if (!url || url->scheme().isEmpty())
        return emDash;
    return url->scheme().toUpper();
}

QString webLocalAddressText(const WebColumnInputs &in)
{
    if (const auto tunnel = webLinkedTunnel(in))
        return (tunnel->bindAddress.isEmpty() ? u"127.0.0.1"_s : tunnel->bindAddress) + u':' + tunnel->localPort;
    const auto url = webPageURL(in);
    if (!url || url->host().isEmpty())
        return emDash;
    return url->port() >= 0 ? url->host() + u':' + QString::number(url->port()) : url->host();
}

std::optional<QString> webDestinationText(const WebColumnInputs &in)
{
    if (const auto tunnel = webLinkedTunnel(in); tunnel && !tunnel->destinationAddress.isEmpty())
        return tunnel->destinationAddress + u':' + tunnel->destinationPort;
    if (in.web.destinationAddress && !in.web.destinationAddress->isEmpty()) {
        if (in.web.destinationPort && !in.web.destinationPort->isEmpty())
            return *in.web.destinationAddress + u':' + *in.web.destinationPort;
        return *in.web.destinationAddress;
    }
    return std::nullopt;
}

std::optional<QUrl> webBrowserAddress(const WebColumnInputs &in)
{
    const auto url = webPageURL(in);
    if (!url || !url->isValid())
        return std::nullopt;
    const QString scheme = url->scheme().toLower();
    if ((scheme != u"http"_s && scheme != u"https"_s) || url->host().isEmpty())
        return std::nullopt;
    QUrl clean = *url;
    clean.setUserInfo(QString());
    return clean;
}

WebTunnelLook webTunnelLook(const std::optional<TunnelLifecycleState> &state)
{
    const TunnelLifecycleState s = state.value_or(TunnelLifecycleState::stopped());
    switch (s.state) {
    case TunnelLifecycleState::Case::active:
    case TunnelLifecycleState::Case::reconnecting:
        return {u"#34D399"_s, u"Active"_s, u"Active"_s, false};
    case TunnelLifecycleState::Case::failed:
        if (!s.reason.isEmpty())
            return {u"#F87171"_s, s.reason, s.reason, false};
        return {u"#F87171"_s, u"Error"_s, u"Failed"_s, false};
    case TunnelLifecycleState::Case::starting:
        return {u"#6E6E6E"_s, u"\u2026"_s, u"\u2026"_s, true};
    case TunnelLifecycleState::Case::stopped:
        break;
    }
    return {u"#6E6E6E"_s, u"Idle"_s, u"Idle"_s, true};
}

} // namespace obre
