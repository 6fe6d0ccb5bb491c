#pragma once

// What the home of an outside runbook run holds before the program starts: one saved SSH
// session and one runbook of bash steps, written through the program's own stores.

#include <QString>

namespace obre::bench {

inline QString runbookStepScript(int i)
{
    return QStringLiteral("echo step %1 on $(hostname)\n").arg(i + 1);
}

// Run in the environment of the throwaway home (its data folder is where the program reads):
// writes the session "name" at 127.0.0.1:`port` as `user` in DEV and a runbook of `steps`
// steps named `runbook`. 0 on success; the reason on standard error otherwise.
int seedRunbookHome(const QString &session, quint16 port, const QString &user, const QString &runbook, int steps);

} // namespace obre::bench
