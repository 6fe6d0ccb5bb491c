#pragma once

#include "web/WebSecurityState.h"
#include "web/WebTabState.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace obre {

// The state object of each web tab, and a copy of the visible web tab's values for the
// window's toolbar. Copies are assigned only when they differ, so observers hear of real
// changes only.
class ActiveWebMirror : public QObject {
    Q_OBJECT
public:
    explicit ActiveWebMirror(QObject *parent = nullptr);

    // The tab's state, made on first use and kept until the tab closes; the titles its page
    // reports come out as webPageTitleChanged.
    std::shared_ptr<WebTabState> webTabState(const QUuid &tabId);
    const QHash<QUuid, std::shared_ptr<WebTabState>> &webStatesByTabId() const { return m_webStatesByTabId; }
    // Removes and returns the tab's state.
    std::shared_ptr<WebTabState> takeWebTabState(const QUuid &tabId) { return m_webStatesByTabId.take(tabId); }

    void bindActiveWebState(const std::shared_ptr<WebTabState> &state);
    void syncActiveWebState(const WebTabState *state);
    void unbindActiveWebState(const WebTabState *state);

    const std::shared_ptr<WebTabState> &activeWebState() const { return m_activeWebState; }
    const std::optional<QUrl> &activeWebURL() const { return m_activeWebURL; }
    bool activeWebCanGoBack() const { return m_activeWebCanGoBack; }
    bool activeWebCanGoForward() const { return m_activeWebCanGoForward; }
    bool activeWebIsLoading() const { return m_activeWebIsLoading; }
    const WebSecurityState &activeWebSecurityState() const { return m_activeWebSecurityState; }
    const std::optional<QUrl> &activeWebUpstreamURL() const { return m_activeWebUpstreamURL; }
    qsizetype webStateBindingCount() const { return m_webStateBindings.size(); }

signals:
    // A web tab's page reported its title (empty: it has none).
    void webPageTitleChanged(const QUuid &tabId, const QString &title);
    void activeWebStateChanged();
    void activeWebURLChanged();
    void activeWebCanGoBackChanged();
    void activeWebCanGoForwardChanged();
    void activeWebIsLoadingChanged();
    void activeWebSecurityStateChanged();
    void activeWebUpstreamURLChanged();

private:
    bool isActive(const WebTabState *state) const { return m_activeWebState.get() == state; }
    void cancelBindings();

    template<typename T>
    void assignIfDifferent(T &member, const T &value, void (ActiveWebMirror::*changed)())
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
    }

    QHash<QUuid, std::shared_ptr<WebTabState>> m_webStatesByTabId;
    std::shared_ptr<WebTabState> m_activeWebState;
    std::optional<QUrl> m_activeWebURL;
    bool m_activeWebCanGoBack = false;
    bool m_activeWebCanGoForward = false;
    bool m_activeWebIsLoading = false;
    WebSecurityState m_activeWebSecurityState;
    std::optional<QUrl> m_activeWebUpstreamURL;
    QList<QMetaObject::Connection> m_webStateBindings;
};

} // namespace obre
