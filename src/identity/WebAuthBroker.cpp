#include "identity/WebAuthBroker.h"

#include <QCoroSignal>

namespace obre {

namespace {
ASWebAuthBroker::Opener &systemOpener()
{
    static ASWebAuthBroker::Opener opener;
    return opener;
}
} // namespace

QString ASWebAuthBroker::description(BrokerError error)
{
    switch (error) {
    case BrokerError::cancelled: return QStringLiteral("Sign-in was cancelled.");
    case BrokerError::presentationFailed: return QStringLiteral("Could not present the sign-in browser.");
    case BrokerError::invalidCallbackURL: return QStringLiteral("OAuth callback URL was malformed.");
    }
    return {};
}

ASWebAuthBroker::ASWebAuthBroker(Opener opener, QObject *parent) : QObject(parent), m_opener(std::move(opener)) {}

void ASWebAuthBroker::setSystemOpener(Opener opener)
{
    systemOpener() = std::move(opener);
}

QCoro::Task<ASWebAuthBroker::Outcome> ASWebAuthBroker::present(QUrl authorizationURL, QString callbackScheme)
{
    if (m_waiting)
        cancel();
    const Opener &opener = m_opener ? m_opener : systemOpener();
    m_scheme = callbackScheme;
    m_waiting = true;
    m_outcome = {};
    emit waitingChanged(true);
    if (!opener || !opener(authorizationURL)) {
        m_waiting = false;
        emit waitingChanged(false);
        co_return Outcome{{}, BrokerError::presentationFailed};
    }
    // The opener may already have delivered the callback (a test opener does).
    if (m_waiting)
        co_await qCoro(this, &ASWebAuthBroker::finished);
    co_return m_outcome;
}

bool ASWebAuthBroker::handleCallbackURL(const QUrl &url)
{
    if (!m_waiting || url.scheme().compare(m_scheme, Qt::CaseInsensitive) != 0)
        return false;
    if (!url.isValid())
        finish({{}, BrokerError::invalidCallbackURL});
    else
        finish({url, std::nullopt});
    return true;
}

void ASWebAuthBroker::cancel()
{
    if (m_waiting)
        finish({{}, BrokerError::cancelled});
}

void ASWebAuthBroker::finish(Outcome outcome)
{
    m_outcome = std::move(outcome);
    m_waiting = false;
    emit waitingChanged(false);
    emit finished();
}

} // namespace obre
