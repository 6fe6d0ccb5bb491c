#include "web/ActiveWebMirror.h"

#include <QPointer>

namespace obre {

ActiveWebMirror::ActiveWebMirror(QObject *parent)
    : QObject(parent)
{
}

std::shared_ptr<WebTabState> ActiveWebMirror::webTabState(const QUuid &tabId)
{
    std::shared_ptr<WebTabState> &state = m_webStatesByTabId[tabId];
    if (!state) {
        state = std::make_shared<WebTabState>();
        state->tabId = tabId;
        connect(state.get(), &WebTabState::pageTitleChanged, this,
                [this, tabId, page = state.get()] { emit webPageTitleChanged(tabId, page->pageTitle()); });
    }
    return state;
}

void ActiveWebMirror::cancelBindings()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_webStateBindings))
        disconnect(connection);
    m_webStateBindings.clear();
}

void ActiveWebMirror::bindActiveWebState(const std::shared_ptr<WebTabState> &state)
{
    if (!state)
        return;
    // Every copy is assigned (and announced) on binding, as the toolbar switches tabs.
    m_activeWebState = state;
    emit activeWebStateChanged();
    m_activeWebURL = state->currentURL();
    emit activeWebURLChanged();
    m_activeWebCanGoBack = state->canGoBack();
    emit activeWebCanGoBackChanged();
    m_activeWebCanGoForward = state->canGoForward();
    emit activeWebCanGoForwardChanged();
    m_activeWebIsLoading = state->isLoading();
    emit activeWebIsLoadingChanged();
    m_activeWebSecurityState = state->securityState();
    emit activeWebSecurityStateChanged();
    m_activeWebUpstreamURL = state->displayUpstreamURL();
    emit activeWebUpstreamURLChanged();

    cancelBindings();
    const QPointer<WebTabState> watched = state.get();
    m_webStateBindings << connect(state.get(), &WebTabState::securityStateChanged, this, [this, watched] {
        if (watched && isActive(watched))
            assignIfDifferent(m_activeWebSecurityState, watched->securityState(),
                              &ActiveWebMirror::activeWebSecurityStateChanged);
    });
    m_webStateBindings << connect(state.get(), &WebTabState::displayUpstreamURLChanged, this, [this, watched] {
        if (watched && isActive(watched))
            assignIfDifferent(m_activeWebUpstreamURL, watched->displayUpstreamURL(),
                              &ActiveWebMirror::activeWebUpstreamURLChanged);
    });
}

void ActiveWebMirror::syncActiveWebState(const WebTabState *state)
{
    if (!state || !isActive(state))
        return;
    assignIfDifferent(m_activeWebURL, state->currentURL(), &ActiveWebMirror::activeWebURLChanged);
    assignIfDifferent(m_activeWebCanGoBack, state->canGoBack(), &ActiveWebMirror::activeWebCanGoBackChanged);
    assignIfDifferent(m_activeWebCanGoForward, state->canGoForward(), &ActiveWebMirror::activeWebCanGoForwardChanged);
    assignIfDifferent(m_activeWebIsLoading, state->isLoading(), &ActiveWebMirror::activeWebIsLoadingChanged);
    assignIfDifferent(m_activeWebSecurityState, state->securityState(),
                      &ActiveWebMirror::activeWebSecurityStateChanged);
    assignIfDifferent(m_activeWebUpstreamURL, state->displayUpstreamURL(),
                      &ActiveWebMirror::activeWebUpstreamURLChanged);
}

void ActiveWebMirror::unbindActiveWebState(const WebTabState *state)
{
    if (!state || !isActive(state))
        return;
    m_activeWebState.reset();
    emit activeWebStateChanged();
    assignIfDifferent(m_activeWebURL, std::optional<QUrl>(), &ActiveWebMirror::activeWebURLChanged);
    assignIfDifferent(m_activeWebCanGoBack, false, &ActiveWebMirror::activeWebCanGoBackChanged);
    assignIfDifferent(m_activeWebCanGoForward, false, &ActiveWebMirror::activeWebCanGoForwardChanged);
    assignIfDifferent(m_activeWebIsLoading, false, &ActiveWebMirror::activeWebIsLoadingChanged);
    assignIfDifferent(m_activeWebSecurityState, WebSecurityState(), &ActiveWebMirror::activeWebSecurityStateChanged);
    assignIfDifferent(m_activeWebUpstreamURL, std::optional<QUrl>(), &ActiveWebMirror::activeWebUpstreamURLChanged);
    cancelBindings();
}

} // namespace obre

#include "moc_ActiveWebMirror.cpp"
