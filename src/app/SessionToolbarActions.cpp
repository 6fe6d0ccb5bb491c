/*
 * Carries out the toolbar's commands against the application state. The selected tab's kind, read
 * from the values snapshot, picks the target: the active web view, the session's remote browser
 * runtime, or the terminal. A command whose target is missing ends early without changing
 * anything. Path completions come back as a future in every case, either finished already or
 * filled later by a continuation bound to the AppState.
 */
#include "app/SessionToolbarActions.h"

#include "appstate/AppState.h"
#include "core/Diagnostics.h"
#include "console/AppLogger.h"

#include <QCoro/QCoroTask>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace obre::SessionToolbarActions {

namespace {

// Null both when no web tab state is active and when that state has no view yet, so callers test a
// single pointer.
WebViewControl *activeWebView(AppState &state)
{
    const std::shared_ptr<WebTabState> &web = state.webMirror().activeWebState();
    return web ? web->webView : nullptr;
}

// Lets the branches of completions() that know their answer at once return the same type as the
// ones that wait. finish() has to run before the local promise is destroyed, because a QPromise
// destroyed unfinished cancels its future.
QFuture<QList<RemotePathSuggestion>> ready(const QList<RemotePathSuggestion> &list)
{
    QPromise<QList<RemotePathSuggestion>> promise;
    promise.start();
    promise.addResult(list);
    promise.finish();
    return promise.future();
}

// A session without a history gives an empty stack, so suggestions are then computed from nothing
// instead of needing a case of their own.
QStringList historyStack(const AppState &state, const QUuid &sessionId)
{
    const std::optional<DirHistory> history = state.terminals().history(sessionId);
    return history ? history->stack : QStringList{};
}

// Other_Control covers characters a terminal acts on, such as line feed and escape. Other_Format
// covers invisible ones, such as the right-to-left override, which make a path read differently
// from what it is.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

} // namespace

namespace {

// Shared by goBack() and goForward(), so both follow the same choice of target.
void step(AppState &state, const SessionToolbarValues &values, bool back)
{
    // Returns even when there is no view, so a press on a web tab never moves a directory history.
    if (values.isWebTab()) {
        if (WebViewControl *view = activeWebView(state))
            back ? view->goBack() : view->goForward();
        return;
    }
    if (!values.selectedTabSessionId)
        return;
    const QUuid id = *values.selectedTabSessionId;
    // A file browser's history belongs to a tab and its session, so both ids are passed with a
    // step of -1 or +1. A terminal's history is found by the session id alone.
    if (values.isSFTPTab())
        state.files().navigateTab(values.selectedTabId.value_or(QUuid()), id, back ? -1 : +1);
    else
        back ? state.terminals().navigateBack(id) : state.terminals().navigateForward(id);
}

} // namespace

void goBack(AppState &state, const SessionToolbarValues &values)
{
    step(state, values, true);
}

void goForward(AppState &state, const SessionToolbarValues &values)
{
    step(state, values, false);
}

void reloadOrReconnect(AppState &state, const SessionToolbarValues &values)
{
    if (values.isWebTab()) {
        const std::shared_ptr<WebTabState> &web = state.webMirror().activeWebState();
        if (!web || !web->webView)
            return;
        // The web state is asked now instead of reading values.activeWebIsLoading. If the page
        // finished after the toolbar was drawn, the press reloads it.
        if (web->isLoading())
            web->webView->stopLoading();
        else
            web->webView->reload();
        return;
    }
    if (values.isSFTPTab()) {
        if (!values.selectedTabSessionId)
            return;
        // refresh is a callback that may not be set even when the runtime exists, so both are
        // tested before the call.
        if (const RemoteBrowserRuntime *browser = state.files().remoteBrowser(*values.selectedTabSessionId);
            browser && browser->refresh)
            browser->refresh();
        return;
    }
    // The session comes from the current tab selection, not from values. That only ssh terminals
    // offer the button is decided in SessionToolbarValues::canReload(), not here.
    if (const std::optional<Session> session = state.tabs().selectedTerminalSession())
        state.reconnectSession(*session);
}

void toggleFavorite(AppState &state, const SessionToolbarValues &values)
{
    if (values.isWebTab())
        return;
    const std::optional<Session> session =
        values.isSFTPTab() ? state.tabs().selectedSFTPSession() : state.tabs().selectedTerminalSession();
    if (session)
        state.toggleFavorite(*session);
}

std::optional<QUrl> externalAddress(const AppState &state, const SessionToolbarValues &values)
{
    std::optional<QUrl> url = state.webMirror().activeWebURL();
    if (!url && values.isWebTab())
        if (const std::optional<WorkspaceTab> tab = state.tabs().selectedTab(); tab && tab->web())
            url = tab->web()->url;
    if (!url)
        return std::nullopt;
    if (url->isValid())
        url->setUserInfo({});
    return url;
}

