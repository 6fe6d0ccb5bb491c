/*
 * Takes a snapshot of what the toolbar shows from the application state and answers questions
 * about it. from() identifies the selected tab and its navigation first, because the tests for web
 * and SFTP tabs read those fields, and then fills either the page values or the directory values.
 * The reload methods work from the finished snapshot alone. Two snapshots are compared with
 * operator== to tell whether a redraw is needed.
 */
#include "app/SessionToolbarValues.h"

#include "appstate/AppState.h"

namespace obre {

QString webDisplayText(const QUrl &url)
{
    if (!url.isValid())
        return url.toString();
    QUrl shown = url;
    shown.setUserInfo({});
    const QString text = shown.toString();
    return text.isEmpty() ? url.toString() : text;
}

SessionToolbarValues SessionToolbarValues::from(const AppState &state)
{
    SessionToolbarValues v;
    const WorkspaceTab *selected = nullptr;
    for (const WorkspaceTab &tab : state.tabs().activeTabs())
        if (state.tabs().selectedTabId() == tab.id) {
            selected = &tab;
            break;
        }
    // Null exactly when selected is null, so a test of selected covers both pointers below.
    const TabKindDescriptor *kind = selected ? &TabKindRegistry::builtIn().of(selected->kind()) : nullptr;
    if (selected) {
        v.selectedTabKind = selected->kind();
        v.navigation = kind->navigation;
        v.selectedTabSessionId = selected->session.id;
        v.selectedTabId = selected->id;
    }
    v.hasSplit = state.tabs().splitState().has_value();
    v.sidebarSection = state.navigation().sidebarSection();
    const ActiveWebMirror &web = state.webMirror();
    v.activeWebIsLoading = web.activeWebIsLoading();

    const bool isWeb = v.isWebTab();
    const bool isSFTP = v.isSFTPTab();
    // Read for every kind of tab, so webURL can be set while another kind is selected. Only a web
    // tab falls back to the address stored in the tab.
    std::optional<QUrl> pageURL = web.activeWebURL();
    if (!pageURL && isWeb)
        pageURL = selected->web() ? selected->web()->url : std::nullopt;
    v.webURL = pageURL;

    // A web tab is complete here. The early return leaves the address bar's session and path, the
    // favourite flag and the local path at their defaults.
    if (isWeb) {
        v.canGoBack = web.activeWebCanGoBack();
        v.canGoForward = web.activeWebCanGoForward();
        v.backTip = v.canGoBack ? QStringLiteral("Go back") : QStringLiteral("No previous page");
        v.forwardTip = v.canGoForward ? QStringLiteral("Go forward") : QStringLiteral("No next page");
        v.webDisplayURL = pageURL ? webDisplayText(*pageURL) : QString();
        v.webSecurityState = web.activeWebSecurityState();
        return v;
    }

    const std::optional<QUuid> sessionId = v.selectedTabSessionId;
    // isSFTP implies a selected tab, and the session id is set together with it, so selected can
    // be dereferenced in that branch. File browsers keep a history per tab, terminals per session.
    const std::optional<DirHistory> shownHistory = !sessionId ? std::nullopt
        : isSFTP                                              ? state.files().tabRemoteHistory(selected->id, *sessionId)
                                                              : state.terminals().history(*sessionId);
    if (shownHistory) {
        const DirHistory &history = *shownHistory;
        v.canGoBack = history.index > 0;
        // With three directories and index 1, back leads to entry 0 and forward to entry 2. An
        // empty stack gives a size minus one of -1, so forward stays false. The two flags also
        // guard the at() calls below.
        v.canGoForward = history.index < history.stack.size() - 1;
        if (v.canGoBack)
            v.backTip = QStringLiteral("Go back to ") + history.stack.at(history.index - 1);
        if (v.canGoForward)
            v.forwardTip = QStringLiteral("Go forward to ") + history.stack.at(history.index + 1);
    }
    // Runs without a history too, so a disabled button still has a tooltip.
    if (!v.canGoBack)
        v.backTip = QStringLiteral("No previous directory");
    if (!v.canGoForward)
        v.forwardTip = QStringLiteral("No forward directory");

    // Other kinds leave the session unset, which also makes canReload() false for them.
    if (selected && (isSFTP || kind->isTerminal))
        v.addressBarSession = selected->session;
    // A known cluster id without a name still marks the tab as reaching a cluster, under a generic
    // word.
    if (const TerminalTabData *program = selected ? selected->terminal() : nullptr;
        program && program->kubernetesClusterId)
        v.addressBarCluster = program->kubernetesClusterName.value_or(QStringLiteral("Cluster"));
    if (sessionId) {
        const std::optional<QString> path =
            isSFTP ? state.files().tabRemotePath(selected->id, *sessionId) : state.terminals().path(*sessionId);
        if (path)
            v.addressBarPath = *path;
    }
    // The flag is read from the inventory's entry, not from the tab's copy of the session. A
    // session the inventory doesn't hold stays unmarked.
    if (v.addressBarSession)
        for (const Session &saved : state.inventory().sessions())
            if (saved.id == v.addressBarSession->id) {
                v.isFavorite = saved.isFavorite;
                break;
            }
    // contains() comes first so that the lookup is made only for a session that has a path; the
    // stored URL is then turned into a plain file path.
    if (selected && kind->navigation == TabNavigation::localDirectories && sessionId
        && state.files().localFilePaths.contains(*sessionId))
        v.localFilePath = state.files().localFilePaths[*sessionId].toLocalFile();
    return v;
}

QString SessionToolbarValues::reloadIcon() const
{
    return isWebTab() && activeWebIsLoading ? QStringLiteral("xmark") : QStringLiteral("arrow.clockwise");
}

QString SessionToolbarValues::reloadTip() const
{
    if (isWebTab())
        return activeWebIsLoading ? QStringLiteral("Stop loading") : QStringLiteral("Reload page");
    if (isSFTPTab())
        return QStringLiteral("Refresh directory listing");
    return QStringLiteral("Reconnect session");
}

// For a web tab, having an address is enough. Among terminals only ssh ones qualify, so a local
// shell offers no reconnect.
bool SessionToolbarValues::canReload() const
{
    if (isWebTab())
        return webURL.has_value();
    if (isSFTPTab())
        return addressBarSession.has_value();
    return addressBarSession && addressBarSession->type == SessionType::ssh;
}

// Only the presence of webURL is compared, because canReload() depends on it. navigation is left
// out since the tab kind determines it. A new field the toolbar shows must be added here, or a
// change to it alone goes unnoticed.
bool SessionToolbarValues::operator==(const SessionToolbarValues &o) const
{
    return selectedTabKind == o.selectedTabKind && selectedTabSessionId == o.selectedTabSessionId && selectedTabId == o.selectedTabId
        && canGoBack == o.canGoBack && canGoForward == o.canGoForward && backTip == o.backTip
        && forwardTip == o.forwardTip && hasSplit == o.hasSplit && sidebarSection == o.sidebarSection
        && activeWebIsLoading == o.activeWebIsLoading && addressBarSession == o.addressBarSession
        && addressBarPath == o.addressBarPath && addressBarCluster == o.addressBarCluster && isFavorite == o.isFavorite && webDisplayURL == o.webDisplayURL
        && localFilePath == o.localFilePath && webURL.has_value() == o.webURL.has_value() && webSecurityState == o.webSecurityState;
}

} // namespace obre
