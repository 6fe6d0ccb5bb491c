#pragma once

#include "kubernetes/webui/WebUIReadiness.h"

#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWidget>

class QPushButton;

namespace obre {

class KubernetesWebUISessions;

// The reason a direct load of a cluster web UI failed, from the engine's error, naming the
// ingress address `target`.
QString describeNavigationFailure(QWebEngineLoadingInfo::ErrorDomain domain, int code, const QString &description,
                                  const QString &target);

// What a cluster web UI's tab shows until its address is ready: progress while it is
// resolved, forwarded or probed; a stopped panel; or the failure with Retry and, for a direct
// session, the explicit switch to a port forward.
class K8sWebUIContentLayer : public QWidget {
    Q_OBJECT
public:
    K8sWebUIContentLayer(const QUuid &tabId, const WebUIReadiness &readiness, bool direct,
                         KubernetesWebUISessions &sessions, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *fallbackButton() const { return m_fallback; }

private:
    QString m_title;
    QPushButton *m_retry = nullptr;
    QPushButton *m_fallback = nullptr;
};

} // namespace obre
