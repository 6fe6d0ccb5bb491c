#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace obre {

class OBRETLSProxyManager;

// Adds the secret of a loopback TLS proxy to every request the web view sends to it; requests
// to any other address go out untouched, so the secret never leaves the machine.
class ProxyTokenInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit ProxyTokenInterceptor(OBRETLSProxyManager &proxies, QObject *parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    OBRETLSProxyManager &m_proxies;
};

} // namespace obre
