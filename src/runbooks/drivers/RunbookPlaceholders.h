#pragma once

#include "runbooks/model/RunbookResolvedTarget.h"
#include "security/ArgumentValidator.h"

#include <QMap>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// Why a script's placeholders could not be filled.
struct RunbookPlaceholderError {
    enum class Case {
        targetValueRefused, // a host, user or port the shared validator refuses
        arithmetic,         // bash would evaluate the value as an expression
        quotedHereDocument, // the body of <<'EOF' takes no values
    };

    Case kind = Case::targetValueRefused;
    QString placeholder;     // the placeholder as written, "{{input.v}}"
    ArgumentProblem problem; // targetValueRefused

    QString description() const;
    bool operator==(const RunbookPlaceholderError &other) const
    {
        return kind == other.kind && placeholder == other.placeholder && problem.field == other.problem.field
               && problem.error == other.problem.error;
    }
};

// A script whose placeholders stand as references to variables, and those variables' values.
struct RunbookFilledScript {
    QString script;
    QMap<QString, QString> variables; // "OBRE_V_<n>" → value

    bool operator==(const RunbookFilledScript &) const = default;
};

// Fills a bash script's placeholders so that no value can ever become shell code: each value
// is handed to the script as a variable (the same name for every use of one placeholder), and
// the placeholder becomes a reference the shell expands as data, written for the place it
// stands in: "${OBRE_V_1}" where it stands bare, ${OBRE_V_1} inside double quotes, an
// unquoted here-document or a comment, '"${OBRE_V_1}"' inside single quotes. A placeholder
// in arithmetic or in a quoted here-document, where no reference holds, is refused; so is a
// host, user or port the shared validator refuses. Unknown placeholders stay as they are.
std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &script, const RunbookResolvedTarget &target, const QMap<QString, QString> &inputs,
                       const QMap<QString, QString> &outputs);

// The same for any placeholder names: `valueOf` answers a name's value, or nothing for a name
// that stays as it is.
std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &script, const std::function<std::optional<QString>(const QString &name)> &valueOf);

// "export NAME=value" lines for the variables, values quoted so that bash reads them back as
// they are and a terminal that shows the lines gets no control characters.
QString exportLines(const QMap<QString, QString> &variables);

// Fills "{{host.hostname}}", "{{cluster.namespace}}", "{{input.k}}", "{{output.k}}" and the
// rest of the value of one environment variable (handed over as a whole: target values go in
// as they are, inputs and outputs shell-quoted), in one left-to-right pass: a value that itself
// holds a placeholder is not expanded again. A host, user or port the shared validator refuses
// stops the step. Unknown placeholders stay as they are. Never for a script: see
// fillScriptPlaceholders.
std::expected<QString, ArgumentProblem> substituteTargetPlaceholders(const QString &text,
                                                                    const RunbookResolvedTarget &target,
                                                                    const QMap<QString, QString> &inputs,
                                                                    const QMap<QString, QString> &outputs);

// One left-to-right pass over "{{name}}": each name `valueOf` knows is replaced by its value,
// which is never scanned again; every other "{{" stays as it is.
QString fillPlaceholders(const QString &text, const std::function<std::optional<QString>(QStringView name)> &valueOf);

} // namespace obre