NavigateOutcome navigateToPath(AppState &state, const SessionToolbarValues &values, const QString &path,
                               const PromptCheck &atPrompt)
{
    // Tested before the kinds part ways, so a path with control characters reaches neither a file
    // browser nor a terminal.
    if (values.isWebTab() || !values.selectedTabSessionId || hasControlCharacter(path))
        return NavigateOutcome::nothing;
    const QUuid id = *values.selectedTabSessionId;
    if (values.isSFTPTab()) {
        const RemoteBrowserRuntime *browser = state.files().remoteBrowser(id);
        if (!browser || !browser->navigate)
            return NavigateOutcome::nothing;
        // The outcome "sent" means the path was handed over; it doesn't tell whether the directory
        // exists.
        browser->navigate(path);
        return NavigateOutcome::sent;
    }
    const TerminalTabState::Sender sender = state.terminals().sender(id);
    if (!sender)
        return NavigateOutcome::nothing;
    // An empty PromptCheck counts as no prompt, so nothing is typed when the state is unknown. The
    // sender is looked up first, so a terminal that can't be written to reports nothing rather
    // than notAtPrompt.
    if (!atPrompt || !atPrompt(id)) {
        diagnostic(u"AC", QStringLiteral("cd to '%1' not sent: the terminal shows no shell prompt").arg(path));
        return NavigateOutcome::notAtPrompt;
    }
    sender(TerminalTabState::changeDirectoryCommand(path));
    return NavigateOutcome::sent;
}

// The sources are tried in a fixed order and the first that applies answers: the browser's
// listing, the local disk, ssh, then the history. Without a selected session the list is empty.
QFuture<QList<RemotePathSuggestion>> completions(AppState &state, const SessionToolbarValues &values,
                                                 const QString &query,
                                                 const PathCompletion::RemoteListingOptions &options)
{
    if (!values.selectedTabSessionId)
        return ready({});
    const QUuid id = *values.selectedTabSessionId;
    const std::optional<WorkspaceTab> tab = state.tabs().selectedTab();
    // Looked up by session and not by tab kind, so a terminal tab whose session also has a browser
    // runtime with a complete callback uses that listing and skips ssh.
    const RemoteBrowserRuntime *browser = state.files().remoteBrowser(id);
    const bool hasBrowserListing = browser && browser->complete;
    diagnostic(u"AC",
               QStringLiteral("requestCompletions prefix='%1' tabKind=%2 sftpCB=%3")
                   .arg(query, tab ? toRaw(tab->kind()) : QStringLiteral("nil"),
                        hasBrowserListing ? QStringLiteral("true") : QStringLiteral("false")));

    if (hasBrowserListing) {
        // QPromise can't be copied, so a shared pointer lets the callback own it while this
        // function returns the future.
        auto promise = std::make_shared<QPromise<QList<RemotePathSuggestion>>>();
        promise->start();
        QCoro::connect(browser->complete(query), &state, [promise, query](const QList<RemotePathSuggestion> &list) {
            diagnostic(u"AC", QStringLiteral("SFTP callback → %1 results for '%2'").arg(list.size()).arg(query));
            AppLogger::shared().activity(
                QStringLiteral("SFTP autocomplete '%1' → %2 result(s), source: remote-sftp-listing")
                    .arg(query, QString::number(list.size())),
                LogSource::files);
            promise->addResult(list);
            promise->finish();
        });
        return promise->future();
    }
    // Stops here so that a file browser without a listing doesn't fall through to the terminal
    // sources below.
    if (values.isSFTPTab()) {
        diagnostic(u"AC", QStringLiteral("isSFTP=true but no callback yet — returning empty"));
        return ready({});
    }
    const std::optional<Session> session = state.tabs().selectedTerminalSession();
    if (session && session->type == SessionType::local) {
        diagnostic(u"AC", QStringLiteral("local session — listing '%1' via FileManager").arg(query));
        const QList<RemotePathSuggestion> list = PathCompletion::listLocalDirectories(query);
        diagnostic(u"AC", QStringLiteral("local → %1 results for '%2'").arg(list.size()).arg(query));
        return ready(list);
    }
    // Sessions that are neither local nor ssh, and a missing terminal session, have only the
    // visited directories to offer.
    if (!session || session->type != SessionType::ssh)
        return ready(PathCompletion::historySuggestions(historyStack(state, id), query));

    diagnostic(u"AC", QStringLiteral("SSH session — trying live completions for '%1'").arg(query));
    QFuture<QStringList> listing = PathCompletion::listRemoteDirectories(*session, query, options);
    // A bar that gives up cancels what it holds; the listing runs to its end all the same and
    // its result is dropped.
    auto promise = std::make_shared<QPromise<QList<RemotePathSuggestion>>>();
    promise->start();
    // With state as context, the continuations run in its thread and not at all once it is
    // destroyed, which is what makes the captured reference usable.
    listing
        .then(&state,
              [promise, &state, id, query](const QStringList &paths) {
                  if (!paths.isEmpty()) {
                      diagnostic(u"AC", QStringLiteral("SSH live → %1 results for '%2'").arg(paths.size()).arg(query));
                      promise->addResult(PathCompletion::suggestionsFromPaths(paths));
                  } else {
                      diagnostic(
                          u"AC",
                          QStringLiteral("SSH live returned empty — falling back to history for '%1'").arg(query));
                      // The directories visited while ssh was listing count too.
                      promise->addResult(PathCompletion::historySuggestions(historyStack(state, id), query));
                  }
                  promise->finish();
              })
        .onCanceled(&state, [promise] { promise->finish(); });
    return promise->future();
}

} // namespace obre::SessionToolbarActions
