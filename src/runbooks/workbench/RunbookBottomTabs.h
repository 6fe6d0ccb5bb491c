#pragma once

#include "model/Session.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QList>
#include <QString>

namespace obre {

// What the bottom panel's tab strip holds for the workbench's current state.
struct RunbookBottomTabs {
    using Tab = RunbookWorkspaceState::BottomTab;

    qint64 sshTargetCount = 0; // selected SSH and Telnet sessions
    qint64 rdpTargetCount = 0; // selected RDP sessions

    // Targets that are not sessions, or whose session is gone, count for nothing.
    static RunbookBottomTabs of(const RunbookWorkspaceState &workspace, const QList<Session> &sessions);

    // PROBLEMS, OUTPUT, TERMINAL, SSH and RDP (only with such targets), AUDIT, TIMELINE, RUNS,
    // PIPELINE. The selected tab's pane shows also when its tab is not in the strip.
    QList<Tab> visible() const;
    // 0: no badge.
    qint64 badge(Tab tab, qint64 problemCount, qint64 liveChangeCount) const;
    static QString title(Tab tab);
};

} // namespace obre
