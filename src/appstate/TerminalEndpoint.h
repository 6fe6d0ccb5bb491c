#pragma once

#include "model/WorkspaceTab.h"
#include "security/CheckedArguments.h"
#include "terminal/TerminalContext.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>

namespace obre {

// The ssh hop to the machine a terminal tab's own session connects to, over the terminal's
// master connection; refused when the tab's saved host, user or port is one ssh can't be
// given (a stored 0 stands for 22).
std::expected<SshHop, ArgumentProblem> terminalEndpointHop(const WorkspaceTab &tab);
// The names the terminal's host goes by: the session's name and its host.
QSet<QString> terminalHostAliases(const WorkspaceTab *tab);

// The hops of an attachment as its diagnostic lines show them, one line per hop.
QString hopDiagnosticLine(qsizetype index, const SshHop &hop);
QStringList hopDiagnosticLines(const QList<SshHop> &hops);

} // namespace obre
