/*
 * Fills the {{name}} placeholders of a runbook step from its target, inputs and outputs, or
 * returns an error that says which placeholder was refused and why. A bash script is scanned
 * first, and its values travel beside it as variables, which exportLines can write out as shell
 * text. A command line is split into words before any value goes in, and the value of one
 * environment variable is filled by plain text replacement. These step routes share targetValues
 * for the target's fields. Two further checks judge a step before its values exist, using the same
 * scan as the filling, so a placeholder can be refused early.
 */
#include "runbooks/drivers/RunbookPlaceholders.h"

#include "runbooks/drivers/BashPlaceholderScan.h"

#include "core/ShellQuoting.h"
#include "model/EnvironmentID.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace obre {

namespace {

std::expected<QHash<QString, QString>, ArgumentProblem> targetValues(const RunbookResolvedTarget &target)
{
    QHash<QString, QString> values;
    switch (target.kind) {
    case RunbookResolvedTarget::Kind::session: {
        const Session &session = target.session;
        auto host = ArgumentValidator::host(session.host);
        if (!host)
            return std::unexpected(host.error());
        auto user = ArgumentValidator::user(session.username);
        if (!user)
            return std::unexpected(user.error());
        auto port = ArgumentValidator::sessionPort(session);
        if (!port)
            return std::unexpected(port.error());
        values.insert(QStringLiteral("host.name"), session.name);
        values.insert(QStringLiteral("host.hostname"), *host);
        values.insert(QStringLiteral("host.username"), *user);
        values.insert(QStringLiteral("host.port"), QString::number(session.port));
        values.insert(QStringLiteral("host.environment"), environments.toRaw(session.environment));
        break;
    }
    case RunbookResolvedTarget::Kind::kubernetesCluster:
        values.insert(QStringLiteral("cluster.name"), target.displayName);
        values.insert(QStringLiteral("cluster.context"), target.contextName);
        break;
    case RunbookResolvedTarget::Kind::operatorLocal:
        values.insert(QStringLiteral("host.name"), target.displayName);
        values.insert(QStringLiteral("host.environment"), environments.toRaw(target.environment));
        break;
    }
    // A target chosen for one namespace (an automation's change) names that one: "default"
    // would point its steps at another namespace's objects.
    values.insert(QStringLiteral("cluster.namespace"),
                  target.clusterNamespace.isEmpty() ? QStringLiteral("default") : target.clusterNamespace);
    return values;
}

// One character long, not empty: contains() with an empty string is true for every text, so each
// value would be refused.
const QString nul = QString(QChar(0));

RunbookPlaceholderError errorAt(RunbookPlaceholderError::Case kind, const QString &placeholder, int line,
                                QString place = {})
{
    RunbookPlaceholderError error;
    error.kind = kind;
    error.placeholder = placeholder;
    error.line = line;
    error.place = std::move(place);
    return error;
}

// An optional sign and ASCII digits: "-12" and "007" pass, while "1+1", "x" and the empty string
// fail. The last three matter because arithmetic would evaluate them instead of reading them as
// one number.
bool isPlainInteger(const QString &value)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    return integer.match(value).hasMatch();
}

bool isPlainName(const QString &value)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(value).hasMatch();
}

// Why the value cannot go where the placeholder stands, or nothing.
std::optional<RunbookPlaceholderError> refusal(const BashPlaceholderUse &use, const std::optional<QString> &value)
{
    using Case = RunbookPlaceholderError::Case;
    using Need = BashPlaceholderUse::Need;
    // The name is put back between its braces, so that the error shows the placeholder as the
    // step's author wrote it.
    const QString placeholder = QStringLiteral("{{") + use.name + QStringLiteral("}}");
    // The line of the use goes before the whole text: the place leaves it out.
    const auto place = [&](unsigned need) {
        return use.why.value(need).replace(QStringLiteral(" (line %1)").arg(use.line), QString());
    };
    // The order of the tests decides which error is reported when several apply. What depends on
    // the place alone comes before the rules on the value's form, so that an author is not told to
    // correct a value that no correction would make acceptable.
    if (value && value->contains(nul))
        return errorAt(Case::nulCharacter, placeholder, use.line);
    if (use.quoting == BashPlaceholderUse::Quoting::quotedHereBody)
        return errorAt(Case::quotedHereDocument, placeholder, use.line);
    const unsigned strictest = use.strictest();
    if (strictest == Need::code) {
        // strictest() can answer code although the code bit is not among the needs. The wording of
        // the place is then taken from the integer need.
        const unsigned need = use.needs & Need::code ? Need::code : Need::integer;
        return errorAt(Case::runsAsCode, placeholder, use.line, place(need));
    }
    // Without a value only the place can be judged. refusedPlaceholder depends on this exit: it
    // passes no value, and so gets back a quoted here-document or a place that runs code, and no
    // other error.
    if (!value)
        return std::nullopt;
    if ((use.needs & Need::integer) && !isPlainInteger(*value))
        return errorAt(Case::notAnInteger, placeholder, use.line, place(Need::integer));
    if ((use.needs & Need::identifier) && !isPlainName(*value))
        return errorAt(Case::notAName, placeholder, use.line, place(Need::identifier));
    // This test comes before the one for test's operators, so where a place has both needs, "-v"
    // is reported as a leading dash.
    if ((use.needs & Need::notOption) && value->startsWith(u'-'))
        return errorAt(Case::leadingDash, placeholder, use.line, place(Need::notOption));
    if ((use.needs & Need::notTestOperator) && (*value == u"-v" || *value == u"-R"))
        return errorAt(Case::testOperator, placeholder, use.line, place(Need::notTestOperator));
    return std::nullopt;
}

