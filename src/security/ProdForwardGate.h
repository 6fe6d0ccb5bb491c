#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace obre {

class LocalAuthenticator;
class SecurityPolicy;

// The PROD gate for forwards (SSH tunnels and Kubernetes port forwards) aimed at PROD:
// while the policy asks for it, the operator's local authentication with the reason shown.
struct ProdForwardGate {
    SecurityPolicy *policy = nullptr;            // none: the policy's defaults (it asks)
    LocalAuthenticator *authenticator = nullptr; // none: the shared authenticator

    // True when the forward may go on.
    QCoro::Task<bool> approve(QString reason) const;
};

} // namespace obre
