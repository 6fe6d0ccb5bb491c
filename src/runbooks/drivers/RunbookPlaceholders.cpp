#include "runbooks/drivers/RunbookPlaceholders.h"

#include "core/ShellQuoting.h"
#include "model/EnvironmentID.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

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
    values.insert(QStringLiteral("cluster.namespace"),
                  target.clusterNamespace.isEmpty() ? QStringLiteral("default") : target.clusterNamespace);
    return values;
}

// Where a placeholder stands in a bash script, as far as quoting goes.
enum class Place { command, doubleQuoted, singleQuoted, ansiQuoted, backtick, commandSub, arithmetic, comment, hereBody, quotedHereBody };

struct Frame {
    Place place = Place::command;
    int depth = 0;            // open parentheses (command substitution, arithmetic)
    QString closer;           // arithmetic: "))" or "]"
    QString delimiter;        // here-document bodies
    bool stripTabs = false;   // <<-
};

struct PendingHereDocument {
    QString delimiter;
    bool quoted = false;
    bool stripTabs = false;
};

Frame frame(Place place)
{
    Frame f;
    f.place = place;
    return f;
}

Frame arithmeticUntil(QString closer)
{
    Frame f = frame(Place::arithmetic);
    f.closer = std::move(closer);
    return f;
}

Frame hereBody(const PendingHereDocument &document)
{
    Frame f = frame(document.quoted ? Place::quotedHereBody : Place::hereBody);
    f.delimiter = document.delimiter;
    f.stripTabs = document.stripTabs;
    return f;
}

bool isCode(Place place)
{
    return place == Place::command || place == Place::commandSub || place == Place::backtick;
}

bool endsWord(QChar c)
{
    return c.isSpace() || QStringView(u";&|()<>").contains(c);
}

// Reads the word after "<<" from `at`: its delimiter (quotes and backslashes removed), whether
// any of it was quoted, and where it ends.
std::tuple<QString, bool, qsizetype> hereDocumentWord(const QString &text, qsizetype at)
{
    QString delimiter;
    bool quoted = false;
    QChar quote;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                delimiter += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            quoted = true;
        } else if (c == u'\\' && at + 1 < text.size()) {
            quoted = true;
            delimiter += text.at(++at);
        } else if (endsWord(c)) {
            break;
        } else {
            delimiter += c;
        }
    }
    return {delimiter, quoted, at};
}

// Whether the "[" at `at` opens an array subscript: after "${name" anywhere, or after a name
// in code (an assignment "a[i]=", which a glob "f[0-9]" looks like).
bool isSubscript(const QString &text, qsizetype at, bool code)
{
    qsizetype start = at;
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == u'_'))
        --start;
    if (start == at)
        return false;
    return code || (start >= 2 && text.at(start - 1) == u'{' && text.at(start - 2) == u'$');
}

} // namespace

QString RunbookPlaceholderError::description() const
{
    switch (kind) {
    case Case::targetValueRefused:
        return QStringLiteral("the target's %1 is refused: %2").arg(problem.field, problem.description());
    case Case::arithmetic:
        return QStringLiteral("%1 stands in arithmetic (an expression, an array subscript or a numeric test), "
                              "where bash would run its value as code: set a variable to it and check it is a "
                              "number first")
            .arg(placeholder);
    case Case::quotedHereDocument:
        return QStringLiteral("%1 stands in a quoted here-document, which takes no values: leave the "
                              "here-document's delimiter unquoted")
            .arg(placeholder);
    }
    return {};
}

