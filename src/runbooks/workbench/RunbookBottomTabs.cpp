/*
 * Works out which tabs the bottom panel offers, with their titles and badge numbers. of() counts
 * the selected remote sessions by kind; visible() and badge() then read those counts. They are a
 * snapshot, so of() has to run again when the selection or the session list changes.
 */
#include "runbooks/workbench/RunbookBottomTabs.h"

#include <algorithm>

namespace obre {

RunbookBottomTabs RunbookBottomTabs::of(const RunbookWorkspaceState &workspace, const QList<Session> &sessions)
{
    RunbookBottomTabs tabs;
    for (const TargetIdent &ident : workspace.selectedTargets()) {
        if (ident.kind != TargetIdent::Kind::session)
            continue;
        const auto session = std::find_if(sessions.cbegin(), sessions.cend(),
                                          [&](const Session &s) { return s.id == ident.id; });
        if (session == sessions.cend())
            continue;
        // Telnet shares the SSH count: two SSH sessions and one Telnet session give 3. Session
        // types other than these and RDP add to neither count.
        if (session->type == SessionType::ssh || session->type == SessionType::telnet)
            ++tabs.sshTargetCount;
        else if (session->type == SessionType::rdp)
            ++tabs.rdpTargetCount;
    }
    return tabs;
}

QList<RunbookBottomTabs::Tab> RunbookBottomTabs::visible() const
{
    QList<Tab> tabs{Tab::problems, Tab::output, Tab::terminal};
    if (sshTargetCount > 0)
        tabs << Tab::ssh;
    if (rdpTargetCount > 0)
        tabs << Tab::rdp;
    // Appended after the optional tabs, so their positions shift with the selection; find a tab by
    // its value, not its index.
    tabs << Tab::audit << Tab::timeline << Tab::runs << Tab::diagram;
    return tabs;
}

qint64 RunbookBottomTabs::badge(Tab tab, qint64 problemCount, qint64 liveChangeCount) const
{
    switch (tab) {
    case Tab::problems:
        return problemCount;
    case Tab::ssh:
        return sshTargetCount;
    case Tab::rdp:
        return rdpTargetCount;
    case Tab::timeline:
        return liveChangeCount;
    // Output, terminal, audit, runs and diagram have no number to show.
    default:
        return 0;
    }
}

QString RunbookBottomTabs::title(Tab tab)
{
    switch (tab) {
    case Tab::problems:
        return QStringLiteral("Problems");
    case Tab::output:
        return QStringLiteral("Output");
    case Tab::terminal:
        return QStringLiteral("Terminal");
    case Tab::ssh:
        return QStringLiteral("SSH");
    case Tab::rdp:
        return QStringLiteral("RDP");
    case Tab::audit:
        return QStringLiteral("Audit");
    case Tab::timeline:
        return QStringLiteral("Timeline");
    case Tab::runs:
        return QStringLiteral("Runs");
    // The title differs from the enumerator's name here.
    case Tab::diagram:
        return QStringLiteral("Pipeline");
    }
    return {};
}

} // namespace obre
