#pragma once

#include "runbooks/model/RunbookResolvedTarget.h"
#include "security/ArgumentValidator.h"

#include <QMap>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// Where the filled text goes: a script bash reads, or the value of one environment variable
// (which is handed over as a whole, so target values go in as they are).
enum class PlaceholderUse { script, variableValue };

// Fills "{{host.hostname}}", "{{cluster.namespace}}", "{{input.k}}", "{{output.k}}" and the
// rest in one left-to-right pass: a value that itself holds a placeholder is not expanded
// again. Values go in shell-quoted (target values only in scripts); a host, user or port the
// shared validator refuses stops the step. Unknown placeholders stay as they are.
std::expected<QString, ArgumentProblem> substituteTargetPlaceholders(const QString &text,
                                                                    const RunbookResolvedTarget &target,
                                                                    const QMap<QString, QString> &inputs,
                                                                    const QMap<QString, QString> &outputs,
                                                                    PlaceholderUse use = PlaceholderUse::script);

// One left-to-right pass over "{{name}}": each name `valueOf` knows is replaced by its value,
// which is never scanned again; every other "{{" stays as it is.
QString fillPlaceholders(const QString &text, const std::function<std::optional<QString>(QStringView name)> &valueOf);

} // namespace obre