// Writes the reference so that the quoting around it is the same after it as before. The caller
// must have passed the use through refusal() first: a quoted here-document would keep the
// reference as literal text.
QString reference(const BashPlaceholderUse &use)
{
    const QString reference = QStringLiteral("${") + use.variable + u'}';
    switch (use.quoting) {
    case BashPlaceholderUse::Quoting::bare:
        return u'"' + reference + u'"';
    // Closes the single quotes, expands inside double quotes, then opens single quotes again: 'a
    // {{x}} b' becomes 'a '"${OBRE_V_1}"' b', still one word for bash.
    case BashPlaceholderUse::Quoting::singleQuoted:
        return QStringLiteral("'\"") + reference + QStringLiteral("\"'");
    // The string has to be reopened with $' and not with ', or the escapes in the rest of it, such
    // as \n, would no longer be decoded.
    case BashPlaceholderUse::Quoting::ansiQuoted:
        return QStringLiteral("'\"") + reference + QStringLiteral("\"$'");
    // No quotes are added here: inside double quotes they would end the string, and in a
    // here-document they would show up in the text.
    case BashPlaceholderUse::Quoting::doubleQuoted:
    case BashPlaceholderUse::Quoting::comment:
    case BashPlaceholderUse::Quoting::hereBody:
    case BashPlaceholderUse::Quoting::arithmetic:
    case BashPlaceholderUse::Quoting::quotedHereBody:
        break;
    }
    return reference;
}

// The names a second-generation step's placeholders have, whatever the values.
bool isStepPlaceholder(QStringView name)
{
    static const QStringList target{QStringLiteral("host.name"),        QStringLiteral("host.hostname"),
                                    QStringLiteral("host.username"),    QStringLiteral("host.port"),
                                    QStringLiteral("host.environment"), QStringLiteral("cluster.name"),
                                    QStringLiteral("cluster.context"),  QStringLiteral("cluster.namespace")};
    // "input." has 6 characters and "output." has 7, so the size tests ask for at least one
    // character of key. All eight target names count whatever the target's kind, because the
    // target is not known at this point.
    return (name.startsWith(u"input.") && name.size() > 6) || (name.startsWith(u"output.") && name.size() > 7)
        || target.contains(name);
}

// The function returned holds references to the three maps, not copies, so they must outlive it. A
// name that begins with "input." or "output." is looked up in its own map and never falls through
// to the target's values.
std::function<std::optional<QString>(const QString &)> stepValues(const QHash<QString, QString> &fromTarget,
                                                                  const QMap<QString, QString> &inputs,
                                                                  const QMap<QString, QString> &outputs)
{
    return [&fromTarget, &inputs, &outputs](const QString &name) -> std::optional<QString> {
        if (name.startsWith(u"input.")) {
            if (auto it = inputs.constFind(name.mid(6)); it != inputs.cend())
                return *it;
        } else if (name.startsWith(u"output.")) {
            if (auto it = outputs.constFind(name.mid(7)); it != outputs.cend())
                return *it;
        } else if (auto it = fromTarget.constFind(name); it != fromTarget.cend()) {
            return *it;
        }
        return std::nullopt;
    };
}

} // namespace

