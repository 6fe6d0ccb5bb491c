#include "identity/WebAuthBroker.h"

#include <QCoroSignal>
#include <QPointer>

namespace obre {

using namespace std::chrono_literals;

namespace {
WebAuthBroker::Opener &systemOpener()
{
    static WebAuthBroker::Opener opener;
    return opener;
}
} // namespace

QString WebAuthBroker::description(BrokerError error)
{
    switch (error) {
    case BrokerError::cancelled:
        return QStringLiteral("Sign-in was cancelled.");
    case BrokerError::presentationFailed:
        return QStringLiteral("Could not present the sign-in browser.");
    case BrokerError::invalidCallbackURL:
        return QStringLiteral("OAuth callback URL was malformed.");
    }
    return {};
}

QString WebAuthBroker::description(Trouble trouble)
{
    switch (trouble) {
    case Trouble::browserNotOpened:
        return description(BrokerError::presentationFailed);
    case Trouble::noCallback:
        return QStringLiteral("The sign-in did not come back from the browser.");
    }
    return {};
}

WebAuthBroker::WebAuthBroker(Opener opener, QObject *parent)
    : QObject(parent)
    , m_opener(std::move(opener))
{
    // Long enough for a provider's second factor; the attempt goes on waiting after it.
    m_timeout.setInterval(2min);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (m_waiting && !m_trouble)
            setTrouble(Trouble::noCallback);
    });
}

void WebAuthBroker::setSystemOpener(Opener opener)
{
    systemOpener() = std::move(opener);
}

QCoro::Task<WebAuthBroker::Outcome> WebAuthBroker::present(QUrl authorizationURL, QString callbackScheme)
{
    if (m_waiting)
        cancel();
    const Opener &opener = m_opener ? m_opener : systemOpener();
    m_scheme = callbackScheme;
    m_address = authorizationURL;
    m_waiting = true;
    m_outcome = {};
    const quint64 attempt = ++m_attempt;
    emit waitingChanged(true);
    m_timeout.start();
    if (opener) {
        opener(authorizationURL, [self = QPointer(this), attempt](bool opened) {
            if (self && !opened && self->m_waiting && self->m_attempt == attempt)
                self->setTrouble(Trouble::browserNotOpened);
        });
    } else {
        setTrouble(Trouble::browserNotOpened);
    }
    // The opener may already have delivered the callback (a test opener does).
    if (m_waiting)
        co_await qCoro(this, &WebAuthBroker::finished);
    co_return m_outcome;
}

bool WebAuthBroker::handleCallbackURL(const QUrl &url)
{
    if (!m_waiting || url.scheme().compare(m_scheme, Qt::CaseInsensitive) != 0)
        return false;
    if (!url.isValid())
        finish({{}, BrokerError::invalidCallbackURL});
    else
        finish({url, std::nullopt});
    return true;
}

void WebAuthBroker::cancel()
{
    if (m_waiting)
        finish({{}, BrokerError::cancelled});
}

void WebAuthBroker::setTrouble(std::optional<Trouble> trouble)
{
    if (m_trouble == trouble)
        return;
    m_trouble = trouble;
    emit troubleChanged();
}

void WebAuthBroker::finish(Outcome outcome)
{
    m_outcome = std::move(outcome);
    m_waiting = false;
    m_timeout.stop();
    setTrouble(std::nullopt);
    emit waitingChanged(false);
    emit finished();
}

} // namespace obre

#include "moc_WebAuthBroker.cpp"
