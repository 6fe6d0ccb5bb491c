#pragma once

#include "model/Session.h"
#include "rdp/session/RDPCertificatePrompt.h"
#include "rdp/ui/RDPTabServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace obre {

class RDPDesktopWidget;
class RDPFullScreenWindow;
class RDPSession;
class RDPToolbar;

// One connection attempt of an RDP tab: it starts the engine (with a password fetched from
// Vault or typed once), shows a status card in every state but connected, and the toolbar over
// the live desktop once connected. A retry replaces the whole surface.
class RDPSessionSurface : public QWidget {
    Q_OBJECT
public:
    enum class Card {
        vaultFetch, password, connecting, reconnecting, ended, certificate, authFailure, failure, connected
    };

    RDPSessionSurface(const Session &session, int attempt, const QString &carriedPassword, RDPSession &engine,
                      const RDPTabServices &services, std::function<void(const QString &)> onRetry,
                      QWidget *parent = nullptr);
    ~RDPSessionSurface() override;

    // Fetches the password or connects, as the attempt allows (once the surface shows).
    void start();
    void connectNow();

    Card card() const { return m_card; }
    const QString &password() const { return m_password; }
    std::optional<RDPCertificatePrompt> certificatePrompt() const;
    RDPDesktopWidget *desktop() const { return m_desktop; }
    RDPToolbar *toolbar() const { return m_toolbar; }
    RDPSession *engine() const;

    static QString cardName(Card card);

private:
    void refresh();
    Card cardFor() const;
    QWidget *bodyFor(Card card);
    QWidget *passwordForm();
    QWidget *vaultFetchView();
    QWidget *connectingBody();
    QWidget *reconnectingBody();
    QPushButton *reconnectButton();
    QWidget *endedBody();
    QWidget *failureBody();
    QWidget *authFailureBody();
    // The question to trust the presented certificate, in the accent the caller picked.
    QWidget *certificatePrompt(bool changed, const QString &accent, const RDPCertificateInfo &info);
    QWidget *connectedPage();
    void resolveVaultPassword();
    void trustAndConnect(const RDPCertificateInfo &info);
    void dismissCertificatePrompt();
    void allowStandardSecurityAndRetry();
    void enterFullScreen();
    void retry(const QString &password);
    void cancelConnection();

    Session m_session;
    int m_attempt = 0;
    QPointer<RDPSession> m_engine;
    RDPTabServices m_services;
    std::function<void(const QString &)> m_onRetry;
    QString m_password;
    bool m_didAutoConnect = false;
    bool m_certPromptDismissed = false;
    bool m_vaultResolving = false;
    std::optional<QString> m_vaultError;
    bool m_started = false;

    Card m_card = Card::password;
    QString m_shownKey;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_cardPage = nullptr;
    QWidget *m_connected = nullptr;
    RDPDesktopWidget *m_desktop = nullptr;
    RDPToolbar *m_toolbar = nullptr;
    QPointer<RDPFullScreenWindow> m_fullScreen;
};

} // namespace obre