// The switch has no default, which lets a compiler warn when a new case gets no text. Which fields
// are read depends on the kind: problem for a refused target value, the placeholder and mostly the
// place for the others.
QString RunbookPlaceholderError::description() const
{
    switch (kind) {
    case Case::targetValueRefused:
        return QStringLiteral("the target's %1 is refused: %2").arg(problem.field, problem.description());
    case Case::notAnInteger:
        // Both texts go in through one arg() call, which replaces in a single pass: a "%2" inside
        // the placeholder is not mistaken for the second slot, as it could be with chained calls.
        return QStringLiteral("%1 stands in %2: bash evaluates it as arithmetic, so its value must be a plain integer")
            .arg(placeholder, place);
    case Case::notAName:
        return QStringLiteral("%1 stands in %2: bash takes it as a variable's name, so its value must be a plain name "
                              "(letters, digits and _)")
            .arg(placeholder, place);
    case Case::leadingDash:
        return QStringLiteral("%1 stands in %2, which is read as an option when it begins with \"-\": its value may "
                              "not begin with \"-\" (put -- before it)")
            .arg(placeholder, place);
    case Case::testOperator:
        return QStringLiteral("%1 stands in %2: its value may not be \"-v\" or \"-R\", which test reads as operators")
            .arg(placeholder, place);
    case Case::runsAsCode:
        return QStringLiteral("%1 stands in %2, where bash would run its value as code: no value may go there")
            .arg(placeholder, place);
    case Case::quotedHereDocument:
        return QStringLiteral("%1 stands in a quoted here-document, which takes no values: leave the "
                              "here-document's delimiter unquoted")
            .arg(placeholder);
    case Case::nulCharacter:
        return QStringLiteral("the value of %1 holds a NUL character, which no shell variable or argument can "
                              "carry: it would be cut short there")
            .arg(placeholder);
    }
    return {};
}

QString RunbookPlaceholderError::located() const
{
    return line > 0 ? QStringLiteral("line %1: ").arg(line) + description() : description();
}

std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &text, const RunbookResolvedTarget &target, const QMap<QString, QString> &inputs,
                       const QMap<QString, QString> &outputs)
{
    // A text without "{{" returns before the target is looked at, so a host the validator refuses
    // does not stop it. Once there is a "{{", the whole target is validated, even if the script
    // names only inputs.
    if (!text.contains(QStringLiteral("{{")))
        return RunbookFilledScript{text, {}};
    auto fromTarget = targetValues(target);
    if (!fromTarget)
        return std::unexpected(RunbookPlaceholderError::targetRefused(fromTarget.error()));
    return fillScriptPlaceholders(text, stepValues(*fromTarget, inputs, outputs));
}

std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &text, const std::function<std::optional<QString>(const QString &name)> &valueOf)
{
    if (!text.contains(QStringLiteral("{{")))
        return RunbookFilledScript{text, {}};
    // Remembers the answer for each name, "no value" included. valueOf is asked once per name, so
    // the scan and the filling below can't see different answers, and repeated uses share one
    // value.
    QHash<QString, std::optional<QString>> values;
    const auto value = [&](const QString &name) -> std::optional<QString> {
        auto it = values.find(name);
        if (it == values.end())
            it = values.insert(name, valueOf(name));
        return *it;
    };
    const QList<BashPlaceholderUse> uses =
        scanBashPlaceholders(text, [&](QStringView name) { return value(name.toString()).has_value(); });
    RunbookFilledScript filled;
    // Room for the references, which are often longer than the placeholders. It is only an
    // estimate: the string still grows if it falls short.
    filled.script.reserve(text.size() + 16 * uses.size());
    qsizetype at = 0;
    for (const BashPlaceholderUse &use : uses) {
        const std::optional<QString> given = value(use.name);
        // One refused use gives up the whole script: the caller gets the error and no half-filled
        // text.
        if (auto refused = refusal(use, given))
            return std::unexpected(*refused);
        // Reading the value here relies on the scan reporting only names that its predicate
        // accepted. Further uses of a placeholder write the same entry again.
        filled.variables.insert(use.variable, *given);
        // Copies the text between the last use and this one, which needs the uses in ascending
        // order and without overlap. In "echo {{host.name}}!" the use runs from 5 to 18: "echo "
        // is copied, the reference follows, and the "!" from 18 on is added after the loop.
        filled.script += QStringView(text).sliced(at, use.start - at);
        filled.script += reference(use);
        at = use.end;
    }
    filled.script += QStringView(text).sliced(at);
    return filled;
}

