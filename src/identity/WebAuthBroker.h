#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

template<typename T>
class QPromise;

namespace obre {

// Opens the backend's authorize page in the user's browser and hands back the address the
// page finally redirects to. The redirect ("obre://auth/callback?…") reaches the program
// through its x-scheme-handler entry and the single-instance hand-over, which passes it to
// handleCallbackURL(). Only an address of the awaited scheme, while an attempt is waiting,
// is taken; anything else is refused.
//
// When the browser cannot be opened, or no callback arrives in time, the attempt keeps
// waiting and reports the trouble: the user may still open the address by hand, or cancel.
class WebAuthBroker : public QObject {
    Q_OBJECT
public:
    enum class BrokerError { cancelled, presentationFailed, invalidCallbackURL };
    static QString description(BrokerError error);

    struct Outcome {
        QUrl callbackURL;
        std::optional<BrokerError> error;
    };

    // What went wrong with a waiting attempt.
    enum class Trouble { browserNotOpened, noCallback };
    static QString description(Trouble trouble);

    // Opens an address outside the program and reports once, maybe later, whether it could.
    using Opener = std::function<void(const QUrl &address, std::function<void(bool opened)> done)>;

    // Without an opener the system opener is used (installed by the UI layer at start).
    explicit WebAuthBroker(Opener opener = {}, QObject *parent = nullptr);
    // A waiting attempt ends cancelled.
    ~WebAuthBroker() override;
    static void setSystemOpener(Opener opener);

    QCoro::Task<Outcome> present(QUrl authorizationURL, QString callbackScheme);

    bool isWaiting() const { return m_waiting; }
    // The address the waiting attempt opened.
    QUrl address() const { return m_waiting ? m_address : QUrl(); }
    std::optional<Trouble> trouble() const { return m_trouble; }
    // How long a waiting attempt goes without a callback before it reports noCallback.
    void setCallbackTimeout(std::chrono::milliseconds timeout) { m_timeout.setInterval(timeout); }

    // True when the address ended the waiting attempt.
    bool handleCallbackURL(const QUrl &url);
    // The user gave up on the browser page.
    void cancel();

signals:
    void waitingChanged(bool waiting);
    void troubleChanged();
    void finished(); // an attempt has its outcome

private:
    void finish(Outcome outcome);
    void setTrouble(std::optional<Trouble> trouble);

    Opener m_opener;
    bool m_waiting = false;
    quint64 m_attempt = 0;
    QString m_scheme;
    QUrl m_address;
    std::optional<Trouble> m_trouble;
    QTimer m_timeout;
    // The waiting attempt's answer: each attempt has its own, so a cancelled one never reads
    // the next one's.
    std::shared_ptr<QPromise<Outcome>> m_answer;
};

} // namespace obre
