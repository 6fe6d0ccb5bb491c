/*
 * Decides, word by word, whether an argument of an external program is code or data. A table built
 * once gives each program a ProgramRule; programArgument() checks a word against it and passes
 * option words on to the helpers. What earlier words settled is kept in the Command: an option
 * waiting for its argument, whether the program was already given, the operand count and whether
 * the remaining words belong to the script. Words must therefore arrive in order, each exactly
 * once.
 */
#include "runbooks/drivers/BashScanner.h"

// Programs other than shells: which of their arguments they run as code. A program missing
// from the table may run any of its arguments, or its input, as code.

#include <QRegularExpression>

namespace obre::bashscan {

using namespace Qt::StringLiterals;

namespace {

// Programs that take their arguments and input as data whatever they hold.
const QStringList &dataPrograms()
{
    // A name listed here gets a default ProgramRule: no code options, no code operand, no program
    // on its input. Add a program only if none of its options runs a command; one that has such an
    // option needs a rule of its own in rules().
    static const QStringList names{
        u"echo"_s,      u"printf"_s,     u"test"_s,      u"["_s,          u"true"_s,       u"false"_s,
        u"pwd"_s,       u"kill"_s,       u"cat"_s,       u"tac"_s,        u"head"_s,       u"tail"_s,
        u"wc"_s,        u"uniq"_s,       u"cut"_s,       u"tr"_s,         u"paste"_s,      u"join"_s,
        u"comm"_s,      u"fold"_s,       u"nl"_s,        u"rev"_s,        u"column"_s,     u"expand"_s,
        u"unexpand"_s,  u"fmt"_s,        u"seq"_s,       u"yes"_s,        u"numfmt"_s,     u"od"_s,
        u"xxd"_s,       u"hexdump"_s,    u"base64"_s,    u"base32"_s,     u"md5sum"_s,     u"sha1sum"_s,
        u"sha256sum"_s, u"sha512sum"_s,  u"cksum"_s,     u"grep"_s,       u"egrep"_s,      u"fgrep"_s,
        u"zcat"_s,      u"gzip"_s,       u"gunzip"_s,    u"bzip2"_s,      u"xz"_s,         u"zstd"_s,
        u"ls"_s,        u"stat"_s,       u"file"_s,      u"du"_s,         u"df"_s,         u"mkdir"_s,
        u"rmdir"_s,     u"rm"_s,         u"cp"_s,        u"mv"_s,         u"ln"_s,         u"touch"_s,
        u"chmod"_s,     u"chown"_s,      u"chgrp"_s,     u"truncate"_s,   u"tee"_s,        u"dd"_s,
        u"basename"_s,  u"dirname"_s,    u"realpath"_s,  u"readlink"_s,   u"mktemp"_s,     u"sleep"_s,
        u"date"_s,      u"id"_s,         u"whoami"_s,    u"groups"_s,     u"hostname"_s,   u"uname"_s,
        u"uptime"_s,    u"nproc"_s,      u"free"_s,      u"ps"_s,         u"pgrep"_s,      u"pkill"_s,
        u"killall"_s,   u"lsof"_s,       u"ss"_s,        u"netstat"_s,    u"ping"_s,       u"ping6"_s,
        u"traceroute"_s, u"tracepath"_s, u"dig"_s,       u"nslookup"_s,   u"host"_s,       u"getent"_s,
        u"curl"_s,      u"systemctl"_s,  u"journalctl"_s, u"diff"_s,      u"cmp"_s,        u"lsblk"_s,
        u"blkid"_s,     u"findmnt"_s,    u"dmesg"_s,     u"lscpu"_s,      u"who"_s,        u"w"_s,
        u"last"_s,      u"logger"_s,     u"printenv"_s,  u"jq"_s,         u"sync"_s,       u"vmstat"_s,
        u"iostat"_s,    u"shuf"_s,       u"split"_s,     u"iconv"_s,      u"shred"_s,      u"arch"_s,
    };
    return names;
}

// A rule from its parts; the defaults of the rest are those of ProgramRule.
ProgramRule rule(QStringList code, QStringList program, QStringList arguments, int codeOperand, bool stdinProgram)
{
    // endOptions and clusters are not parameters: python, tclsh and openssl set them on the
    // result.
    ProgramRule r;
    r.code = std::move(code);
    r.program = std::move(program);
    r.arguments = std::move(arguments);
    r.codeOperand = codeOperand;
    r.stdinProgram = stdinProgram;
    return r;
}

// Options are matched by their exact text, so short and long spellings are listed separately. An
// option in `program` must be in `code` as well, because only `code` makes its argument code;
// `program` just says that no operand will be the program. A codeOperand of 0 is the first word
// that is neither an option nor an option's argument.
QHash<QString, ProgramRule> rules()
{
    QHash<QString, ProgramRule> table;
    // In awk -v x=1 '…' f the -v takes x=1 but gives no program, so operand 0 is still the code.
    // After awk -f p.awk, programGiven is set and the operands are files.
    const ProgramRule awk = rule({u"-v"_s, u"-f"_s, u"-e"_s, u"-E"_s, u"-i"_s, u"-l"_s, u"-W"_s, u"--assign"_s,
                                  u"--file"_s, u"--source"_s, u"--exec"_s, u"--include"_s, u"--load"_s},
                                 {u"-f"_s, u"-e"_s, u"-E"_s, u"--file"_s, u"--source"_s, u"--exec"_s},
                                 {u"-F"_s, u"--field-separator"_s}, 0, false);
    for (const QString &name : {u"awk"_s, u"gawk"_s, u"mawk"_s, u"nawk"_s, u"original-awk"_s})
        table.insert(name, awk);
    const QStringList sedScripts{u"-e"_s, u"-f"_s, u"--expression"_s, u"--file"_s};
    // The same list serves twice: every sed option that takes code also gives the script, so in
    // sed -e p f the operand f is data.
    table.insert(u"sed"_s, rule(sedScripts, sedScripts, {u"-l"_s, u"--line-length"_s}, 0, false));
    // -M and -m load a module but do not replace the script, so they are in the first list only
    // and the first operand still counts as code.
    table.insert(u"perl"_s, rule({u"-e"_s, u"-E"_s, u"-M"_s, u"-m"_s}, {u"-e"_s, u"-E"_s}, {u"-I"_s}, 0, true));
    ProgramRule python = rule({u"-c"_s, u"-m"_s}, {u"-c"_s, u"-m"_s}, {u"-W"_s, u"-X"_s}, 0, true);
    // After python -c or -m the remaining words go to the program itself and must not be read as
    // options of python. perl has no such entry, since it goes on reading options after -e.
    python.endOptions = {u"-c"_s, u"-m"_s};
    for (const QString &name : {u"python"_s, u"python2"_s, u"python3"_s, u"pypy"_s, u"pypy3"_s})
        table.insert(name, python);
    table.insert(u"ruby"_s, rule({u"-e"_s, u"-r"_s, u"--require"_s}, {u"-e"_s},
                                 {u"-I"_s, u"-C"_s, u"-E"_s, u"--encoding"_s}, 0, true));
    const ProgramRule node = rule({u"-e"_s, u"-p"_s, u"-r"_s, u"--eval"_s, u"--print"_s, u"--require"_s, u"--import"_s,
                                   u"--loader"_s, u"--experimental-loader"_s},
                                  {u"-e"_s, u"-p"_s, u"--eval"_s, u"--print"_s}, {}, 0, true);
    table.insert(u"node"_s, node);
    table.insert(u"nodejs"_s, node);
    table.insert(u"php"_s, rule({u"-r"_s, u"-f"_s, u"-B"_s, u"-R"_s, u"-F"_s, u"-E"_s, u"-d"_s, u"-z"_s, u"-c"_s},
                                {u"-r"_s, u"-f"_s, u"-R"_s, u"-F"_s}, {u"-S"_s, u"-t"_s}, 0, true));
    // lua -e runs its chunk and then the script operand all the same
    const ProgramRule lua = rule({u"-e"_s, u"-l"_s}, {}, {}, 0, true);
    table.insert(u"lua"_s, lua);
    table.insert(u"luajit"_s, lua);
    ProgramRule tcl = rule({}, {}, {u"-encoding"_s}, 0, true);
    // -encoding is a whole word behind a single dash. Read as a bundle it would be looked up as
    // -e, -n and so on and never be found; openssl's -engine is the same case.
    tcl.clusters = false;
    table.insert(u"tclsh"_s, tcl);
    table.insert(u"wish"_s, tcl);
    // -c runs its commands but leaves the script operand in force, so only -f is listed as giving
    // the program.
    table.insert(u"expect"_s, rule({u"-c"_s, u"-f"_s}, {u"-f"_s}, {u"-D"_s}, 0, true));
    // script runs a shell: the command of -c, or without one whatever comes on its input
    table.insert(u"script"_s,
                 rule({u"-c"_s, u"--command"_s}, {u"-c"_s, u"--command"_s},
                      {u"-I"_s, u"-O"_s, u"-B"_s, u"-T"_s, u"-m"_s, u"-o"_s, u"-E"_s, u"--log-in"_s, u"--log-out"_s,
                       u"--log-io"_s, u"--log-timing"_s, u"--logging-format"_s, u"--output-limit"_s, u"--echo"_s},
                      -1, true));
    // Programs of data with options that run a program
    table.insert(u"tar"_s, rule({u"-I"_s, u"-F"_s, u"--use-compress-program"_s, u"--to-command"_s,
                                 u"--checkpoint-action"_s, u"--rsh-command"_s, u"--info-script"_s,
                                 u"--new-volume-script"_s, u"--rmt-command"_s},
                                {},
                                {u"-f"_s, u"-C"_s, u"-T"_s, u"-X"_s, u"-b"_s, u"-g"_s, u"-K"_s, u"-L"_s, u"-N"_s,
                                 u"-V"_s, u"--file"_s, u"--directory"_s},
                                -1, false));
    table.insert(u"sort"_s,
                 rule({u"--compress-program"_s}, {}, {u"-k"_s, u"-t"_s, u"-o"_s, u"-S"_s, u"-T"_s}, -1, false));
    table.insert(u"rsync"_s, rule({u"-e"_s, u"--rsh"_s, u"--rsync-path"_s}, {}, {}, -1, false));
    // -o and -F count as code beside -S, since ssh settings such as ProxyCommand name a command to
    // run.
    table.insert(u"scp"_s, rule({u"-S"_s, u"-o"_s, u"-F"_s}, {}, {u"-P"_s, u"-i"_s, u"-l"_s, u"-c"_s}, -1, false));
    ProgramRule openssl = rule({u"-engine"_s, u"-provider"_s, u"-provider-path"_s}, {}, {}, -1, false);
    openssl.clusters = false;
    table.insert(u"openssl"_s, openssl);
    table.insert(u"helm"_s, rule({u"--post-renderer"_s}, {}, {}, -1, false));
    // Runs last and insert() replaces, so a name that stood both here and above would lose its
    // rule and count as pure data.
    for (const QString &name : dataPrograms())
        table.insert(name, {});
    return table;
}

// "-", "/dev/stdin": the program comes on the input.
bool namesInput(const Word &w)
{
    // `plain` is needed because `literal` leaves values out: the word -$x also has "-" as its
    // literal text.
    return w.plain && (w.literal == u"-" || w.literal == u"/dev/stdin" || w.literal == u"/proc/self/fd/0");
}

} // namespace

// An exact name wins over a versioned one. The pointer leads into a static table that is not
// changed after it is built, so it stays valid and must not be deleted. Null means no rule, and
// programArgument() then treats every argument as code.
const ProgramRule *programRule(const QString &program)
{
    static const QHash<QString, ProgramRule> table = rules();
    // "python3.11", "perl5.36": the versioned names of an interpreter
    static const QRegularExpression versioned(u"^(python|pypy|perl|ruby|lua|php|tclsh|wish|node)[0-9.]+$"_s);
    auto it = table.constFind(program);
    if (it == table.cend()) {
        if (const auto match = versioned.match(program); match.hasMatch()) {
            const QString base = match.captured(1);
            // "python3.11" is captured as "python" and looked up as "python3"; "python2.7" goes
            // there too, which is fine as all the python names share one rule. "perl5.36" becomes
            // "perl".
            it = table.constFind(base == u"python" || base == u"pypy" ? base + u'3' : base);
        }
    }
    return it == table.cend() ? nullptr : &*it;
}

// Used both for a separate word after the option and for a value written into the option word
// itself. Besides marking the word as code it updates the state that later words depend on, so
// both ways of writing the option must come through here.
void Scanner::codeOptionArgument(Command &cmd, const Word &w, const QString &option)
{
    put(w.all, codeNeed, QStringLiteral("the code %1 %2 runs").arg(cmd.name, option), w.start);
    // With awk -f - the script is read from the input, so whatever is fed to the command becomes
    // code too.
    if (namesInput(w))
        cmd.stdinCodeWhy = cmd.name;
    if (cmd.rule->program.contains(option))
        cmd.programGiven = true;
    if (cmd.rule->endOptions.contains(option))
        cmd.ownArguments = true;
}

// An option word written out: the option whose argument is the next word, if any.
void Scanner::programOption(Command &cmd, const QString &literal)
{
    // The rule must not be null; programArgument() returns before this for a program without one.
    const ProgramRule &rule = *cmd.rule;
    // Nothing is put here, because the word is written out and holds no value. Only the state for
    // the words after it changes.
    const auto given = [&](const QString &option) { // an argument written in the word itself
        if (rule.program.contains(option))
            cmd.programGiven = true;
        if (rule.endOptions.contains(option))
            cmd.ownArguments = true;
    };
    // --file=p.awk carries its argument, so the next word is free; --file alone makes the next
    // word its argument. An option in neither list is taken to have no argument.
    if (literal.startsWith(u"--") || !rule.clusters) {
        const QString option = literal.section(u'=', 0, 0);
        const bool taking = rule.code.contains(option) || rule.arguments.contains(option);
        if (taking && literal.contains(u'='))
            given(option);
        else if (taking)
            cmd.pendingOption = option;
        return;
    }
    // The first letter that takes an argument ends the bundle, and what follows it is that
    // argument. For perl -ne, "n" is passed over and "e" is last, so the next word is the code;
    // for awk -F: the ":" is the argument and the next word is free.
    for (qsizetype k = 1; k < literal.size(); ++k) {
        const QString option = u'-' + QString(literal.at(k));
        if (rule.code.contains(option) || rule.arguments.contains(option)) {
            if (k + 1 < literal.size())
                given(option);
            else
                cmd.pendingOption = option;
            return;
        }
    }
}

// An option word with a value in it: what the written part names decides what the value is.
void Scanner::programOptionWithValue(Command &cmd, const Word &w)
{
    const ProgramRule &rule = *cmd.rule;
    if (rule.code.isEmpty())
        return; // whatever option it makes, it takes data
    // Only the text before the first value is certain, so the option is judged by that part alone.
    const QString &prefix = w.prefix;
    const auto code = [&] { put(w.all, codeNeed, QStringLiteral("the options of %1").arg(cmd.name), w.start); };
    if (prefix.startsWith(u"--") || !rule.clusters) {
        const QString option = prefix.section(u'=', 0, 0);
        // In --$x the value can spell any option at all. In --source=$x the option is fixed and
        // its argument is code, while --field-separator=$x is fixed and takes data.
        if (!prefix.contains(u'='))
            code(); // the value writes the option
        else if (rule.code.contains(option))
            codeOptionArgument(cmd, w, option);
        return;
    }
    // For awk, -F$x stops at F and the value is data, while -v$x makes it code. For perl, -n$x
    // finds no letter that takes an argument and falls through to the end.
    for (qsizetype k = 1; k < prefix.size(); ++k) {
        const QString option = u'-' + QString(prefix.at(k));
        if (rule.code.contains(option)) {
            codeOptionArgument(cmd, w, option);
            return;
        }
        if (rule.arguments.contains(option))
            return;
    }
    // The value is among the option letters: it may make one that takes code.
    code();
}

// The order of the checks is the logic: the script's own words first, then an argument still owed
// to an option, then options, then operands. In python3 -m mod x, "-m" is left pending, "mod" is
// put as code and ends python's own arguments, and "x" is not looked at.
void Scanner::programArgument(Command &cmd, const Word &w, const QString &literal)
{
    if (!cmd.rule) {
        put(w.all, codeNeed,
            QStringLiteral("an argument of %1, a program not known to take its arguments as data").arg(cmd.name),
            w.start);
        return;
    }
    if (cmd.ownArguments)
        return;
    if (!cmd.pendingOption.isEmpty()) {
        // Cleared as it is read, so an option takes exactly one word. That word is neither an
        // option nor an operand, even if it begins with "-".
        const QString option = std::exchange(cmd.pendingOption, {});
        if (cmd.rule->code.contains(option))
            codeOptionArgument(cmd, w, option);
        return;
    }
    // An operand does not end the options; in this method only "--" does, so option words after a
    // file name are still read as options.
    if (!cmd.optionsDone) {
        if (literal == u"--") {
            cmd.optionsDone = true;
            return;
        }
        if (isOptionWord(w)) {
            programOption(cmd, literal);
            return;
        }
        if (w.holdsValues() && w.prefix.startsWith(u'-')) {
            programOptionWithValue(cmd, w);
            return;
        }
        // A word that is no option as written may become one if it begins with a value. After "--"
        // that cannot happen, so the check is skipped.
        optionPosition(w, cmd.name);
    }
    // Counting starts at 0, so a codeOperand of -1 never matches and every operand is data.
    const int operand = cmd.operands++;
    if (operand != cmd.rule->codeOperand || cmd.programGiven)
        return;
    put(w.all, codeNeed, QStringLiteral("the program %1 runs").arg(cmd.name), w.start);
    if (namesInput(w))
        cmd.stdinCodeWhy = cmd.name;
    // The words after a script are the script's own.
    cmd.ownArguments = cmd.rule->stdinProgram;
}

} // namespace obre::bashscan
