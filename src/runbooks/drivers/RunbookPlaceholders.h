#pragma once

#include "runbooks/model/RunbookResolvedTarget.h"
#include "runbooks/model/RunbookVocabulary.h"
#include "security/ArgumentValidator.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// Why a script's placeholders could not be filled.
struct RunbookPlaceholderError {
    enum class Case {
        targetValueRefused, // a host, user or port the shared validator refuses
        notAnInteger,       // bash evaluates the value as arithmetic: only a plain integer goes
        notAName,           // bash takes the value as a variable's name: only a plain name goes
        leadingDash,        // a value beginning with "-" would be read as an option
        testOperator,       // "-v" or "-R" would be read as an operator of test
        runsAsCode,         // bash would run the value as code: no value goes
        quotedHereDocument, // the body of <<'EOF' takes no values
        nulCharacter,       // no shell variable or argument carries a NUL
    };

    Case kind = Case::targetValueRefused;
    QString placeholder;     // the placeholder as written, "{{input.v}}"
    ArgumentProblem problem; // targetValueRefused
    int line = 0;            // of the script, counted from 1; 0 for none
    QString place;           // where it stands: "an arithmetic expression"

    static RunbookPlaceholderError targetRefused(ArgumentProblem problem)
    {
        RunbookPlaceholderError error;
        error.problem = std::move(problem);
        return error;
    }

    QString description() const;
    // The description after the line it is about: "line 3: …".
    QString located() const;
    bool operator==(const RunbookPlaceholderError &other) const
    {
        return kind == other.kind && placeholder == other.placeholder && problem.field == other.problem.field
            && problem.error == other.problem.error && line == other.line && place == other.place;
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
// unquoted here-document or a comment, '"${OBRE_V_1}"' inside single quotes. Where bash does
// more with the word than read it (scanBashPlaceholders), the value must be what the place
// takes: a plain integer in arithmetic, a plain name where a variable is named, no leading "-"
// where an option would be read; a place that runs its words as code (eval, bash -c, a pipe
// into a shell, the command's name, another program's code such as awk's program or python's
// -c, an argument of a program not known to take data…) and a quoted here-document take none. A value holding a
// NUL is refused, and so is a host, user or port the shared validator refuses. Unknown
// placeholders stay as they are.
std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &script, const RunbookResolvedTarget &target, const QMap<QString, QString> &inputs,
                       const QMap<QString, QString> &outputs);

// The same for any placeholder names: `valueOf` answers a name's value, or nothing for a name
// that stays as it is.
std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &script, const std::function<std::optional<QString>(const QString &name)> &valueOf);

// The first placeholder of a step's bash script that no value could fill, found without the
// values ("{{input.k}}", "{{output.k}}" and the target's placeholders count).
std::optional<RunbookPlaceholderError> refusedPlaceholder(const QString &script);

// How a runtime's steps take their values: as a bash script, or as one program's command line
// run without a shell (kubectl).
enum class RunbookScriptForm { bashScript, commandLine };
RunbookScriptForm runbookScriptForm(RunbookRuntime runtime);

// A one-line command split into its words as a program's arguments are (QProcess's rules),
// then each placeholder filled inside its word: a value never splits or joins words, and a
// value that would begin a word with "-" (an option the line did not write) is refused, but
// after a "--" word. A value the words would run as code is refused as in a bash script (the
// command after "--" of "kubectl exec", behind env, timeout, a shell's -c, an interpreter's
// program…), and so is a value holding a NUL.
std::expected<QStringList, RunbookPlaceholderError> fillCommandWords(const QString &line,
                                                                     const RunbookResolvedTarget &target,
                                                                     const QMap<QString, QString> &inputs,
                                                                     const QMap<QString, QString> &outputs);

// The first placeholder of a step's command line that no value could fill: one the program,
// or the command run after "--", would run as code.
std::optional<RunbookPlaceholderError> refusedCommandPlaceholder(const QString &line);

// "export NAME=value" lines for the variables, values quoted so that bash reads them back as
// they are and a terminal that shows the lines gets no control characters.
QString exportLines(const QMap<QString, QString> &variables);

// Fills "{{host.hostname}}", "{{cluster.namespace}}", "{{input.k}}", "{{output.k}}" and the
// rest of the value of one environment variable (handed over as a whole: target values go in
// as they are, inputs and outputs shell-quoted), in one left-to-right pass: a value that itself
// holds a placeholder is not expanded again. A host, user or port the shared validator refuses
// stops the step, and so does a value holding a NUL. Unknown placeholders stay as they are.
// Never for a script: see fillScriptPlaceholders.
std::expected<QString, RunbookPlaceholderError> substituteTargetPlaceholders(const QString &text,
                                                                             const RunbookResolvedTarget &target,
                                                                             const QMap<QString, QString> &inputs,
                                                                             const QMap<QString, QString> &outputs);

// One left-to-right pass over "{{name}}": each name `valueOf` knows is replaced by its value,
// which is never scanned again; every other "{{" stays as it is.
QString fillPlaceholders(const QString &text, const std::function<std::optional<QString>(QStringView name)> &valueOf);

} // namespace obre