namespace {

// The first placeholder a program's words would run as code: the words are read as bash
// reads the same words quoted, so that "kubectl exec … -- CMD" is judged as in a script.
std::optional<RunbookPlaceholderError> codePlaceholder(const QStringList &words,
                                                       const std::function<bool(QStringView)> &isPlaceholder)
{
    // Each word is quoted on its own, so that a word with a space or a ";" in it stays one word
    // for the scan and is not read as shell syntax.
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString &word : words)
        quoted << shellQuoted(word);
    for (const BashPlaceholderUse &use : scanBashPlaceholders(quoted.join(u' '), isPlaceholder)) {
        // Only the need for code is tested here. A leading dash is left to fillCommandWords, which
        // has the filled word to look at.
        if (use.needs & BashPlaceholderUse::code)
            return errorAt(RunbookPlaceholderError::Case::runsAsCode, QStringLiteral("{{") + use.name + QStringLiteral("}}"),
                           1, use.why.value(BashPlaceholderUse::code).remove(QStringLiteral(" (line 1)")));
    }
    return std::nullopt;
}

} // namespace

std::optional<RunbookPlaceholderError> refusedCommandPlaceholder(const QString &line)
{
    if (!line.contains(QStringLiteral("{{")))
        return std::nullopt;
    // Trims and splits exactly as fillCommandWords does. The two must stay alike, or a line
    // accepted here could be judged on other words when it is filled.
    return codePlaceholder(QProcess::splitCommand(line.trimmed()), isStepPlaceholder);
}

std::optional<RunbookPlaceholderError> refusedPlaceholder(const QString &script)
{
    for (const BashPlaceholderUse &use : scanBashPlaceholders(script, isStepPlaceholder)) {
        if (auto refused = refusal(use, std::nullopt))
            return refused;
    }
    return std::nullopt;
}

RunbookScriptForm runbookScriptForm(RunbookRuntime runtime)
{
    // Every runtime but kubectl counts as a bash script, so a new runtime that runs without a
    // shell has to be named here.
    return runtime == RunbookRuntime::kubectl ? RunbookScriptForm::commandLine : RunbookScriptForm::bashScript;
}

std::expected<QStringList, RunbookPlaceholderError> fillCommandWords(const QString &line,
                                                                     const RunbookResolvedTarget &target,
                                                                     const QMap<QString, QString> &inputs,
                                                                     const QMap<QString, QString> &outputs)
{
    QStringList words = QProcess::splitCommand(line.trimmed());
    if (!line.contains(QStringLiteral("{{")))
        return words;
    auto fromTarget = targetValues(target);
    if (!fromTarget)
        return std::unexpected(RunbookPlaceholderError::targetRefused(fromTarget.error()));
    const auto valueOf = stepValues(*fromTarget, inputs, outputs);
    // Taken before the loop rewrites the words, so that the error names the program as the line
    // has it. value(0) gives an empty string for a line with no words.
    const QString program = words.value(0);
    if (auto refused = codePlaceholder(words, [&](QStringView name) { return valueOf(name.toString()).has_value(); }))
        return std::unexpected(*refused);
    // Set by the first "--" that the line itself contains, since the test below looks at the word
    // before it is filled.
    bool optionsEnd = false;
    for (QString &word : words) {
        if (word == u"--" && !optionsEnd) {
            optionsEnd = true;
            continue;
        }
        // The callback can't stop fillPlaceholders, so it notes the first NUL it meets, and the
        // note is checked once the word is done.
        std::optional<RunbookPlaceholderError> refused;
        const QString filled = fillPlaceholders(word, [&](QStringView name) -> std::optional<QString> {
            auto value = valueOf(name.toString());
            const QString placeholder = QStringLiteral("{{") + name.toString() + QStringLiteral("}}");
            if (value && value->contains(nul) && !refused)
                refused = errorAt(RunbookPlaceholderError::Case::nulCharacter, placeholder, 1);
            return value;
        });
        if (refused)
            return std::unexpected(*refused);
        // A word the line began with a value: the value decides whether it is an option.
        if (!optionsEnd && word.startsWith(QStringLiteral("{{")) && filled.startsWith(u'-') && !word.startsWith(u'-')) {
            // The closing braces are sure to be found: a word that starts with "{{" can only fill
            // to a leading "-" if its first placeholder was replaced. "{{input.x}}.yaml" has them
            // at 9, and left(11) gives "{{input.x}}". An empty value counts too: "{{input.x}}-f"
            // would fill to "-f" and is refused, while "--name={{input.x}}" may take "-A", since
            // the line wrote that option itself.
            const qsizetype close = word.indexOf(QStringLiteral("}}"));
            return std::unexpected(errorAt(RunbookPlaceholderError::Case::leadingDash, word.left(close + 2), 1,
                                           QStringLiteral("an argument of %1").arg(program)));
        }
        word = filled;
    }
    return words;
}