std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &text, const RunbookResolvedTarget &target, const QMap<QString, QString> &inputs,
                       const QMap<QString, QString> &outputs)
{
    if (!text.contains(QStringLiteral("{{")))
        return RunbookFilledScript{text, {}};
    auto fromTarget = targetValues(target);
    if (!fromTarget)
        return std::unexpected(
            RunbookPlaceholderError{RunbookPlaceholderError::Case::targetValueRefused, {}, fromTarget.error()});
    const auto valueOf = [&](const QString &name) -> std::optional<QString> {
        if (name.startsWith(u"input.")) {
            if (auto it = inputs.constFind(name.mid(6)); it != inputs.cend())
                return *it;
        } else if (name.startsWith(u"output.")) {
            if (auto it = outputs.constFind(name.mid(7)); it != outputs.cend())
                return *it;
        } else if (auto it = fromTarget->constFind(name); it != fromTarget->cend()) {
            return *it;
        }
        return std::nullopt;
    };
    return fillScriptPlaceholders(text, valueOf);
}

std::expected<RunbookFilledScript, RunbookPlaceholderError>
fillScriptPlaceholders(const QString &text, const std::function<std::optional<QString>(const QString &name)> &valueOf)
{
    RunbookFilledScript filled;
    QHash<QString, QString> variableOf; // placeholder name → variable name

    QString &out = filled.script;
    out.reserve(text.size() + 64);
    QList<Frame> stack{frame(Place::command)};
    QList<PendingHereDocument> pending;
    const auto at = [&](qsizetype i) { return i < text.size() ? text.at(i) : QChar(); };
    const auto startsAt = [&](qsizetype i, QStringView what) { return QStringView(text).mid(i).startsWith(what); };
    const auto inArithmetic = [&] {
        return std::ranges::any_of(stack, [](const Frame &f) { return f.place == Place::arithmetic; });
    };
    // At the start of a line of a here-document's body: its delimiter line ends the body (and
    // the next pending body, if any, starts on the following line).
    const auto bodyLines = [&](qsizetype i) {
        while (i <= text.size()) {
            Frame &top = stack.last();
            if (top.place != Place::hereBody && top.place != Place::quotedHereBody) {
                if (pending.isEmpty() || !isCode(top.place))
                    return i;
                const PendingHereDocument next = pending.takeFirst();
                stack << hereBody(next);
                continue;
            }
            const qsizetype end = text.indexOf(u'\n', i) < 0 ? text.size() : text.indexOf(u'\n', i);
            QStringView line = QStringView(text).mid(i, end - i);
            if (top.stripTabs) {
                while (line.startsWith(u'\t'))
                    line = line.mid(1);
            }
            if (line != top.delimiter)
                return i;
            out += QStringView(text).mid(i, std::min(end + 1, text.size()) - i);
            i = end + 1;
            stack.removeLast();
        }
        return text.size();
    };

    qsizetype i = 0;
    while (i < text.size()) {
        Frame &top = stack.last();
        const QChar c = text.at(i);

        if (startsAt(i, u"{{")) {
            const qsizetype close = text.indexOf(QStringLiteral("}}"), i + 2);
            const QString name = close < 0 ? QString() : text.mid(i + 2, close - i - 2);
            if (const auto value = close < 0 ? std::nullopt : valueOf(name)) {
                const QString placeholder = text.mid(i, close + 2 - i);
                if (inArithmetic())
                    return std::unexpected(RunbookPlaceholderError{RunbookPlaceholderError::Case::arithmetic, placeholder, {}});
                if (top.place == Place::quotedHereBody)
                    return std::unexpected(
                        RunbookPlaceholderError{RunbookPlaceholderError::Case::quotedHereDocument, placeholder, {}});
                QString variable = variableOf.value(name);
                if (variable.isEmpty()) {
                    variable = QStringLiteral("OBRE_V_%1").arg(variableOf.size() + 1);
                    variableOf.insert(name, variable);
                    filled.variables.insert(variable, *value);
                }
                const QString reference = QStringLiteral("${") + variable + u'}';
                switch (top.place) {
                case Place::command:
                case Place::commandSub:
                case Place::backtick:
                    out += u'"' + reference + u'"';
                    break;
                case Place::singleQuoted:
                    out += QStringLiteral("'\"") + reference + QStringLiteral("\"'");
                    break;
                case Place::ansiQuoted:
                    out += QStringLiteral("'\"") + reference + QStringLiteral("\"$'");
                    break;
                case Place::doubleQuoted:
                case Place::comment:
                case Place::hereBody:
                case Place::arithmetic:
                case Place::quotedHereBody:
                    out += reference;
                    break;
                }
                i = close + 2;
                continue;
            }
        }

        switch (top.place) {
        case Place::singleQuoted:
            out += c;
            ++i;
            if (c == u'\'')
                stack.removeLast();
            continue;
        case Place::ansiQuoted:
            if (c == u'\\' && i + 1 < text.size()) {
                out += text.mid(i, 2);
                i += 2;
                continue;
            }
            out += c;
            ++i;
            if (c == u'\'')
                stack.removeLast();
            continue;
        case Place::comment:
            if (c == u'\n') {
                stack.removeLast(); // the line break belongs to the code around the comment
                continue;
            }
            out += c;
            ++i;
            continue;
        case Place::quotedHereBody:
            out += c;
            ++i;
            if (c == u'\n')
                i = bodyLines(i);
            continue;
        case Place::arithmetic:
            if (startsAt(i, u"$(") && !startsAt(i, u"$((")) {
                out += QStringLiteral("$(");
                i += 2;
                stack << frame(Place::commandSub);
                continue;
            }
            if (c == u'(' || (c == u'[' && top.closer == u"]")) {
                ++top.depth;
            } else if ((c == u')' || (c == u']' && top.closer == u"]")) && top.depth > 0) {
                --top.depth;
            } else if (top.depth == 0 && startsAt(i, top.closer)) {
                out += top.closer;
                i += top.closer.size();
                stack.removeLast();
                continue;
            }
            out += c;
            ++i;
            continue;
        case Place::doubleQuoted:
        case Place::hereBody:
        case Place::command:
        case Place::commandSub:
        case Place::backtick:
            break;
        }

        // Places where expansions happen: escapes, substitutions and arithmetic open here.
        if (c == u'\\' && i + 1 < text.size()) {
            out += text.mid(i, 2);
            i += 2;
            if (text.at(i - 1) == u'\n' && top.place == Place::hereBody)
                i = bodyLines(i);
            continue;
        }
        if (startsAt(i, u"$((") || startsAt(i, u"$[")) {
            const bool square = at(i + 1) == u'[';
            out += text.mid(i, square ? 2 : 3);
            i += square ? 2 : 3;
            stack << arithmeticUntil(square ? QStringLiteral("]") : QStringLiteral("))"));
            continue;
        }
        if (startsAt(i, u"$(")) {
            out += QStringLiteral("$(");
            i += 2;
            stack << frame(Place::commandSub);
            continue;
        }
        // An indexed array's subscript is arithmetic too.
        if (c == u'[' && isSubscript(text, i, isCode(top.place))) {
            out += c;
            ++i;
            stack << arithmeticUntil(QStringLiteral("]"));
            continue;
        }
        if (c == u'`') {
            out += c;
            ++i;
            if (top.place == Place::backtick)
                stack.removeLast();
            else
                stack << frame(Place::backtick);
            continue;
        }
        if (top.place == Place::doubleQuoted) {
            out += c;
            ++i;
            if (c == u'"')
                stack.removeLast();
            continue;
        }
        if (top.place == Place::hereBody) {
            out += c;
            ++i;
            if (c == u'\n')
                i = bodyLines(i);
            continue;
        }

        // Code: a command line, a command substitution or a backquoted command.
        if (c == u'\'' || startsAt(i, u"$'")) {
            const bool ansi = c == u'$';
            out += text.mid(i, ansi ? 2 : 1);
            i += ansi ? 2 : 1;
            stack << frame(ansi ? Place::ansiQuoted : Place::singleQuoted);
            continue;
        }
        if (c == u'"' || startsAt(i, u"$\"")) {
            const bool locale = c == u'$';
            out += text.mid(i, locale ? 2 : 1);
            i += locale ? 2 : 1;
            stack << frame(Place::doubleQuoted);
            continue;
        }
        if (startsAt(i, u"((")) {
            out += QStringLiteral("((");
            i += 2;
            stack << arithmeticUntil(QStringLiteral("))"));
            continue;
        }
        // A test with a numeric comparison evaluates its operands as arithmetic, quoted or not.
        if (startsAt(i, u"[[") && (i == 0 || endsWord(text.at(i - 1)))) {
            const qsizetype close = text.indexOf(QStringLiteral("]]"), i + 2);
            static const QRegularExpression numeric(QStringLiteral("\\s-(eq|ne|lt|le|gt|ge)\\s"));
            out += QStringLiteral("[[");
            i += 2;
            if (numeric.match(QStringView(text).mid(i, close < 0 ? -1 : close - i)).hasMatch())
                stack << arithmeticUntil(QStringLiteral("]]"));
            continue;
        }
        if (c == u'#' && (i == 0 || endsWord(text.at(i - 1)))) {
            stack << frame(Place::comment);
            continue;
        }
        if (startsAt(i, u"<<<")) {
            out += QStringLiteral("<<<");
            i += 3;
            continue;
        }
        if (startsAt(i, u"<<")) {
            qsizetype j = i + 2;
            const bool stripTabs = at(j) == u'-';
            if (stripTabs)
                ++j;
            while (at(j) == u' ' || at(j) == u'\t')
                ++j;
            const auto [delimiter, quoted, end] = hereDocumentWord(text, j);
            if (!delimiter.isEmpty() || quoted)
                pending << PendingHereDocument{delimiter, quoted, stripTabs};
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (top.place == Place::commandSub) {
            if (c == u'(') {
                ++top.depth;
            } else if (c == u')') {
                if (top.depth == 0) {
                    out += c;
                    ++i;
                    stack.removeLast();
                    continue;
                }
                --top.depth;
            }
        }
        out += c;
        ++i;
        if (c == u'\n')
            i = bodyLines(i);
    }
    return filled;
}

QString exportLines(const QMap<QString, QString> &variables)
{
    QString lines;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        const QString &value = it.value();
        const bool plain = std::ranges::none_of(value, [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
        QString quoted;
        if (plain) {
            quoted = shellQuoted(value);
        } else {
            quoted = QStringLiteral("$'");
            for (const QChar c : value) {
                if (c == u'\\' || c == u'\'')
                    quoted += u'\\' + QString(c);
                else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
                else
                    quoted += c;
            }
            quoted += u'\'';
        }
        lines += QStringLiteral("export ") + it.key() + u'=' + quoted + u'\n';
    }
    return lines;
}

std::expected<QString, ArgumentProblem> substituteTargetPlaceholders(const QString &text,
                                                                    const RunbookResolvedTarget &target,
                                                                    const QMap<QString, QString> &inputs,
                                                                    const QMap<QString, QString> &outputs)
{
    if (!text.contains(QStringLiteral("{{")))
        return text;
    auto fromTarget = targetValues(target);
    if (!fromTarget)
        return std::unexpected(fromTarget.error());

    const auto valueOf = [&](QStringView name) -> std::optional<QString> {
        if (name.startsWith(u"input.")) {
            auto it = inputs.constFind(name.mid(6).toString());
            if (it != inputs.cend())
                return shellQuoted(*it);
        } else if (name.startsWith(u"output.")) {
            auto it = outputs.constFind(name.mid(7).toString());
            if (it != outputs.cend())
                return shellQuoted(*it);
        } else if (auto it = fromTarget->constFind(name.toString()); it != fromTarget->cend()) {
            return *it;
        }
        return std::nullopt;
    };

    return fillPlaceholders(text, valueOf);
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
            at = open;
            break;
        }
        if (auto value = valueOf(QStringView(text).mid(open + 2, close - open - 2))) {
            filled += *value;
            at = close + 2;
        } else {
            filled += QStringLiteral("{{");
            at = open + 2;
        }
    }
    filled += QStringView(text).mid(at);
    return filled;
}

} // namespace obre
