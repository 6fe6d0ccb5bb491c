#pragma once

#include "runbooks/legacy/RunbookDefinition.h"
#include "security/ArgumentValidator.h"

#include <QMap>
#include <QString>

#include <expected>

namespace obre {

// Fills "{{host.name}}", "{{tunnel.localPort}}", "{{param.key}}", "{{key}}" and the rest in
// one left-to-right pass: every value goes in shell-quoted and is not scanned again, and a
// host target's host, user or port that the shared validator refuses stops the command.
// Placeholders of another target case and unknown keys stay as they are.
std::expected<QString, ArgumentProblem> substituteVariables(const RunbookExecutionTarget &target, const QString &text,
                                                            const QMap<QString, QString> &parameterValues);

// Replaces every line naming a credential-like word, every line of a private-key block, and
// the user information of rtsp addresses by "[redacted]". Pure; any thread.
QString redactSensitiveOutput(const QString &text);

} // namespace obre
