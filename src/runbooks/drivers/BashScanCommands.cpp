/*
 * Works through one simple command word by word and notes, for each word that holds values, what
 * the command does with them: runs them as code, takes them as a variable's name, evaluates them,
 * reads them as an option or stores them. The first word that is no assignment sets the command's
 * kind, later words are handled by that kind, and a closing step settles what depends on the whole
 * command, such as whether its standard input is code. State between words lives in one Command,
 * so words must come in source order. A wrapper such as sudo or xargs reuses that Command for the
 * command it runs, which changes the kind midway. Declared names go to m_found, while functions
 * and aliases are looked up in m_known.
 */
#include "runbooks/drivers/BashScanner.h"

// Which command a word belongs to and what that command does with it.

namespace obre::bashscan {

using namespace Qt::StringLiterals;

// Reads words and redirections until something ends the command, and leaves that character unread
// for the caller. Redirections may stand anywhere, even before the name, so they are tested ahead
// of words on each turn. Every way out but a function's definition goes through finish.
void Scanner::simpleCommand(Command &cmd)
{
    // Assignments leave this false: in "A=1 B=2 make all" the name is "make" and "all" is the
    // first argument.
    bool named = false;
    int arguments = 0;
    while (true) {
        skipBlanks();
        if (atEnd())
            break;
        const QChar c = at(m_i);
        // "&>" is kept out as it redirects both streams; a single "&" ends the command. The first
        // character of "&&" or "||" is enough to stop here.
        if (c == u'\n' || c == u';' || c == u')' || (c == u'&' && at(m_i + 1) != u'>') || c == u'|')
            break;
        // A backtick closes a substitution only while one is open; otherwise it is left for
        // readWord to take.
        if (c == u'`' && m_backticks > 0)
            break;
        if (c == u'(') {
            // "name ()": a function's definition; the body follows as a command.
            qsizetype k = m_i + 1;
            while (isBlank(at(k)))
                ++k;
            // The name has already been through commandName, so the kind is put back to data here.
            // Returning without finish keeps a definition such as "bash () …" from marking the
            // enclosing elements as reading code from standard input.
            if (named && arguments == 0 && at(k) == u')' && isPlainName(cmd.name)) {
                m_found.functions.insert(cmd.name);
                m_i = k + 1;
                cmd.kind = Kind::data;
                return;
            }
            break;
        }
        if (c == u'#') {
            comment();
            break;
        }
        // A descriptor before a redirection: "2>", "{fd}>".
        qsizetype k = m_i;
        while (isDigit(at(k)))
            ++k;
        // The digits count as a descriptor only when they touch the redirection: "echo 2>f"
        // redirects stream 2, while in "echo 2 >f" the 2 stays an argument because m_i has not
        // moved.
        if (k > m_i && (at(k) == u'<' || at(k) == u'>')) {
            m_i = k;
            redirection(cmd);
            continue;
        }
        if (c == u'{') {
            qsizetype close = m_i + 1;
            while (isNameChar(at(close)))
                ++close;
            // At least one name character is needed between the braces, so the "{}" of find is not
            // taken for a descriptor and is read as a word.
            if (close > m_i + 1 && at(close) == u'}' && (at(close + 1) == u'<' || at(close + 1) == u'>')) {
                m_i = close + 1;
                redirection(cmd);
                continue;
            }
        }
        if (c == u'<' || c == u'>' || (c == u'&' && at(m_i + 1) == u'>')) {
            // "<(" and ">(" open a process substitution, which is part of a word, so they fall
            // through to readWord.
            if (!((c == u'<' || c == u'>') && at(m_i + 1) == u'(')) {
                redirection(cmd);
                continue;
            }
        }
        const qsizetype before = m_i;
        // After the name, NAME=value is an assignment only for declare and its like: "export A=1"
        // assigns, while in "echo A=1" the same text is an ordinary argument.
        const bool mayAssign = !named || cmd.kind == Kind::declaration;
        Word w = readWord(mayAssign);
        // When readWord takes nothing, one character is stepped over; without this the loop would
        // never end.
        if (m_i == before) {
            ++m_i;
            continue;
        }
        // Assignments to a declaring builtin go straight to declarationOperand and not through
        // argument, so they neither count as arguments nor close the options.
        if (w.assignment) {
            if (named)
                declarationOperand(cmd, w);
            continue;
        }
        if (!named) {
            named = true;
            commandName(cmd, w, QStringLiteral("the name of the command to run"));
            continue;
        }
        ++arguments;
        argument(cmd, w);
    }
    finish(cmd);
}

// The command's name decides what its arguments are.
void Scanner::commandName(Command &cmd, const Word &w, const QString &place)
{
    // Values in the name choose which command runs, so they count as code whatever the arguments
    // turn out to be.
    if (w.holdsValues())
        put(w.all, codeNeed, place, w.start);
    // A name that is not plain is stored empty. The fields below are cleared because nestedCommand
    // calls this again on the same Command: in "sudo -u root read -r x" the options and operand
    // count of sudo must not carry over to read.
    cmd.name = w.plain ? w.literal : QString();
    cmd.operands = 0;
    cmd.optionsDone = false;
    cmd.pendingOption.clear();
    cmd.flags.clear();
    cmd.previous.clear();
    // The order follows the shell's precedence in part: a known function called "read" has to win
    // over the builtin. Builtins are matched on the name as written, programs on what programName
    // gives. An alias becomes unknown because its replacement text is not followed here, so its
    // arguments are held to the strictest need.
    const QString &n = cmd.name;
    if (!w.plain)
        cmd.kind = Kind::unknown;
    else if (m_known.functions.contains(n))
        cmd.kind = Kind::function;
    else if (m_known.aliases.contains(n))
        cmd.kind = Kind::unknown;
    else if (n == u"source" || n == u".")
        cmd.kind = Kind::source;
    else if (codeBuiltins().contains(n))
        cmd.kind = Kind::code;
    else if (n == u"let")
        cmd.kind = Kind::let;
    else if (n == u"declare" || n == u"typeset" || n == u"local" || n == u"export" || n == u"readonly")
        cmd.kind = Kind::declaration;
    else if (n == u"read")
        cmd.kind = Kind::read;
    else if (n == u"printf")
        cmd.kind = Kind::printf;
    else if (n == u"mapfile" || n == u"readarray")
        cmd.kind = Kind::mapfile;
    else if (n == u"unset")
        cmd.kind = Kind::unset;
    else if (n == u"test" || n == u"[")
        cmd.kind = Kind::test;
    else if (n == u"wait")
        cmd.kind = Kind::wait;
    else if (n == u"getopts")
        cmd.kind = Kind::getopts;
    else if (n == u"exec")
        cmd.kind = Kind::exec;
    else if (n == u"command")
        cmd.kind = Kind::command;
    else if (n == u"set")
        cmd.kind = Kind::set;
    else if (dataBuiltins().contains(n))
        cmd.kind = Kind::data;
    else if (shells().contains(programName(n)))
        cmd.kind = Kind::shell;
    else if (programName(n) == u"ssh")
        cmd.kind = Kind::ssh;
    else if (programName(n) == u"su" || programName(n) == u"runuser" || programName(n) == u"sg")
        cmd.kind = Kind::su;
    else if (programName(n) == u"watch")
        cmd.kind = Kind::watch;
    else if (programName(n) == u"at" || programName(n) == u"batch")
        cmd.kind = Kind::at;
    else if (programName(n) == u"find")
        cmd.kind = Kind::find;
    else if (QStringList{u"kubectl"_s, u"oc"_s, u"docker"_s, u"podman"_s, u"nerdctl"_s}.contains(programName(n)))
        cmd.kind = Kind::containerExec;
    else if (wrappers().contains(programName(n)))
        cmd.kind = Kind::wrapper;
    else
        cmd.kind = Kind::external;
    // A null rule on an external command means nothing is known about the program; finish and
    // nestedCommand then take it as one that may run code.
    cmd.rule = cmd.kind == Kind::external ? programRule(programName(n)) : nullptr;
    cmd.programGiven = false;
    cmd.ownArguments = false;
    // These read commands from standard input when none are given as arguments; argument withdraws
    // the reason again when su gets "-c".
    if (cmd.kind == Kind::su || cmd.kind == Kind::at)
        cmd.stdinCodeWhy = n;
}

// A word made of a literal "-…" (or "+…" where the command takes those) before the
// command's operands: the option letters, and whether the next word is the argument of one.
bool Scanner::isOptionWord(const Word &w, bool plus)
{
    // A lone "-" is too short to be an option, as many commands take it as an operand. A word such
    // as "-$x" is not plain, so callers have to deal with it themselves.
    return w.plain && w.literal.size() > 1 && (w.literal.startsWith(u'-') || (plus && w.literal.startsWith(u'+')));
}

// The options of a getopt-style cluster: the letters taking an argument in `withArgument`.
// Returns the letter whose argument is the next word, and the argument given in the word.
std::pair<QString, QString> Scanner::optionCluster(const QString &word, const QString &withArgument)
{
    // With "adinNptu" as the letters taking an argument, "-rn5" gives {"n=", "5"}, "-rn" gives
    // {"n", ""} and "-r" gives two empty strings. The "=" tells callers that the argument is
    // already in hand and the next word is not to be consumed.
    for (qsizetype k = 1; k < word.size(); ++k) {
        if (withArgument.contains(word.at(k))) {
            if (k + 1 < word.size())
                return {QString(word.at(k)) + u'=', word.mid(k + 1)};
            return {QString(word.at(k)), QString()};
        }
    }
    return {};
}

// Values that begin a word where the command reads words beginning with "-" as options.
void Scanner::optionPosition(const Word &w, const QString &command)
{
    const Gathered leading = w.leading();
    put(leading, optionNeed,
        QStringLiteral("an argument of %1 that it reads as an option when it begins with \"-\"").arg(command),
        w.start);
}

// Handles one word after the name. The kind can change between calls: once nestedCommand has run,
// the remaining words land in the case of the wrapped command.
void Scanner::argument(Command &cmd, const Word &w)
{
    const QString literal = w.plain ? w.literal : QString();
    // The word before this one, or empty if it was not plain; the test case needs it to see that
    // "$x" follows "-v".
    const QString previous = std::exchange(cmd.previous, literal);
    switch (cmd.kind) {
    case Kind::none:
    case Kind::data:
        return;
    case Kind::external:
        programArgument(cmd, w, literal);
        return;
    case Kind::unknown:
        put(w.all, codeNeed, QStringLiteral("an argument of a command whose name is not written out"), w.start);
        return;
    case Kind::code:
        put(w.all, codeNeed, QStringLiteral("an argument of %1").arg(cmd.name), w.start);
        // For "alias ll='ls -l'" the name kept is "ll", the text before the first "=".
        if (cmd.name == u"alias" && w.plain && w.literal.contains(u'='))
            m_found.aliases.insert(w.literal.section(u'=', 0, 0));
        // A command substituted into the code, as in eval "$(cat)", inherits the standard input of
        // eval, so what arrives there can come back as code.
        if (w.all.substitution && (cmd.name == u"eval" || cmd.name == u"trap"))
            cmd.stdinCodeWhy = cmd.name;
        return;
    case Kind::source:
        // Only the first operand is a file to run; those after it become the positional parameters
        // of the sourced script, which is what "@" stands for.
        if (cmd.operands++ == 0) {
            put(w.all, codeNeed, QStringLiteral("the file %1 runs").arg(cmd.name), w.start);
            if (w.all.substitution || literal == u"/dev/stdin" || literal == u"/proc/self/fd/0" || literal == u"-")
                cmd.stdinCodeWhy = cmd.name;
        } else {
            assign(w.all, QStringLiteral("@"));
        }
        return;
    case Kind::let:
        put(w.all, integerNeed, QStringLiteral("an expression let evaluates"), w.start);
        return;
    case Kind::declaration:
        // Letters gather over several words, so "-i -r" and "-ir" both leave "ir" in flags. A word
        // beginning with "+" is passed over and adds nothing.
        if (!cmd.optionsDone && isOptionWord(w, true)) {
            if (literal == u"--")
                cmd.optionsDone = true;
            else if (literal.startsWith(u'-'))
                cmd.flags += literal.mid(1);
            return;
        }
        cmd.optionsDone = true;
        declarationOperand(cmd, w);
        return;
    case Kind::read:
    case Kind::mapfile:
    case Kind::printf:
    case Kind::wait:
    case Kind::unset:
        builtinWithOptions(cmd, w, literal);
        return;
    case Kind::test:
        if (!w.holdsValues())
            return;
        // The shell expands a subscript in this operand, so a name such as a[$(cmd)] would run
        // cmd; that is why a name is needed and not just any text.
        if (previous == u"-v" || previous == u"-R")
            put(w.all, nameNeed, QStringLiteral("the operand of %1 %2").arg(cmd.name, previous), w.start);
        // A word that is one bare value, like "$x", can turn into "-v" as a whole. One made of
        // several values, or "-$x", can form an operator from its parts and gets the stricter
        // need. With other literal text in front, as in "x$y", neither applies.
        if (w.prefix.isEmpty() && w.literal.isEmpty() && w.valueParts == 1)
            put(w.all, testNeed,
                QStringLiteral("an operand of %1, which reads \"-v\" as an operator").arg(cmd.name), w.start);
        else if ((w.prefix.isEmpty() && w.literal.isEmpty()) || w.prefix == u"-")
            put(w.all, codeNeed,
                QStringLiteral("an operand of %1 made of values, which can make an operator").arg(cmd.name),
                w.start);
        return;
    // Operand 0 is the option string and operand 1 the variable's name. Further words are parsed
    // in place of the positional parameters, so their text can end up in OPTARG.
    case Kind::getopts: {
        const int operand = cmd.operands++;
        if (operand == 1)
            put(w.all, nameNeed, QStringLiteral("the name getopts assigns"), w.start);
        else if (operand > 1)
            assign(w.all, QStringLiteral("OPTARG"));
        return;
    }
    case Kind::exec:
    case Kind::command:
        if (cmd.pendingOption == u"a") {
            cmd.pendingOption.clear();
            return;
        }
        if (!cmd.optionsDone && isOptionWord(w)) {
            if (literal == u"--") {
                cmd.optionsDone = true;
            } else {
                // "-a" of exec takes the next word as the zeroth argument; were it not skipped,
                // "exec -a name prog" would be judged as running "name".
                if (cmd.kind == Kind::exec && literal.endsWith(u'a'))
                    cmd.pendingOption = QStringLiteral("a");
                // With "-v" or "-V" the words that follow are looked up and not run, so no nested
                // command is started for them.
                if (cmd.kind == Kind::command && (literal.contains(u'v') || literal.contains(u'V')))
                    cmd.lookupOnly = true;
            }
            return;
        }
        // The word that names the wrapped command still stands where an option could, so it is
        // checked for both before and inside nestedCommand.
        if (!cmd.optionsDone)
            optionPosition(w, cmd.name);
        if (cmd.lookupOnly)
            return;
        nestedCommand(cmd, w);
        return;
    case Kind::set:
        assign(w.all, QStringLiteral("@"));
        return;
    case Kind::function:
        assign(w.all, QStringLiteral("@"));
        return;
    case Kind::shell:
        shellArgument(cmd, w, literal);
        return;
    case Kind::ssh:
        sshArgument(cmd, w, literal);
        return;
    case Kind::su:
        put(w.all, codeNeed, QStringLiteral("an argument of %1, which hands its command to a shell").arg(cmd.name),
            w.start);
        // The command is now on the command line, so standard input no longer counts as the code.
        if (literal == u"-c" || literal.startsWith(u"--command") || literal.startsWith(u"--session-command"))
            cmd.stdinCodeWhy.clear();
        return;
    case Kind::watch:
        if (!cmd.optionsDone && isOptionWord(w)) {
            if (literal == u"--")
                cmd.optionsDone = true;
            return;
        }
        put(w.all, codeNeed, QStringLiteral("the command %1 runs through a shell").arg(cmd.name), w.start);
        cmd.optionsDone = true;
        return;
    case Kind::at:
        if (!cmd.optionsDone)
            optionPosition(w, cmd.name);
        return;
    case Kind::find:
        findArgument(cmd, w, literal);
        return;
    case Kind::containerExec:
        containerArgument(cmd, w, literal);
        return;
    case Kind::wrapper:
        wrapperArgument(cmd, w, literal);
        return;
    }
}

// An operand of declare, local, export, readonly or typeset (or an assignment before a
// command): an assignment's value takes the attributes given, a bare operand is a name.
void Scanner::declarationOperand(Command &cmd, const Word &w)
{
    // A bare operand is noted only when it is plain, since otherwise there is no name to record.
    if (!w.assignment) {
        if (w.holdsValues())
            put(w.all, nameNeed, QStringLiteral("a name given to %1").arg(cmd.name), w.start);
        if (w.plain)
            noteDeclared(cmd, w.literal);
        return;
    }
    noteDeclared(cmd, w.assigned);
    // The attributes come from the options read so far: with "declare -i n=$x" the value is
    // evaluated as arithmetic, and with "declare -n r=$x" it becomes the name r refers to. Both
    // checks run, as the letters can be combined.
    if (cmd.flags.contains(u'i'))
        put(w.value, integerNeed, QStringLiteral("a value given to %1 -i").arg(cmd.name), w.start);
    if (cmd.flags.contains(u'n'))
        put(w.value, nameNeed, QStringLiteral("the target of %1 -n").arg(cmd.name), w.start);
}

void Scanner::noteDeclared(const Command &cmd, const QString &name)
{
    if (cmd.kind != Kind::declaration)
        return;
    // Each attribute is tested by itself, so "declare -iA t" enters t among both the integers and
    // the associative arrays.
    if (cmd.flags.contains(u'i'))
        m_found.integers.insert(name);
    if (cmd.flags.contains(u'n'))
        m_found.namerefs.insert(name);
    if (cmd.flags.contains(u'A'))
        m_found.associative.insert(name);
}

// read, mapfile, printf, wait and unset: options first; their arguments and operands as
// each builtin takes them.
void Scanner::builtinWithOptions(Command &cmd, const Word &w, const QString &literal)
{
    struct Spec {
        QString withArgument; // option letters taking an argument
        QString nameOptions;  // of those, the ones whose argument is a variable's name
        QString codeOptions;  // of those, the ones whose argument is code
    };
    static const QHash<Kind, Spec> specs{
        {Kind::read, {u"adinNptu"_s, u"a"_s, {}}},
        {Kind::mapfile, {u"dnOsuCc"_s, {}, u"C"_s}},
        {Kind::printf, {u"v"_s, u"v"_s, {}}},
        {Kind::wait, {u"p"_s, u"p"_s, {}}},
        {Kind::unset, {}},
    };
    const Spec spec = specs.value(cmd.kind);
    // `word` is null when the argument was joined to its option: such a word is plain, so it has
    // no values to check and only the name is kept. "printf -v out" and "printf -vout" both add
    // "out" to the targets. A name made of values adds an empty target, which still stops finish
    // from supplying a default one.
    const auto optionArgument = [&](QChar option, const Word *word, const QString &given) {
        if (spec.nameOptions.contains(option)) {
            if (word)
                put(word->all, nameNeed, QStringLiteral("the name %1 -%2 assigns").arg(cmd.name, QString(option)),
                    word->start);
            cmd.targets << given;
        } else if (spec.codeOptions.contains(option) && word) {
            put(word->all, codeNeed, QStringLiteral("the code %1 -%2 runs").arg(cmd.name, QString(option)),
                word->start);
        }
    };
    // This comes before any look at dashes, because the argument of an option may itself begin
    // with one, as in "read -d - x".
    if (!cmd.pendingOption.isEmpty()) {
        optionArgument(cmd.pendingOption.front(), &w, literal);
        cmd.pendingOption.clear();
        return;
    }
    if (!cmd.optionsDone) {
        if (literal == u"--") {
            cmd.optionsDone = true;
            return;
        }
        if (isOptionWord(w)) {
            const auto [option, given] = optionCluster(literal, spec.withArgument);
            if (option.endsWith(u'='))
                optionArgument(option.front(), nullptr, given);
            else if (!option.isEmpty())
                cmd.pendingOption = option;
            return;
        }
        // After a literal dash the values can spell any option, including those that assign a name
        // or run code, so the whole word gets the strictest need.
        if (w.holdsValues() && w.prefix.startsWith(u'-')) {
            put(w.all, codeNeed, QStringLiteral("the options of %1").arg(cmd.name), w.start);
            return;
        }
        // The first operand still stands where options are read; from the next word on, a leading
        // dash no longer matters.
        optionPosition(w, cmd.name);
        cmd.optionsDone = true;
    }
    const int operand = cmd.operands++;
    switch (cmd.kind) {
    case Kind::read:
        put(w.all, nameNeed, QStringLiteral("a name read assigns"), w.start);
        cmd.targets << literal;
        break;
    case Kind::mapfile:
        if (operand == 0) {
            put(w.all, nameNeed, QStringLiteral("the array %1 fills").arg(cmd.name), w.start);
            cmd.targets << literal;
        }
        break;
    case Kind::unset:
        put(w.all, nameNeed, QStringLiteral("a name unset removes"), w.start);
        break;
    case Kind::printf:
        // The format and the arguments all flow into the variable given with "-v". Without "-v"
        // there are no targets and the text is only printed.
        for (const QString &target : std::as_const(cmd.targets))
            assign(w.all, target);
        break;
    default:
        break;
    }
}

// Looks for the one word a shell runs. With "-c" that is the first operand as a command string;
// with neither "-c" nor "-s" it is the first operand as a script file. Later operands are only
// parameters. The flags and the operand count stay in cmd, where finish uses them to tell whether
// the script comes from standard input.
void Scanner::shellArgument(Command &cmd, const Word &w, const QString &literal)
{
    if (!cmd.pendingOption.isEmpty()) {
        if (cmd.pendingOption == u"rcfile")
            put(w.all, codeNeed, QStringLiteral("the start-up file of %1").arg(cmd.name), w.start);
        cmd.pendingOption.clear();
        return;
    }
    if (!cmd.optionsDone) {
        if (literal == u"--" || literal == u"-") {
            cmd.optionsDone = true;
            return;
        }
        if (literal == u"--rcfile" || literal == u"--init-file") {
            cmd.pendingOption = QStringLiteral("rcfile");
            return;
        }
        if (literal.startsWith(u"--"))
            return;
        if (isOptionWord(w, true)) {
            // Letters may be clustered, so "-ec" and "-lc" count as "-c" too. The command string
            // is the first operand and not the next word, as more options may stand between.
            if (literal.contains(u'c'))
                cmd.commandString = true;
            if (literal.contains(u's'))
                cmd.stdinScript = true;
            // In "bash -eo pipefail -c CMD" the word "pipefail" belongs to "-o"; taken as operand
            // 0 it would hide CMD.
            if (literal.endsWith(u'o') || literal.endsWith(u'O'))
                cmd.pendingOption = QStringLiteral("o");
            return;
        }
        cmd.optionsDone = true;
    }
    const int operand = cmd.operands++;
    if (operand == 0 && cmd.commandString)
        put(w.all, codeNeed, QStringLiteral("the commands %1 -c runs").arg(cmd.name), w.start);
    else if (operand == 0 && !cmd.stdinScript)
        put(w.all, codeNeed, QStringLiteral("the script %1 runs").arg(cmd.name), w.start);
}

// Goes through options, destination and remote command in turn. In "ssh -p 22 host ls $x", "22" is
// consumed by "-p", "host" is the destination, "ls" starts the command and "$x" belongs to it. ssh
// joins the command's words into one line that the remote shell parses, so quoting on this side
// does not keep "$x" from being code.
void Scanner::sshArgument(Command &cmd, const Word &w, const QString &literal)
{
    static const QString withArgument = QStringLiteral("BbcDEeFIiJLlmOoPpQRSWw");
    static const QString codeArguments = QStringLiteral("FIo");
    if (cmd.remoteCommand) {
        put(w.all, codeNeed, QStringLiteral("the command %1 has the remote shell run").arg(cmd.name), w.start);
        return;
    }
    if (!cmd.pendingOption.isEmpty()) {
        // A configuration file, a provider library or an option such as ProxyCommand can each make
        // ssh run or load code; the arguments of the other letters are only consumed.
        if (codeArguments.contains(cmd.pendingOption))
            put(w.all, codeNeed,
                QStringLiteral("an option of %1 (-%2), which can run commands").arg(cmd.name, cmd.pendingOption),
                w.start);
        cmd.pendingOption.clear();
        return;
    }
    if (!cmd.optionsDone && literal == u"--") {
        cmd.optionsDone = true;
        return;
    }
    if (!cmd.optionsDone && isOptionWord(w)) {
        const auto [option, given] = optionCluster(literal, withArgument);
        if (!option.isEmpty() && !option.endsWith(u'='))
            cmd.pendingOption = option;
        return;
    }
    if (!cmd.optionsDone && w.holdsValues() && w.prefix.startsWith(u'-')) {
        put(w.all, codeNeed, QStringLiteral("the options of %1").arg(cmd.name), w.start);
        return;
    }
    if (!cmd.optionsDone)
        optionPosition(w, cmd.name);
    // The destination does not close the options, as ssh accepts them after it too: "ssh host -p
    // 22 uptime" still takes 22 as the port.
    if (!cmd.afterDestination) {
        cmd.afterDestination = true;
        return;
    }
    // The first word after the destination that is no option starts the remote command.
    cmd.remoteCommand = true;
    // Decides whether the remote side may run its standard input as code. The command can be one
    // quoted word, so its first part is taken: 'bash -s' gives "bash". A wrapper counts as a shell
    // because what it runs is not looked into here, and so does a word that is not plain, as it
    // could be either.
    cmd.remoteCommandIsShell = !w.plain
        || shells().contains(programName(literal.section(u' ', 0, 0, QString::SectionSkipEmpty)))
        || wrappers().contains(programName(literal.section(u' ', 0, 0, QString::SectionSkipEmpty)));
    put(w.all, codeNeed, QStringLiteral("the command %1 has the remote shell run").arg(cmd.name), w.start);
}

// findExec is 0 outside an action, 1 when the next word is the program to run, and higher while
// its arguments are read. For "-exec sh -c CMD ;" the program "sh" is kept in flags, CMD is then
// judged as a shell's argument, and ";" returns the count to 0, so a later "-exec" starts afresh.
void Scanner::findArgument(Command &cmd, const Word &w, const QString &literal)
{
    if (cmd.findExec > 0) {
        if (literal == u";" || literal == u"+") {
            cmd.findExec = 0;
            return;
        }
        if (cmd.findExec++ == 1) {
            // the program find runs, then its arguments as that program takes them
            put(w.all, codeNeed, QStringLiteral("the command find runs"), w.start);
            // An empty string is left here when the program's name is made of values; the next
            // branch then treats its arguments like those of a shell.
            cmd.flags = literal;
        } else if (shells().contains(programName(cmd.flags)) || cmd.flags.isEmpty()) {
            put(w.all, codeNeed, QStringLiteral("an argument of a shell find runs"), w.start);
        } else if (const ProgramRule *rule = programRule(programName(cmd.flags)); !rule || rule->runsCode()) {
            put(w.all, codeNeed, QStringLiteral("an argument of %1, which find runs").arg(cmd.flags), w.start);
        }
        return;
    }
    if (literal == u"-exec" || literal == u"-execdir" || literal == u"-ok" || literal == u"-okdir") {
        cmd.findExec = 1;
        return;
    }
    // Outside an action, values that begin a word could introduce an expression of their own, such
    // as "-delete".
    optionPosition(w, cmd.name);
}

// kubectl exec … -- CMD, docker exec … CONTAINER CMD: the command run in the container is
// read as a command of its own; other subcommands take their arguments as a program does.
void Scanner::containerArgument(Command &cmd, const Word &w, const QString &literal)
{
    // Here operands counts the subcommand as the first, flags holds the subcommand when it runs a
    // command in a container, and lookupOnly means that the next word names that command. In
    // "kubectl -n shop exec pod -- sh -c CMD", "shop" is first taken for the subcommand, then
    // "exec" replaces it, and "--" makes "sh" the nested command.
    const bool kube = programName(cmd.name) == u"kubectl" || programName(cmd.name) == u"oc";
    // Global options may come before the subcommand ("kubectl -n shop exec"), with arguments
    // that look like one: any word before "--" that names a subcommand running a command counts.
    static const QStringList running{u"exec"_s, u"run"_s, u"debug"_s, u"create"_s};
    if (kube && !cmd.optionsDone && w.plain && running.contains(literal)) {
        cmd.operands = 1;
        cmd.flags = literal;
        return;
    }
    if (cmd.operands == 0 && !cmd.optionsDone && w.plain && !literal.startsWith(u'-')) {
        // the subcommand
        cmd.operands = 1;
        cmd.flags = running.contains(literal) && literal != u"create" ? literal : QString();
        return;
    }
    if (literal == u"--" && !cmd.optionsDone) {
        cmd.optionsDone = true;
        if (kube && !cmd.flags.isEmpty())
            cmd.lookupOnly = true; // the next word names the command
        return;
    }
    if (cmd.lookupOnly) {
        cmd.lookupOnly = false;
        nestedCommand(cmd, w);
        return;
    }
    if (!cmd.optionsDone)
        optionPosition(w, cmd.name);
    if (kube || cmd.flags.isEmpty())
        return;
    // docker exec: options, the container, then the command
    static const QStringList withArgument{
        u"-e"_s,        u"--env"_s,         u"--env-file"_s,   u"-u"_s, u"--user"_s,   u"-w"_s,
        u"--workdir"_s, u"--detach-keys"_s, u"--name"_s,       u"-v"_s, u"--volume"_s, u"-p"_s,
        u"--publish"_s, u"--network"_s,     u"--entrypoint"_s, u"-l"_s, u"--label"_s};
    if (!cmd.pendingOption.isEmpty()) {
        if (cmd.pendingOption == u"--entrypoint")
            put(w.all, codeNeed, QStringLiteral("the command %1 runs in the container").arg(cmd.name), w.start);
        cmd.pendingOption.clear();
        return;
    }
    // An option written as "--env=A=1" is not in the list, so it rightly consumes no further word.
    if (!cmd.optionsDone && w.plain && literal.startsWith(u'-')) {
        if (withArgument.contains(literal))
            cmd.pendingOption = literal;
        return;
    }
    // The subcommand left operands at 1. In "docker exec -u app web sh", "app" goes to "-u", "web"
    // finds 1 and is passed over, and "sh" finds 2 and becomes the nested command.
    if (cmd.operands++ == 1)
        return; // the container or the image
    nestedCommand(cmd, w);
}

void Scanner::wrapperArgument(Command &cmd, const Word &w, const QString &literal)
{
    const QString program = programName(cmd.name);
    if (!cmd.pendingOption.isEmpty()) {
        // These options carry a whole command line in a single argument, so its values are code
        // and not the name of a nested command.
        if (cmd.pendingOption == u"S" || cmd.pendingOption == u"c")
            put(w.all, codeNeed, QStringLiteral("the command %1 -%2 runs").arg(program, cmd.pendingOption),
                w.start);
        cmd.pendingOption.clear();
        return;
    }
    if (!cmd.optionsDone) {
        if (literal == u"--") {
            cmd.optionsDone = true;
            return;
        }
        if (isOptionWord(w)) {
            if (literal.startsWith(u"--")) {
                if (literal.startsWith(u"--command") || literal.startsWith(u"--split-string"))
                    cmd.pendingOption = QStringLiteral("c");
                if (program == u"sudo" && (literal == u"--shell" || literal == u"--login"))
                    cmd.shellOption = true;
                return;
            }
            const QString withArgument = wrappers().value(program);
            if (program == u"sudo") {
                // The scan stops at the first letter that takes an argument, because the rest of
                // the word is then that argument's text and not more flags.
                for (qsizetype k = 1; k < literal.size() && !withArgument.contains(literal.at(k)); ++k) {
                    if (literal.at(k) == u's' || literal.at(k) == u'i')
                        cmd.shellOption = true;
                }
            }
            const auto [option, given] = optionCluster(literal, withArgument);
            if (program == u"xargs" && (literal.contains(u'I') || literal.contains(u'i')))
                cmd.viaXargs = true;
            if (!option.isEmpty() && !option.endsWith(u'='))
                cmd.pendingOption = option;
            return;
        }
        if (w.holdsValues() && w.prefix.startsWith(u'-')) {
            put(w.all, codeNeed, QStringLiteral("the options of %1").arg(program), w.start);
            return;
        }
    }
    if (program == u"env" && w.assignment)
        return;
    // Any number of such words may come before the command; the kind stays a wrapper, so the next
    // word is judged anew.
    if (program == u"env" && w.plain && w.literal.contains(u'=') && isPlainName(w.literal.section(u'=', 0, 0)))
        return;
    // The counter moves only for the programs named, thanks to the short circuit. In "timeout 5
    // curl" the 5 finds 0 and is dropped, then "curl" finds 1 and goes on to nestedCommand.
    if ((program == u"timeout" || program == u"taskset" || program == u"chrt") && cmd.operands++ == 0)
        return; // the duration, the CPU mask, the priority
    if ((program == u"flock" && cmd.operands++ == 0) || (program == u"chroot" && cmd.operands++ == 0))
        return; // the lock file, the new root
    // With a shell option sudo passes the words to a shell as its command, so each of them is code
    // and no nested command is looked for.
    if (cmd.shellOption) {
        put(w.all, codeNeed, QStringLiteral("the command %1 hands to a shell").arg(program), w.start);
        return;
    }
    if (program == u"xargs") {
        cmd.viaXargs = true;
    }
    nestedCommand(cmd, w);
}

// The command a wrapper (sudo, env, exec, command…) runs: named by this word, with the
// words after it as its arguments.
void Scanner::nestedCommand(Command &cmd, const Word &w)
{
    // Worked out before commandName replaces cmd.name. It is carried through further wrappers: in
    // "xargs sudo sh" the mark set at xargs is still there when "sh" is reached.
    const bool viaXargs = cmd.viaXargs || programName(cmd.name) == u"xargs";
    const QString wrapper = cmd.name;
    commandName(cmd, w, QStringLiteral("the command %1 runs").arg(wrapper));
    cmd.viaXargs = viaXargs;
    const bool mayRunCode = cmd.kind == Kind::external && (!cmd.rule || cmd.rule->runsCode());
    // xargs turns its standard input into arguments, so that input is code wherever the arguments
    // of the command it runs can be code. A program whose rule says it runs none is left out.
    if (viaXargs
        && (cmd.kind == Kind::shell || cmd.kind == Kind::code || cmd.kind == Kind::unknown || cmd.kind == Kind::su
            || mayRunCode))
        cmd.stdinCodeWhy = QStringLiteral("xargs ") + cmd.name;
}

// Runs once after the last word, as only then is it known whether a script, program or remote
// command was given. It first settles stdinCodeWhy and the read targets, then hands them to
// everything that feeds the command's input, so that order has to stay.
void Scanner::finish(Command &cmd)
{
    // A program with no rule is assumed to run its input. With a rule, the input is the program
    // only if none was given otherwise: with codeOperand 0, no operands means it is read from
    // standard input, while one operand means it was on the command line. A negative codeOperand
    // drops the count from the test.
    if (cmd.kind == Kind::external && cmd.stdinCodeWhy.isEmpty()
        && (!cmd.rule
            || (cmd.rule->stdinProgram && !cmd.programGiven
                && (cmd.rule->codeOperand < 0 || cmd.operands <= cmd.rule->codeOperand))))
        cmd.stdinCodeWhy = cmd.name;
    if (cmd.kind == Kind::shell && !cmd.commandString && (cmd.operands == 0 || cmd.stdinScript))
        cmd.stdinCodeWhy = cmd.name;
    // Without a remote command ssh starts a login shell, which runs whatever it is fed.
    if (cmd.kind == Kind::ssh && (!cmd.remoteCommand || cmd.remoteCommandIsShell))
        cmd.stdinCodeWhy = cmd.name;
    // With no name given the shell itself assigns REPLY, and MAPFILE for mapfile below, so the
    // input is still followed into a variable.
    if (cmd.kind == Kind::read && cmd.targets.isEmpty())
        cmd.targets << QStringLiteral("REPLY");
    if (cmd.kind == Kind::mapfile && cmd.targets.isEmpty())
        cmd.targets << QStringLiteral("MAPFILE");
    const bool reads = cmd.kind == Kind::read || cmd.kind == Kind::mapfile;
    for (Element *element : std::as_const(m_elements)) {
        if (reads)
            element->targets += cmd.targets;
        // The first reason found stays; later commands in the same element only add targets.
        if (element->stdinCodeWhy.isEmpty())
            element->stdinCodeWhy = cmd.stdinCodeWhy;
    }
    if (!m_elements.isEmpty())
        m_elements.last()->documents += cmd.hereDocuments;
    // The file's name itself needs the care due to code here, because whoever chooses the file
    // chooses what is run, as in "bash <$f".
    for (const Gathered &file : std::as_const(cmd.inputFiles)) {
        if (!cmd.stdinCodeWhy.isEmpty())
            put(file, codeNeed, QStringLiteral("a file read by ") + cmd.stdinCodeWhy, m_i);
    }
    for (const Gathered &input : std::as_const(cmd.input)) {
        if (!cmd.stdinCodeWhy.isEmpty())
            put(input, codeNeed, QStringLiteral("a here-string read by ") + cmd.stdinCodeWhy, m_i);
        // In "read a b <<<$x" either variable can receive any part of the text, so the input is
        // assigned to both.
        if (reads) {
            for (const QString &target : std::as_const(cmd.targets))
                assign(input, target);
        }
    }
    // The bodies start only after the end of the line, so what the command does with them is
    // stored with the pending document under its index.
    for (const qsizetype d : std::as_const(cmd.hereDocuments)) {
        if (!cmd.stdinCodeWhy.isEmpty())
            m_pending[d].codeWhy = cmd.stdinCodeWhy;
        if (reads)
            m_pending[d].targets = cmd.targets;
    }
}

} // namespace obre::bashscan
