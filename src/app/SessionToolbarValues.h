#pragma once

#include "modules/TabKinds.h"
#include "model/Session.h"
#include "model/WorkspaceTab.h"
#include "web/WebSecurityState.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace obre {

class AppState;

// What the navigation bar above the workspace shows, derived afresh from the window model:
// back and forward with their tooltips (pages on a web tab, directories otherwise) and the
// address bar's inputs.
struct SessionToolbarValues {
    std::optional<TabKind> selectedTabKind;
    // What back, forward and the address bar follow: the selected kind's.
    TabNavigation navigation = TabNavigation::terminalDirectories;
    std::optional<QUuid> selectedTabSessionId;
    std::optional<QUuid> selectedTabId;
    bool canGoBack = false;
    bool canGoForward = false;
    QString backTip;
    QString forwardTip;
    bool hasSplit = false;
    SidebarSection sidebarSection = SidebarSection::sessions;
    bool activeWebIsLoading = false;
    std::optional<Session> addressBarSession;
    std::optional<QString> addressBarPath;
    // The cluster a program tab reaches (a shell in one of its pods).
    std::optional<QString> addressBarCluster;
    bool isFavorite = false;
    std::optional<QString> webDisplayURL;
    std::optional<QString> localFilePath;
    std::optional<QUrl> webURL;
    WebSecurityState webSecurityState;

    static SessionToolbarValues from(const AppState &state);

    // The reload button: "xmark"/"Stop loading" on a loading web page.
    QString reloadIcon() const;
    QString reloadTip() const;
    bool canReload() const;
    bool isSFTPTab() const { return selectedTabKind && navigation == TabNavigation::remoteDirectories; }
    bool isWebTab() const { return selectedTabKind && navigation == TabNavigation::webPages; }

    // What the toolbar shows: every field but the page address, whose change alone draws
    // nothing new (the shown address is webDisplayURL). The window redraws the toolbar only
    // when this changes.
    bool operator==(const SessionToolbarValues &other) const;
};

// A web address as the address bar shows it: without user and password.
QString webDisplayText(const QUrl &url);

} // namespace obre
