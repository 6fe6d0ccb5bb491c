/*
 * Runs one browser sign-in at a time and turns its end into an awaitable result. present() records
 * the attempt, starts the timer, calls the opener and waits on a future; handleCallbackURL() or
 * cancel() completes that future through finish(). A trouble is only a notice to observers: it
 * leaves the attempt waiting.
 */
#include "identity/WebAuthBroker.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace obre {

using namespace std::chrono_literals;

namespace {
// Process-wide fallback for brokers built without an opener; empty until setSystemOpener() fills
// it.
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
        // A browser that failed to open is the more exact trouble, so the timeout does not replace
        // it.
        if (m_waiting && !m_trouble)
            setTrouble(Trouble::noCallback);
    });
}

WebAuthBroker::~WebAuthBroker()
{
    // Gives a coroutine still waiting in present() a result to resume with. No signals are sent
    // from here.
    if (m_answer) {
        m_answer->addResult(Outcome{{}, BrokerError::cancelled});
        m_answer->finish();
    }
}

void WebAuthBroker::setSystemOpener(Opener opener)
{
    systemOpener() = std::move(opener);
}

QCoro::Task<WebAuthBroker::Outcome> WebAuthBroker::present(QUrl authorizationURL, QString callbackScheme)
{
    // The earlier caller gets "cancelled", and its closing signals go out before the new attempt's
    // state is set.
    if (m_waiting)
        cancel();
    const Opener &opener = m_opener ? m_opener : systemOpener();
    m_scheme = callbackScheme;
    m_address = authorizationURL;
    m_waiting = true;
    auto answer = std::make_shared<QPromise<Outcome>>();
    answer->start();
    m_answer = answer;
    const QFuture<Outcome> answered = answer->future();
    // Numbers the attempts so that a late reply is ignored: if attempt 1 reports failure while
    // attempt 2 waits, 1 differs from 2.
    const quint64 attempt = ++m_attempt;
    emit waitingChanged(true);
    // Started before the opener runs, so that a callback delivered inside it can stop the timer.
    m_timeout.start();
    if (opener) {
        opener(authorizationURL, [self = QPointer(this), attempt](bool opened) {
            if (self && !opened && self->m_waiting && self->m_attempt == attempt)
                self->setTrouble(Trouble::browserNotOpened);
        });
    } else {
        setTrouble(Trouble::browserNotOpened);
    }
    // The opener may already have delivered the callback (a test opener does). Nothing of the
    // broker is read after the wait: it may be gone by then.
    const Outcome outcome = co_await answered;
    co_return outcome;
}

bool WebAuthBroker::handleCallbackURL(const QUrl &url)
{
    // False means the URL was not meant for a waiting attempt. A matching scheme ends the attempt,
    // even when the URL is malformed.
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
    // Emptying m_answer before delivery ensures that each promise is answered once.
    if (const std::shared_ptr<QPromise<Outcome>> answer = std::exchange(m_answer, nullptr)) {
        answer->addResult(std::move(outcome));
        answer->finish();
    }
    m_waiting = false;
    m_timeout.stop();
    setTrouble(std::nullopt);
    emit waitingChanged(false);
    emit finished();
}

} // namespace obre

#include "moc_WebAuthBroker.cpp"
