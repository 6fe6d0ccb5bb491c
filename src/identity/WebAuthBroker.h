#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace obre {

// Opens the backend's authorize page in the user's browser and hands back the address the
// page finally redirects to. The redirect ("obre://auth/callback?…") reaches the program
// through its x-scheme-handler entry and the single-instance hand-over, which passes it to
// handleCallbackURL(). Only an address of the awaited scheme, while an attempt is waiting,
// is taken; anything else is refused.
class ASWebAuthBroker : public QObject {
    Q_OBJECT
public:
    enum class BrokerError { cancelled, presentationFailed, invalidCallbackURL };
    static QString description(BrokerError error);

    struct Outcome {
        QUrl callbackURL;
        std::optional<BrokerError> error;
    };

    // Opens an address outside the program; false when it could not.
    using Opener = std::function<bool(const QUrl &)>;

    // Without an opener the system opener is used (installed by the UI layer at start).
    explicit ASWebAuthBroker(Opener opener = {}, QObject *parent = nullptr);
    static void setSystemOpener(Opener opener);

    QCoro::Task<Outcome> present(QUrl authorizationURL, QString callbackScheme);

    bool isWaiting() const { return m_waiting; }
    // True when the address ended the waiting attempt.
    bool handleCallbackURL(const QUrl &url);
    // The user gave up on the browser page.
    void cancel();

signals:
    void waitingChanged(bool waiting);
    void finished(); // an attempt has its outcome

private:
    void finish(Outcome outcome);

    Opener m_opener;
    bool m_waiting = false;
    QString m_scheme;
    Outcome m_outcome;
};

} // namespace obre
