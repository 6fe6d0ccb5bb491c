#pragma once

#include "model/WorkspaceTab.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace obre {

class TabKindRegistry;

// What the right-hand dashboard column shows for the selected tab.
enum class RightColumnContent {
    remoteDesktopInfo,
    clusterInspector,
    webDashboard,
    hostDashboard,
    unavailable, // a session whose type has no dashboard; `reason` says why
    noSession,
};

struct RightColumnChoice {
    RightColumnContent content = RightColumnContent::noSession;
    // The selected tab the content is about; none for the "No session selected" placeholder.
    std::optional<WorkspaceTab> tab;
    // What the panel is about: a new subject builds the panel anew (the remote-desktop panel
    // and the host dashboard by session, the web dashboard by tab, the inspector by cluster).
    QUuid subject;
    QString reason;

    // The same panel serves both.
    bool operator==(const RightColumnChoice &other) const
    {
        return content == other.content && subject == other.subject && reason == other.reason;
    }
};

// The first tab whose id is the selected id; none when there is no such tab.
const WorkspaceTab *selectedTab(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selectedId);

// Each kind says through its descriptor what stands beside it; a session's dashboard then
// depends on the session's type.
RightColumnChoice chooseRightColumn(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selectedId,
                                    const TabKindRegistry &kinds);

} // namespace obre
