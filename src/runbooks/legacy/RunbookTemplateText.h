#pragma once

#include "runbooks/legacy/RunbookDefinition.h"
#include "runbooks/drivers/RunbookPlaceholders.h"
#include "security/ArgumentValidator.h"

#include <QMap>
#include <QString>

#include <expected>

namespace obre {

// Fills "{{host.name}}", "{{tunnel.localPort}}", "{{param.key}}", "{{key}}" and the rest of a
// command so that no value can become shell code: the command that comes back sets each
// value as a variable first ("export OBRE_V_1=…") and refers to it where the placeholder
// stood (fillScriptPlaceholders). A value is not scanned again; a host target's host, user or
// port that the shared validator refuses stops the command, as does a placeholder in a place
// no reference holds. Placeholders of another target case and unknown keys stay as they are.
std::expected<QString, RunbookPlaceholderError> substituteVariables(const RunbookExecutionTarget &target,
                                                                   const QString &text,
                                                                   const QMap<QString, QString> &parameterValues);
// Why a command was refused, in words.
QString refusalText(const RunbookPlaceholderError &error);

// Replaces every line naming a credential-like word, every line of a private-key block, and
// the user information of rtsp addresses by "[redacted]". Pure; any thread.
QString redactSensitiveOutput(const QString &text);

} // namespace obre