namespace {

// C0, DEL and C1: a terminal that takes 8-bit controls reads U+009B as a CSI.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

} // namespace

// Writes one line per variable, in the order of the names. The names go in unquoted, so they must
// already be valid shell names. Newline and tab count as controls too, so a value of several lines
// is still written on one line.
QString exportLines(const QMap<QString, QString> &variables)
{
    QString lines;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        const QString &value = it.value();
        const bool plain = std::ranges::none_of(value, isControl);
        QString quoted;
        if (plain) {
            quoted = shellQuoted(value);
        } else {
            quoted = QStringLiteral("$'");
            // The two-digit width matters: a tab before "1" becomes \x091, whereas an unpadded
            // \x91 would be read as a single byte. A newline becomes \x0a. U+009B becomes
            // \xc2\x9b, because in UTF-8 the characters U+0080 to U+009F are the byte C2 followed
            // by a byte equal to their code.
            for (const QChar c : value) {
                if (c == u'\\' || c == u'\'')
                    quoted += u'\\' + QString(c);
                else if (c.unicode() < 0x80 && isControl(c))
                    quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
                else if (isControl(c)) // its UTF-8 bytes, as the value is sent
                    quoted += QStringLiteral("\\xc2\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
                else
                    quoted += c;
            }
            quoted += u'\'';
        }
        lines += QStringLiteral("export ") + it.key() + u'=' + quoted + u'\n';
    }
    return lines;
}

std::expected<QString, RunbookPlaceholderError> substituteTargetPlaceholders(const QString &text,
                                                                             const RunbookResolvedTarget &target,
                                                                             const QMap<QString, QString> &inputs,
                                                                             const QMap<QString, QString> &outputs)
{
    if (!text.contains(QStringLiteral("{{")))
        return text;
    auto fromTarget = targetValues(target);
    if (!fromTarget)
        return std::unexpected(RunbookPlaceholderError::targetRefused(fromTarget.error()));
    std::optional<RunbookPlaceholderError> refused;
    const auto checked = [&](QStringView name, QString value) -> std::optional<QString> {
        if (value.contains(nul) && !refused)
            refused = errorAt(RunbookPlaceholderError::Case::nulCharacter,
                              QStringLiteral("{{") + name.toString() + QStringLiteral("}}"), 0);
        return value;
    };

    // Follows the same name rules as stepValues, but quotes inputs and outputs on the way in. A
    // change to the prefixes has to be made in both.
    const auto valueOf = [&](QStringView name) -> std::optional<QString> {
        if (name.startsWith(u"input.")) {
            auto it = inputs.constFind(name.mid(6).toString());
            if (it != inputs.cend())
                return checked(name, shellQuoted(*it));
        } else if (name.startsWith(u"output.")) {
            auto it = outputs.constFind(name.mid(7).toString());
            if (it != outputs.cend())
                return checked(name, shellQuoted(*it));
        } else if (auto it = fromTarget->constFind(name.toString()); it != fromTarget->cend()) {
            return checked(name, *it);
        }
        return std::nullopt;
    };

    const QString filled = fillPlaceholders(text, valueOf);
    // Can only be asked after the pass, because it is the callback that sets it.
    if (refused)
        return std::unexpected(*refused);
    return filled;
}

QString fillPlaceholders(const QString &text, const std::function<std::optional<QString>(QStringView name)> &valueOf)
{
    QString filled;
    filled.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("{{"), at);
        if (open < 0)
            break;
        filled += QStringView(text).mid(at, open - at);
        const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
        if (close < 0) {
            // The text before the braces is already copied, so the tail has to start at the
            // braces: "a{{b" gives "a" and then "{{b". Leaving the position unchanged would write
            // the "a" twice.
            at = open;
            break;
        }
        if (auto value = valueOf(QStringView(text).mid(open + 2, close - open - 2))) {
            filled += *value;
            at = close + 2;
        } else {
            // "{{{name}}}": the placeholder may begin at the next brace.
            filled += u'{';
            // Moves on by one brace, not two. In "{{{x}}}" the first try asks for "{x", which is
            // unknown; the next starts at 1, asks for "x" and goes on at 6, so the value v gives
            // "{v}".
            at = open + 1;
        }
    }
    filled += QStringView(text).mid(at);
    return filled;
}

} // namespace obre
