#include "runbooks/drivers/BashPlaceholderScan.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

namespace obre {

unsigned BashPlaceholderUse::strictest() const
{
    if ((needs & code) || ((needs & integer) && (needs & identifier)))
        return code;
    for (const unsigned need : {integer, identifier, notOption, notTestOperator}) {
        if (needs & need)
            return need;
    }
    return data;
}

namespace {

using namespace Qt::StringLiterals;

using Use = BashPlaceholderUse;
using Quoting = BashPlaceholderUse::Quoting;

constexpr unsigned integerNeed = Use::integer;
constexpr unsigned nameNeed = Use::identifier;
constexpr unsigned optionNeed = Use::notOption;
constexpr unsigned testNeed = Use::notTestOperator;
constexpr unsigned codeNeed = Use::code;

// Deeper nesting than this is not followed: every placeholder from there on counts as code.
constexpr int maxDepth = 100;

bool isNameStart(QChar c)
{
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || isDigit(c);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Ends an unquoted word.
bool isMeta(QChar c)
{
    return c.isNull() || isBlank(c) || c == u'\n' || QStringView(u";&|()<>").contains(c);
}

bool isPlainName(QStringView text)
{
    return !text.isEmpty() && isNameStart(text.front()) && std::ranges::all_of(text, isNameChar);
}

// Bash's own variables whose value it runs or expands as code, or evaluates as arithmetic
// when it is assigned.
const QSet<QString> &codeVariables()
{
    static const QSet<QString> names{u"PS0"_s,      u"PS1"_s, u"PS2"_s,          u"PS4"_s,       u"PROMPT_COMMAND"_s,
                                     u"BASH_ENV"_s, u"ENV"_s, u"BASH_ALIASES"_s, u"BASH_CMDS"_s, u"MAILPATH"_s};
    return names;
}

const QSet<QString> &arithmeticVariables()
{
    static const QSet<QString> names{u"RANDOM"_s, u"SRANDOM"_s, u"OPTIND"_s, u"HISTCMD"_s};
    return names;
}

const QSet<QString> &shells()
{
    static const QSet<QString> names{u"bash"_s, u"sh"_s,  u"dash"_s,  u"zsh"_s, u"ksh"_s,
                                     u"mksh"_s, u"ash"_s, u"rbash"_s, u"yash"_s};
    return names;
}

// Programs that run the rest of their arguments as a command, and the options of theirs
// that take an argument.
const QHash<QString, QString> &wrappers()
{
    static const QHash<QString, QString> table{
        {u"sudo"_s, u"CDghpRrTtUu"_s},  {u"doas"_s, u"Cu"_s},      {u"env"_s, u"CSu"_s},
        {u"nohup"_s, QString()},        {u"nice"_s, u"n"_s},       {u"ionice"_s, u"cnp"_s},
        {u"timeout"_s, u"ks"_s},        {u"setsid"_s, QString()},  {u"stdbuf"_s, u"eio"_s},
        {u"xargs"_s, u"adEeIiLlnPs"_s}, {u"time"_s, u"fo"_s},      {u"chroot"_s, QString()},
        {u"flock"_s, u"cEw"_s},         {u"busybox"_s, QString()},
    };
    return table;
}

// Bash builtins whose arguments bash never evaluates.
const QSet<QString> &dataBuiltins()
{
    static const QSet<QString> names{u"echo"_s,   u":"_s,       u"true"_s,   u"false"_s,  u"cd"_s,       u"pwd"_s,
                                     u"exit"_s,   u"return"_s,  u"shift"_s,  u"break"_s,  u"continue"_s, u"umask"_s,
                                     u"ulimit"_s, u"kill"_s,    u"type"_s,   u"dirs"_s,   u"pushd"_s,    u"popd"_s,
                                     u"disown"_s, u"suspend"_s, u"logout"_s, u"times"_s,  u"caller"_s,   u"shopt"_s,
                                     u"help"_s,   u"fg"_s,      u"bg"_s,     u"unalias"_s};
    return names;
}

// Bash builtins that make code of their arguments in ways not worth following: every value
// in them is refused.
const QSet<QString> &codeBuiltins()
{
    static const QSet<QString> names{u"alias"_s,   u"bind"_s, u"complete"_s, u"compgen"_s, u"compopt"_s,
                                     u"enable"_s,  u"fc"_s,   u"hash"_s,     u"history"_s, u"jobs"_s,
                                     u"builtin"_s, u"eval"_s, u"trap"_s};
    return names;
}

// What a stretch of the script holds: its placeholders (by index), the variables whose value
// lands in it ("@" for the positional parameters), and whether a substitution's output does.
struct Gathered {
    QList<int> uses;
    QStringList variables;
    bool substitution = false;
};

struct Word {
    qsizetype start = 0;
    Gathered all;
    QString literal;        // the literal characters, quotes removed
    QString prefix;         // the literal characters before the first value
    bool plain = true;      // nothing but literal characters
    bool valueSeen = false; // a placeholder or an expansion
    int valueParts = 0;
    qsizetype usesBeforeLiteral = -1; // the uses made before the first literal character
    qsizetype variablesBeforeLiteral = -1;
    bool assignment = false; // NAME=, NAME+=, NAME[…]=
    QString assigned;
    Gathered value; // what an assignment assigns

    // The values the word begins with, before any literal character.
    Gathered leading() const
    {
        Gathered g;
        const qsizetype useEnd = usesBeforeLiteral < 0 ? std::numeric_limits<qsizetype>::max() : usesBeforeLiteral;
        for (int u : all.uses) {
            if (u < useEnd)
                g.uses << u;
        }
        g.variables = variablesBeforeLiteral < 0 ? all.variables : all.variables.mid(0, variablesBeforeLiteral);
        g.substitution = all.substitution && usesBeforeLiteral < 0;
        return g;
    }
    bool holdsValues() const { return !all.uses.isEmpty() || !all.variables.isEmpty() || all.substitution; }
};

struct HereDocument {
    QString delimiter;
    bool quoted = false;
    bool stripTabs = false;
    QString codeWhy;     // set when the command reads its input as code
    QStringList targets; // the variables the command reads its input into
};

// One command of a pipeline (simple or compound) while it is read: the variables it reads its
// input into and whether it runs its input as code, also through the commands inside it.
struct Element {
    QStringList targets;
    QString stdinCodeWhy;
    QList<qsizetype> documents; // its own here-documents
};

struct Declared {
    QSet<QString> integers, namerefs, associative, functions, aliases;
};

enum class End { none, paren, backtick, keyword, caseItem };

enum class Kind {
    none,
    data,
    external,
    shell,
    ssh,
    su,
    watch,
    at,
    find,
    containerExec,
    wrapper,
    code,
    source,
    let,
    declaration,
    read,
    printf,
    mapfile,
    unset,
    test,
    wait,
    getopts,
    exec,
    command,
    set,
    function,
    unknown,
};

// One simple command while it is read.
struct Command {
    Kind kind = Kind::none;
    QString name;
    int operands = 0;
    bool optionsDone = false;
    QString pendingOption;         // the option whose argument is the next word
    QString flags;                 // declare: the attributes given; shells: the options
    bool commandString = false;    // sh -c
    bool stdinScript = false;      // sh -s
    bool afterDestination = false; // ssh
    bool remoteCommand = false;
    bool remoteCommandIsShell = false;
    bool lookupOnly = false; // command -v
    bool viaXargs = false;
    bool shellOption = false;       // sudo -s, su, flock -c
    int findExec = 0;               // find: inside -exec … ;
    QString previous;               // the previous word, when literal
    QStringList targets;            // read, mapfile, printf -v: the variables it fills
    QList<Gathered> input;          // here-strings, substitutions read with "<"
    QList<Gathered> inputFiles;     // the files read with "<"
    QList<qsizetype> hereDocuments; // indices into the pending here-documents
    QString stdinCodeWhy;           // reads its input as code
};

QString lineText(int line)
{
    return QStringLiteral(" (line %1)").arg(line);
}

class Scanner {
public:
    Scanner(const QString &text, const std::function<bool(QStringView)> &isPlaceholder, const Declared &known)
        : m_s(text)
        , m_isPlaceholder(isPlaceholder)
        , m_known(known)
    {
        m_lineStarts << 0;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (text.at(k) == u'\n')
                m_lineStarts << k + 1;
        }
        for (const QString &name : known.integers)
            evaluate(name, integerNeed, QStringLiteral("a value of %1, which is declared an integer").arg(name));
        for (const QString &name : known.namerefs)
            evaluate(name, nameNeed, QStringLiteral("a value of %1, which is a name reference").arg(name));
        for (const QString &name : arithmeticVariables())
            evaluate(name, integerNeed, QStringLiteral("a value of %1, which bash evaluates as arithmetic").arg(name));
        for (const QString &name : codeVariables())
            evaluate(name, codeNeed, QStringLiteral("a value of %1, which bash runs or expands as code").arg(name));
    }

    QList<Use> scan()
    {
        list(End::none);
        hereDocumentBodies(); // a script that ends on a here-document's last line
        // Values assigned to a variable take on what is done with the variable.
        for (qsizetype u = 0; u < m_uses.size(); ++u) {
            for (const QString &variable : std::as_const(m_flows[u])) {
                QSet<QString> seen;
                spread(m_uses[u], variable, seen);
            }
        }
        return m_uses;
    }

    const Declared &declarations() const { return m_found; }

private:
    // ---- the text ----

    QChar at(qsizetype k) const { return k >= 0 && k < m_s.size() ? m_s.at(k) : QChar(); }
    bool startsAt(qsizetype k, QStringView what) const
    {
        return k <= m_s.size() && QStringView(m_s).sliced(k).startsWith(what);
    }
    bool atEnd() const { return m_i >= m_s.size(); }
    int lineOf(qsizetype k) const
    {
        return int(std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), k) - m_lineStarts.cbegin());
    }

    // Past the "}}" of the placeholder that starts at `k`, or -1.
    qsizetype placeholderEnd(qsizetype k) const
    {
        if (!startsAt(k, u"{{"))
            return -1;
        const qsizetype close = m_s.indexOf(QStringLiteral("}}"), k + 2);
        if (close < 0 || !m_isPlaceholder(QStringView(m_s).sliced(k + 2, close - k - 2)))
            return -1;
        return close + 2;
    }

    // ---- what is found ----

    void usePlaceholder(Quoting quoting)
    {
        const qsizetype end = placeholderEnd(m_i);
        Use u;
        u.start = m_i;
        u.end = end;
        u.name = m_s.mid(m_i + 2, end - m_i - 4);
        u.line = lineOf(m_i);
        u.quoting = quoting;
        QString &variable = m_variableOf[u.name];
        if (variable.isEmpty())
            variable = QStringLiteral("OBRE_V_%1").arg(m_variableOf.size());
        u.variable = variable;
        m_uses << u;
        m_flows << QStringList{variable};
        const int index = int(m_uses.size() - 1);
        for (Gathered *g : std::as_const(m_open))
            g->uses << index;
        if (m_tooDeep)
            addNeed(m_uses.last(), codeNeed, QStringLiteral("a part of the script nested too deep to follow"));
        valuePart();
        m_i = end;
    }

    void expanded(const QString &variable)
    {
        for (Gathered *g : std::as_const(m_open))
            g->variables << variable;
        valuePart();
    }

    void substituted()
    {
        for (Gathered *g : std::as_const(m_open))
            g->substitution = true;
        valuePart();
    }

    void addNeed(Use &u, unsigned needs, const QString &why)
    {
        for (const unsigned need : {integerNeed, nameNeed, optionNeed, testNeed, codeNeed}) {
            if ((needs & need) && !u.why.contains(need))
                u.why.insert(need, why);
        }
        u.needs |= needs;
    }

    void evaluate(const QString &variable, unsigned needs, const QString &why)
    {
        QMap<unsigned, QString> &known = m_evaluated[variable];
        for (const unsigned need : {integerNeed, nameNeed, optionNeed, testNeed, codeNeed}) {
            if ((needs & need) && !known.contains(need))
                known.insert(need, why);
        }
    }

    // What is done with the stretch is done with its values: `why` names the place.
    void put(const Gathered &g, unsigned needs, const QString &place, qsizetype where)
    {
        if (needs == Use::data)
            return;
        const QString why = place + lineText(lineOf(where));
        for (int u : g.uses)
            addNeed(m_uses[u], needs, why);
        for (const QString &variable : g.variables)
            evaluate(variable, needs, why);
    }

    void assign(const Gathered &g, const QString &variable)
    {
        if (variable.isEmpty())
            return;
        for (int u : g.uses) {
            if (!m_flows[u].contains(variable))
                m_flows[u] << variable;
        }
        for (const QString &from : g.variables)
            m_flowsInto[from].insert(variable);
    }

    void spread(Use &u, const QString &variable, QSet<QString> &seen)
    {
        if (seen.contains(variable))
            return;
        seen.insert(variable);
        const auto known = m_evaluated.constFind(variable);
        if (known != m_evaluated.cend()) {
            for (auto it = known->cbegin(); it != known->cend(); ++it) {
                addNeed(u, it.key(),
                        variable == u.variable
                            ? it.value()
                            : QStringLiteral("%1, through the variable %2").arg(it.value(), variable));
            }
        }
        for (const QString &next : m_flowsInto.value(variable))
            spread(u, next, seen);
    }

    // ---- the current word ----

    void literalChar(QChar c)
    {
        if (!m_word)
            return;
        if (m_word->usesBeforeLiteral < 0) {
            m_word->usesBeforeLiteral = m_uses.size();
            m_word->variablesBeforeLiteral = m_word->all.variables.size();
        }
        m_word->literal += c;
        if (!m_word->valueSeen)
            m_word->prefix += c;
    }

    void valuePart()
    {
        if (!m_word)
            return;
        m_word->plain = false;
        m_word->valueSeen = true;
        ++m_word->valueParts;
    }

    // Reads something of its own (a substitution, a here-document): no word of the command
    // around it sees its characters.
    struct Detached {
        Scanner &s;
        Word *word;
        int backticks;
        explicit Detached(Scanner &scanner)
            : s(scanner)
            , word(scanner.m_word)
            , backticks(scanner.m_backticks)
        {
            s.m_word = nullptr;
        }
        ~Detached()
        {
            s.m_word = word;
            s.m_backticks = backticks;
        }
    };

    struct Gather {
        Scanner &s;
        Gather(Scanner &scanner, Gathered &g)
            : s(scanner)
        {
            s.m_open << &g;
        }
        ~Gather() { s.m_open.removeLast(); }
    };

    struct Deeper {
        Scanner &s;
        explicit Deeper(Scanner &scanner)
            : s(scanner)
        {
            if (++s.m_depth > maxDepth && !s.m_tooDeep)
                s.abandon();
        }
        ~Deeper() { --s.m_depth; }
    };

    // The rest of the text is not read: its placeholders are code, and every reading stops at
    // the end it is moved to.
    void abandon()
    {
        m_tooDeep = true;
        Detached detached(*this);
        while (!atEnd()) {
            if (placeholderEnd(m_i) >= 0)
                usePlaceholder(Quoting::bare);
            else
                ++m_i;
        }
    }

    // ---- lists of commands ----

    void skipBlanks()
    {
        while (!atEnd()) {
            if (isBlank(at(m_i)))
                ++m_i;
            else if (at(m_i) == u'\\' && at(m_i + 1) == u'\n')
                m_i += 2;
            else
                break;
        }
    }

    void comment()
    {
        while (!atEnd() && at(m_i) != u'\n') {
            if (placeholderEnd(m_i) >= 0)
                usePlaceholderDetached(Quoting::comment);
            else
                ++m_i;
        }
    }

    void usePlaceholderDetached(Quoting quoting)
    {
        Detached detached(*this);
        usePlaceholder(quoting);
    }

    // A reserved word at a command's start: its text, when the word there is one.
    QString keywordAt() const
    {
        static const QStringList words{u"if"_s,    u"then"_s, u"elif"_s,     u"else"_s, u"fi"_s,     u"while"_s,
                                       u"until"_s, u"do"_s,   u"done"_s,     u"for"_s,  u"select"_s, u"case"_s,
                                       u"esac"_s,  u"in"_s,   u"function"_s, u"time"_s, u"coproc"_s, u"{"_s,
                                       u"}"_s,     u"!"_s,    u"[["_s};
        qsizetype end = m_i;
        while (end < m_s.size() && !isMeta(at(end)) && at(end) != u'`')
            ++end;
        const QString word = m_s.mid(m_i, end - m_i);
        if (!words.contains(word))
            return {};
        if (word == u"[[" && !isMeta(at(end)))
            return {};
        return word;
    }

    void consumeKeyword(const QString &word) { m_i += word.size(); }

    // Reads commands up to the end of the list: the end of the text, a ")", a closing
    // backquote, one of `endWords` at a command's start, or (in a case item) ";;". Returns what
    // ended it.
    QString list(End end, const QStringList &endWords = {}, const QStringList &separators = {})
    {
        Deeper deeper(*this);
        qsizetype pipelineUses = m_uses.size();
        qsizetype pipelineDocuments = m_pending.size();
        bool afterPipe = false;
        bool justPiped = false; // a "|" waits for its command, over line breaks too
        const auto newPipeline = [&] {
            pipelineUses = m_uses.size();
            pipelineDocuments = m_pending.size();
            afterPipe = false;
            justPiped = false;
        };
        while (true) {
            skipBlanks();
            if (atEnd())
                return {};
            const qsizetype before = m_i;
            const QChar c = at(m_i);
            if (c == u'\n') {
                ++m_i;
                hereDocumentBodies();
                if (!justPiped)
                    newPipeline();
                continue;
            }
            if (c == u'#') {
                comment();
                continue;
            }
            if (c == u';') {
                if (end == End::caseItem && (startsAt(m_i, u";;") || startsAt(m_i, u";&"))) {
                    m_i += startsAt(m_i, u";;&") ? 3 : 2;
                    return QStringLiteral(";;");
                }
                ++m_i;
                newPipeline();
                continue;
            }
            if (c == u'&' && at(m_i + 1) != u'>') {
                m_i += at(m_i + 1) == u'&' ? 2 : 1;
                newPipeline();
                continue;
            }
            if (c == u'|') {
                if (at(m_i + 1) == u'|') {
                    m_i += 2;
                    newPipeline();
                } else {
                    m_i += at(m_i + 1) == u'&' ? 2 : 1;
                    afterPipe = true;
                    justPiped = true;
                }
                continue;
            }
            if (c == u')') {
                ++m_i;
                if (end == End::paren)
                    return QStringLiteral(")");
                continue;
            }
            if (c == u'`' && m_backticks > 0) {
                if (end == End::backtick) {
                    ++m_i;
                    return QStringLiteral("`");
                }
                return {}; // the closer of a backquote this list is inside of
            }
            const QString keyword = c == u'(' ? QString() : keywordAt();
            if (!keyword.isEmpty()) {
                if (endWords.contains(keyword)) {
                    consumeKeyword(keyword);
                    return keyword;
                }
                if (end == End::caseItem && keyword == u"esac")
                    return keyword; // left for the case command to take
                if (separators.contains(keyword)) {
                    consumeKeyword(keyword);
                    newPipeline();
                    continue;
                }
            }
            // One command of a pipeline, simple or compound.
            const qsizetype elementUses = m_uses.size();
            justPiped = false;
            Element element;
            m_elements << &element;
            bool compoundElement = true;
            if (c == u'(') {
                if (startsAt(m_i, u"((")) {
                    m_i += 2;
                    arithmetic(QStringLiteral("))"), QStringLiteral("an arithmetic expression"));
                } else {
                    ++m_i;
                    list(End::paren);
                }
            } else if (!keyword.isEmpty()) {
                consumeKeyword(keyword);
                compound(keyword);
                static const QStringList leading{u"!"_s,    u"time"_s, u"coproc"_s, u"function"_s, u"then"_s,
                                                 u"do"_s,   u"else"_s, u"elif"_s,   u"in"_s,       u"fi"_s,
                                                 u"done"_s, u"esac"_s, u"}"_s};
                compoundElement = !leading.contains(keyword);
            } else {
                Command cmd;
                simpleCommand(cmd);
                compoundElement = false;
            }
            if (compoundElement)
                trailingRedirections(element);
            m_elements.removeLast();
            if (afterPipe && (!element.stdinCodeWhy.isEmpty() || !element.targets.isEmpty())) {
                // What earlier commands of the pipeline write, this one reads.
                Gathered earlier;
                for (qsizetype u = pipelineUses; u < elementUses; ++u)
                    earlier.uses << int(u);
                if (!element.stdinCodeWhy.isEmpty())
                    put(earlier, codeNeed, QStringLiteral("a pipe into ") + element.stdinCodeWhy, m_i);
                for (const QString &target : std::as_const(element.targets))
                    assign(earlier, target);
                for (qsizetype d = pipelineDocuments; d < m_pending.size(); ++d) {
                    if (element.documents.contains(d))
                        continue;
                    if (m_pending[d].codeWhy.isEmpty() && !element.stdinCodeWhy.isEmpty())
                        m_pending[d].codeWhy = QStringLiteral("a pipe into ") + element.stdinCodeWhy;
                    m_pending[d].targets += element.targets;
                }
            }
            if (m_i == before)
                ++m_i; // nothing this reading knows: step over it
        }
    }

    void compound(const QString &keyword)
    {
        if (keyword == u"{") {
            list(End::keyword, {QStringLiteral("}")});
        } else if (keyword == u"if") {
            list(End::keyword, {QStringLiteral("fi")},
                 {QStringLiteral("then"), QStringLiteral("elif"), QStringLiteral("else")});
        } else if (keyword == u"while" || keyword == u"until") {
            list(End::keyword, {QStringLiteral("done")}, {QStringLiteral("do")});
        } else if (keyword == u"for" || keyword == u"select") {
            loopHeader(keyword);
            list(End::keyword, {QStringLiteral("done")}, {QStringLiteral("do")});
        } else if (keyword == u"case") {
            caseCommand();
        } else if (keyword == u"function") {
            skipBlanks();
            Word name = readWord(false);
            if (name.holdsValues())
                put(name.all, codeNeed, QStringLiteral("the name of a function"), name.start);
            else
                m_found.functions.insert(name.literal);
            skipBlanks();
            if (at(m_i) == u'(') {
                qsizetype close = m_i + 1;
                while (isBlank(at(close)))
                    ++close;
                if (at(close) == u')')
                    m_i = close + 1;
            }
        } else if (keyword == u"[[") {
            conditional();
        } else if (keyword == u"time") {
            skipBlanks();
            if (startsAt(m_i, u"-p") && isMeta(at(m_i + 2)))
                m_i += 2;
        } else if (keyword == u"coproc") {
            // "coproc NAME { …; }": the name goes; the rest is a command of its own.
            skipBlanks();
            qsizetype end = m_i;
            while (isNameChar(at(end)))
                ++end;
            qsizetype next = end;
            while (isBlank(at(next)))
                ++next;
            if (end > m_i && (at(next) == u'{' || at(next) == u'('))
                m_i = next;
        }
        // then, do, else, elif, fi, done, esac, in, }, !, time: the next command follows.
    }

    void loopHeader(const QString &keyword)
    {
        skipBlanks();
        if (startsAt(m_i, u"((")) {
            m_i += 2;
            arithmetic(QStringLiteral("))"), QStringLiteral("the arithmetic of a for loop"));
            return;
        }
        Word variable = readWord(false);
        if (variable.holdsValues())
            put(variable.all, codeNeed, QStringLiteral("the variable of a %1 loop").arg(keyword), variable.start);
        skipBlanks();
        while (at(m_i) == u'\n') {
            ++m_i;
            skipBlanks();
        }
        if (!startsAt(m_i, u"in") || !isMeta(at(m_i + 2)))
            return; // "for x; do": the positional parameters
        m_i += 2;
        while (true) {
            skipBlanks();
            const QChar c = at(m_i);
            if (atEnd() || c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u')' || c == u'(')
                return;
            if (c == u'#') {
                comment();
                return;
            }
            const qsizetype before = m_i;
            Word item = readWord(false);
            assign(item.all, variable.literal);
            if (m_i == before)
                ++m_i;
        }
    }

    void caseCommand()
    {
        skipBlanks();
        readWord(false); // the word is matched, never run
        skipBlanks();
        if (startsAt(m_i, u"in") && isMeta(at(m_i + 2)))
            m_i += 2;
        while (true) {
            // blanks, line breaks and comments before a pattern
            while (true) {
                skipBlanks();
                if (at(m_i) == u'\n') {
                    ++m_i;
                    hereDocumentBodies();
                } else if (at(m_i) == u'#') {
                    comment();
                } else {
                    break;
                }
            }
            if (atEnd())
                return;
            if (startsAt(m_i, u"esac") && isMeta(at(m_i + 4))) {
                m_i += 4;
                return;
            }
            if (at(m_i) == u'(')
                ++m_i;
            // the patterns, up to ")"
            while (!atEnd()) {
                skipBlanks();
                const QChar c = at(m_i);
                if (c == u')') {
                    ++m_i;
                    break;
                }
                if (c == u'|' || c == u'\n') {
                    ++m_i;
                    continue;
                }
                const qsizetype before = m_i;
                readWord(false, WordMode::pattern);
                if (m_i == before)
                    ++m_i;
            }
            const QString ended = list(End::caseItem);
            if (ended == u"esac") {
                m_i += 4;
                return;
            }
            if (ended.isEmpty())
                return;
        }
    }

    void conditional()
    {
        struct Token {
            Word word;
            bool isWord = false;
        };
        QList<Token> tokens;
        while (true) {
            skipBlanks();
            if (atEnd())
                break;
            const QChar c = at(m_i);
            if (c == u'\n') {
                ++m_i;
                continue;
            }
            if (startsAt(m_i, u"]]") && isMeta(at(m_i + 2))) {
                m_i += 2;
                break;
            }
            if (startsAt(m_i, u"&&") || startsAt(m_i, u"||")) {
                m_i += 2;
                tokens << Token{};
                continue;
            }
            if (c == u'(' || c == u')' || c == u'<' || c == u'>') {
                ++m_i;
                tokens << Token{};
                continue;
            }
            if (c == u';' || c == u'&' || c == u'|') {
                ++m_i; // not inside [[ ]]: bash refuses it
                continue;
            }
            const qsizetype before = m_i;
            Token t;
            t.word = readWord(false, WordMode::conditional);
            t.isWord = true;
            tokens << t;
            if (m_i == before)
                ++m_i;
        }
        static const QStringList numeric{u"-eq"_s, u"-ne"_s, u"-lt"_s, u"-le"_s, u"-gt"_s, u"-ge"_s};
        for (qsizetype k = 0; k < tokens.size(); ++k) {
            const Token &t = tokens.at(k);
            if (!t.isWord || !t.word.plain)
                continue;
            if (numeric.contains(t.word.literal)) {
                for (const qsizetype side : {k - 1, k + 1}) {
                    if (side >= 0 && side < tokens.size() && tokens.at(side).isWord)
                        put(tokens.at(side).word.all, integerNeed, QStringLiteral("a numeric test of [[ ]]"),
                            tokens.at(side).word.start);
                }
            } else if ((t.word.literal == u"-v" || t.word.literal == u"-R") && k + 1 < tokens.size()
                       && tokens.at(k + 1).isWord) {
                put(tokens.at(k + 1).word.all, nameNeed, QStringLiteral("the operand of [[ %1 ]]").arg(t.word.literal),
                    tokens.at(k + 1).word.start);
            }
        }
    }

    // ---- here-documents ----

    void hereDocumentBodies()
    {
        while (m_nextDocument < m_pending.size()) {
            const HereDocument document = m_pending.at(m_nextDocument++);
            const qsizetype bodyStart = m_i;
            qsizetype bodyEnd = m_s.size();
            qsizetype after = m_s.size();
            for (qsizetype lineStart = m_i; lineStart < m_s.size();) {
                const qsizetype newline = m_s.indexOf(u'\n', lineStart);
                const qsizetype lineEnd = newline < 0 ? m_s.size() : newline;
                QStringView line = QStringView(m_s).sliced(lineStart, lineEnd - lineStart);
                if (document.stripTabs) {
                    while (line.startsWith(u'\t'))
                        line = line.sliced(1);
                }
                if (line == document.delimiter) {
                    bodyEnd = lineStart;
                    after = newline < 0 ? m_s.size() : newline + 1;
                    break;
                }
                if (newline < 0)
                    break;
                lineStart = newline + 1;
            }
            Gathered body;
            {
                Detached detached(*this);
                Gather gather(*this, body);
                m_i = bodyStart;
                if (document.quoted) {
                    while (m_i < bodyEnd) {
                        if (placeholderEnd(m_i) >= 0 && placeholderEnd(m_i) <= bodyEnd)
                            usePlaceholder(Quoting::quotedHereBody);
                        else
                            ++m_i;
                    }
                } else {
                    doubleQuotedUntil(bodyEnd, Quoting::hereBody);
                }
            }
            if (!document.codeWhy.isEmpty())
                put(body, codeNeed, QStringLiteral("a here-document read by ") + document.codeWhy, bodyStart);
            for (const QString &target : document.targets)
                assign(body, target);
            m_i = after;
        }
    }

    // ---- words ----

    enum class WordMode { command, conditional, pattern };

    // One word, with its parts; a possible assignment when `mayAssign`.
    Word readWord(bool mayAssign, WordMode mode = WordMode::command)
    {
        Word w;
        w.start = m_i;
        Word *outer = m_word;
        m_word = &w;
        {
            Gather gather(*this, w.all);
            if (mayAssign && isNameStart(at(m_i)))
                assignmentStart(w);
            if (!w.assignment)
                wordParts(mode);
        }
        m_word = outer;
        return w;
    }

    // "NAME=", "NAME+=" or "NAME[…]=" at the word's start: the name, the subscript and the value.
    void assignmentStart(Word &w)
    {
        qsizetype end = m_i;
        while (isNameChar(at(end)))
            ++end;
        qsizetype k = end;
        if (at(k) == u'[') {
            const qsizetype close = matchingBracket(k);
            if (close < 0)
                return;
            k = close + 1;
        }
        const bool append = at(k) == u'+' && at(k + 1) == u'=';
        if (at(k) != u'=' && !append)
            return;
        w.assignment = true;
        w.assigned = m_s.mid(m_i, end - m_i);
        for (qsizetype c = m_i; c < end; ++c)
            literalChar(at(c));
        m_i = end;
        if (at(m_i) == u'[') {
            ++m_i;
            subscript(w.assigned, true);
        }
        m_i = k + (append ? 2 : 1);
        Gather gather(*this, w.value);
        if (at(m_i) == u'(') {
            ++m_i;
            arrayElements(w.assigned);
            return;
        }
        wordParts(WordMode::command);
        assign(w.value, w.assigned);
    }

    // The "]" that closes the "[" at `open`, or -1: quotes and nesting skipped.
    qsizetype matchingBracket(qsizetype open) const
    {
        int depth = 0;
        for (qsizetype k = open; k < m_s.size(); ++k) {
            const QChar c = at(k);
            if (c == u'\\') {
                ++k;
            } else if (c == u'\'') {
                const qsizetype close = m_s.indexOf(u'\'', k + 1);
                if (close < 0)
                    return -1;
                k = close;
            } else if (c == u'"') {
                for (++k; k < m_s.size() && at(k) != u'"'; ++k) {
                    if (at(k) == u'\\')
                        ++k;
                }
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']') {
                if (--depth == 0)
                    return k;
            } else if (c == u'\n') {
                return -1;
            }
        }
        return -1;
    }

    // NAME=( … ): each element is a value of the array; "[k]=v" gives its subscript.
    void arrayElements(const QString &array)
    {
        while (!atEnd()) {
            skipBlanks();
            const QChar c = at(m_i);
            if (c == u')') {
                ++m_i;
                return;
            }
            if (c == u'\n') {
                ++m_i;
                continue;
            }
            if (c == u'#') {
                comment();
                continue;
            }
            const qsizetype before = m_i;
            Gathered element;
            {
                Gather gather(*this, element);
                Word *outer = m_word;
                Word w;
                m_word = &w;
                if (c == u'[') {
                    const qsizetype close = matchingBracket(m_i);
                    if (close >= 0 && at(close + 1) == u'=') {
                        ++m_i;
                        subscript(array, true);
                        m_i = close + 2;
                    }
                }
                wordParts(WordMode::command);
                m_word = outer;
            }
            assign(element, array);
            if (m_i == before)
                ++m_i;
        }
    }

    // After "[": up to its "]". Arithmetic, but for an associative array's keys; "@" and "*"
    // stand for every element.
    void subscript(const QString &array, bool assignment)
    {
        if ((at(m_i) == u'@' || at(m_i) == u'*') && at(m_i + 1) == u']') {
            m_i += 2;
            return;
        }
        if (m_known.associative.contains(array)) {
            Gathered key;
            {
                Gather gather(*this, key);
                wordPartsUntil(u']', Quoting::bare);
            }
            if (at(m_i) == u']')
                ++m_i;
            return;
        }
        arithmetic(QStringLiteral("]"),
                   assignment ? QStringLiteral("the subscript of an array element assigned")
                              : QStringLiteral("an array subscript"));
    }

    // The parts of an unquoted word up to its end.
    void wordParts(WordMode mode)
    {
        Deeper deeper(*this);
        while (!atEnd()) {
            if (placeholderEnd(m_i) >= 0) {
                usePlaceholder(Quoting::bare);
                continue;
            }
            const QChar c = at(m_i);
            if (c == u'(' && m_word && !m_word->literal.isEmpty()
                && QStringView(u"@!?*+").contains(m_word->literal.back())) {
                extendedGlob(); // @( … ) and its kin
                continue;
            }
            if ((c == u'<' || c == u'>') && at(m_i + 1) == u'(' && mode != WordMode::conditional) {
                m_i += 2;
                processSubstitution();
                continue;
            }
            if (isMeta(c))
                return;
            if (c == u'`') {
                if (m_backticks > 0)
                    return;
                backquoted();
                continue;
            }
            quotedOrExpanded(Quoting::bare);
        }
    }

    // The parts of a word inside "${…}" or a key, up to `stop` (not taken).
    void wordPartsUntil(QChar stop, Quoting quoting)
    {
        Deeper deeper(*this);
        int braces = 0;
        while (!atEnd()) {
            if (placeholderEnd(m_i) >= 0) {
                usePlaceholder(quoting == Quoting::doubleQuoted || quoting == Quoting::hereBody ? quoting
                                                                                                : Quoting::bare);
                continue;
            }
            const QChar c = at(m_i);
            if (c == stop && braces == 0)
                return;
            if (stop == u'/' && c == u'}' && braces == 0)
                return;
            if (c == u'{')
                ++braces;
            else if (c == u'}')
                --braces;
            if (c == u'`') {
                if (m_backticks > 0)
                    return;
                backquoted();
                continue;
            }
            if (quoting == Quoting::doubleQuoted || quoting == Quoting::hereBody) {
                if (c == u'\'') {
                    literalChar(c);
                    ++m_i;
                    continue;
                }
            }
            quotedOrExpanded(quoting == Quoting::hereBody ? Quoting::doubleQuoted : quoting);
        }
    }

    // One part at the current position in an unquoted stretch: a quoted string, an escape, an
    // expansion or a literal character.
    void quotedOrExpanded(Quoting around)
    {
        const QChar c = at(m_i);
        if (c == u'\\') {
            if (at(m_i + 1) == u'\n') {
                m_i += 2;
                return;
            }
            if (m_i + 1 < m_s.size())
                literalChar(at(m_i + 1));
            m_i += 2;
            return;
        }
        if (c == u'\'' && around != Quoting::doubleQuoted) {
            singleQuoted();
            return;
        }
        if (c == u'"') {
            ++m_i;
            doubleQuoted();
            return;
        }
        if (c == u'$') {
            if (at(m_i + 1) == u'\'' && around != Quoting::doubleQuoted) {
                m_i += 2;
                ansiQuoted();
                return;
            }
            if (at(m_i + 1) == u'"' && around != Quoting::doubleQuoted) {
                m_i += 2;
                doubleQuoted();
                return;
            }
            if (dollar(around))
                return;
        }
        literalChar(c);
        ++m_i;
    }

    void singleQuoted()
    {
        ++m_i;
        while (!atEnd() && at(m_i) != u'\'') {
            if (placeholderEnd(m_i) >= 0) {
                usePlaceholder(Quoting::singleQuoted);
                continue;
            }
            literalChar(at(m_i));
            ++m_i;
        }
        if (!atEnd())
            ++m_i;
    }

    void ansiQuoted()
    {
        while (!atEnd() && at(m_i) != u'\'') {
            if (placeholderEnd(m_i) >= 0) {
                usePlaceholder(Quoting::ansiQuoted);
                continue;
            }
            if (at(m_i) == u'\\' && m_i + 1 < m_s.size()) {
                literalChar(at(m_i + 1));
                m_i += 2;
                continue;
            }
            literalChar(at(m_i));
            ++m_i;
        }
        if (!atEnd())
            ++m_i;
    }

    // After the opening '"': up to the closing one.
    void doubleQuoted()
    {
        doubleQuotedUntil(-1, Quoting::doubleQuoted);
        if (at(m_i) == u'"')
            ++m_i;
    }

    // A double-quoted stretch (a here-document's body when `end` is given): expansions and
    // substitutions work, quotes do not.
    void doubleQuotedUntil(qsizetype end, Quoting quoting)
    {
        Deeper deeper(*this);
        const qsizetype limit = end < 0 ? m_s.size() : end;
        while (m_i < limit) {
            const qsizetype placeholder = placeholderEnd(m_i);
            if (placeholder >= 0 && placeholder <= limit) {
                usePlaceholder(quoting);
                continue;
            }
            const QChar c = at(m_i);
            if (end < 0 && c == u'"')
                return;
            if (c == u'\\') {
                const QChar next = at(m_i + 1);
                if (next == u'\n') {
                    m_i += 2;
                    continue;
                }
                if (QStringView(u"$`\"\\").contains(next) && !next.isNull()) {
                    literalChar(next);
                    m_i += 2;
                    continue;
                }
                literalChar(c);
                ++m_i;
                continue;
            }
            if (c == u'`') {
                if (m_backticks > 0 && end < 0)
                    return;
                backquoted();
                continue;
            }
            if (c == u'$' && dollar(Quoting::doubleQuoted))
                continue;
            literalChar(c);
            ++m_i;
        }
    }

    // At "$": an expansion or a substitution, read whole; false for a lone "$".
    bool dollar(Quoting around)
    {
        const QChar next = at(m_i + 1);
        if (startsAt(m_i, u"$((")) {
            m_i += 3;
            valuePart();
            arithmetic(QStringLiteral("))"), QStringLiteral("an arithmetic expression"));
            return true;
        }
        if (next == u'(') {
            m_i += 2;
            commandSubstitution();
            return true;
        }
        if (next == u'[') {
            m_i += 2;
            valuePart();
            arithmetic(QStringLiteral("]"), QStringLiteral("an arithmetic expression"));
            return true;
        }
        if (next == u'{') {
            m_i += 2;
            parameterExpansion(around);
            return true;
        }
        if (isNameStart(next)) {
            qsizetype end = m_i + 1;
            while (isNameChar(at(end)))
                ++end;
            const QString name = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end;
            expanded(name);
            return true;
        }
        if (isDigit(next) || next == u'@' || next == u'*') {
            m_i += 2;
            expanded(QStringLiteral("@"));
            return true;
        }
        if (QStringView(u"#?$!-").contains(next) && !next.isNull()) {
            m_i += 2;
            valuePart();
            return true;
        }
        return false;
    }

    void commandSubstitution()
    {
        {
            Detached detached(*this);
            list(End::paren);
        }
        substituted();
    }

    void processSubstitution() { commandSubstitution(); }

    void backquoted()
    {
        ++m_i;
        {
            Detached detached(*this);
            ++m_backticks;
            list(End::backtick);
        }
        substituted();
    }

    void extendedGlob()
    {
        int depth = 0;
        while (!atEnd()) {
            if (placeholderEnd(m_i) >= 0) {
                usePlaceholder(Quoting::bare);
                continue;
            }
            const QChar c = at(m_i);
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0) {
                literalChar(c);
                ++m_i;
                return;
            } else if (c == u'\n') {
                return;
            }
            if (c == u'\'' || c == u'"' || c == u'$' || c == u'\\') {
                quotedOrExpanded(Quoting::bare);
                continue;
            }
            literalChar(c);
            ++m_i;
        }
    }

    // After "${": the parameter, its subscript and what is done with it, up to "}".
    void parameterExpansion(Quoting around)
    {
        valuePart();
        Deeper deeper(*this);
        const Quoting inner = around == Quoting::bare ? Quoting::bare : Quoting::doubleQuoted;
        bool length = false;
        bool indirect = false;
        if (at(m_i) == u'#' && at(m_i + 1) != u'}' && placeholderEnd(m_i + 1) < 0) {
            length = true;
            ++m_i;
        } else if (at(m_i) == u'!' && at(m_i + 1) != u'}') {
            indirect = true;
            ++m_i;
        }
        QString name;
        if (placeholderEnd(m_i) >= 0) {
            Gathered named;
            {
                Gather gather(*this, named);
                Detached detached(*this);
                usePlaceholder(Quoting::bare);
            }
            put(named, codeNeed, QStringLiteral("the name in a parameter expansion"), m_i);
        } else if (isNameStart(at(m_i))) {
            const qsizetype start = m_i;
            while (isNameChar(at(m_i)))
                ++m_i;
            name = m_s.mid(start, m_i - start);
        } else if (isDigit(at(m_i))) {
            while (isDigit(at(m_i)))
                ++m_i;
            name = QStringLiteral("@");
        } else if (!atEnd() && QStringView(u"@*#?-$!0").contains(at(m_i))) {
            name = at(m_i) == u'@' || at(m_i) == u'*' ? QStringLiteral("@") : QString();
            ++m_i;
        }
        bool allElements = false;
        if (at(m_i) == u'[') {
            allElements = (at(m_i + 1) == u'@' || at(m_i + 1) == u'*') && at(m_i + 2) == u']';
            ++m_i;
            Detached detached(*this);
            subscript(name, false);
        }
        if (indirect) {
            const bool names = (at(m_i) == u'*' || at(m_i) == u'@') && at(m_i + 1) == u'}';
            if (names)
                ++m_i; // ${!prefix*}: the names, no value
            else if (!allElements && !name.isEmpty())
                evaluate(name, nameNeed,
                         QStringLiteral("${!%1}, which takes the value of %1 as a variable's name").arg(name)
                             + lineText(lineOf(m_i)));
        } else if (!length && !name.isEmpty()) {
            expanded(name);
        }
        const QChar c = at(m_i);
        if (c == u'}') {
            ++m_i;
            return;
        }
        const auto word = [&](const QString &assignTo, QChar stop = u'}') {
            Gathered part;
            {
                Gather gather(*this, part);
                wordPartsUntil(stop, inner);
            }
            if (!assignTo.isEmpty())
                assign(part, assignTo);
        };
        if (c == u':' && !QStringView(u"-=?+").contains(at(m_i + 1))) {
            ++m_i;
            arithmetic(QStringLiteral("}"), QStringLiteral("a substring's offset or length"));
        } else if (c == u':' || QStringView(u"-=?+").contains(c)) {
            m_i += c == u':' ? 1 : 0;
            const QChar op = at(m_i);
            ++m_i;
            word(op == u'=' ? name : QString());
        } else if (c == u'#' || c == u'%' || c == u'^' || c == u',') {
            ++m_i;
            if (at(m_i) == c)
                ++m_i;
            word({});
        } else if (c == u'/') {
            ++m_i;
            if (!atEnd() && QStringView(u"/#%").contains(at(m_i)))
                ++m_i;
            word({}, u'/');
            if (at(m_i) == u'/') {
                ++m_i;
                word({});
            }
        } else if (c == u'@') {
            ++m_i;
            if (placeholderEnd(m_i) >= 0) {
                Gathered op;
                {
                    Gather gather(*this, op);
                    usePlaceholder(Quoting::bare);
                }
                put(op, codeNeed, QStringLiteral("the operator of a parameter expansion"), m_i);
            } else if (at(m_i) == u'P' && !name.isEmpty()) {
                evaluate(name, codeNeed,
                         QStringLiteral("${%1@P}, which expands the value of %1 as a prompt").arg(name)
                             + lineText(lineOf(m_i)));
                ++m_i;
            } else if (!atEnd()) {
                ++m_i;
            }
        } else {
            // Not an expansion bash knows: nothing in it is shown to be data.
            Gathered rest;
            {
                Gather gather(*this, rest);
                wordPartsUntil(u'}', inner);
            }
            put(rest, codeNeed, QStringLiteral("a parameter expansion this reading does not know"), m_i);
        }
        if (at(m_i) == u'}')
            ++m_i;
    }

    // Up to `closer` (taken, but for "}"): every value in it is evaluated as arithmetic, and
    // so is every variable it names.
    void arithmetic(const QString &closer, const QString &place)
    {
        Deeper deeper(*this);
        Gathered g;
        const qsizetype start = m_i;
        {
            Gather gather(*this, g);
            Detached detached(*this);
            int depth = 0;
            while (!atEnd()) {
                if (placeholderEnd(m_i) >= 0) {
                    usePlaceholder(Quoting::arithmetic);
                    continue;
                }
                const QChar c = at(m_i);
                if (depth == 0 && startsAt(m_i, closer)) {
                    if (closer != u"}")
                        m_i += closer.size();
                    break;
                }
                if (c == u'(' || (c == u'[' && closer == u"]")) {
                    ++depth;
                } else if (c == u')' || (c == u']' && closer == u"]")) {
                    if (depth == 0 && closer == u"))")
                        break; // ")" then something else: not arithmetic bash would take
                    --depth;
                } else if (c == u'$') {
                    if (dollar(Quoting::arithmetic))
                        continue;
                } else if (c == u'`') {
                    backquoted();
                    continue;
                } else if (c == u'"') {
                    ++m_i;
                    doubleQuoted();
                    continue;
                } else if (c == u'\\' && at(m_i + 1) == u'\n') {
                    m_i += 2;
                    continue;
                } else if (isNameStart(c)) {
                    const qsizetype nameStart = m_i;
                    while (isNameChar(at(m_i)))
                        ++m_i;
                    expanded(m_s.mid(nameStart, m_i - nameStart));
                    continue;
                } else if (isDigit(c)) {
                    while (isNameChar(at(m_i)) || at(m_i) == u'#' || at(m_i) == u'@')
                        ++m_i; // 16#ff, 0x1f
                    continue;
                }
                ++m_i;
            }
        }
        put(g, integerNeed, place, start);
    }

    // ---- simple commands ----

    // At "<" or ">" (or "&>"), past any descriptor number: the redirection and its word.
    void redirection(Command &cmd)
    {
        static const QStringList operators{u"<<<"_s, u"<<-"_s, u"&>>"_s, u"<<"_s, u"<&"_s, u"<>"_s,
                                           u">>"_s,  u">&"_s,  u">|"_s,  u"&>"_s, u"<"_s,  u">"_s};
        QString op;
        for (const QString &candidate : operators) {
            if (startsAt(m_i, candidate)) {
                op = candidate;
                break;
            }
        }
        m_i += op.size();
        skipBlanks();
        if (op == u"<<" || op == u"<<-") {
            hereDocumentOperator(cmd, op == u"<<-");
            return;
        }
        const qsizetype start = m_i;
        Word target = readWord(false);
        if (op == u">&" || op == u"<&") {
            if (!target.plain)
                put(target.all, integerNeed, QStringLiteral("the descriptor of a %1 redirection").arg(op), start);
        } else if (op == u"<<<" || (op == u"<" && target.all.substitution)) {
            cmd.input << target.all;
        } else if (op == u"<") {
            cmd.inputFiles << target.all;
        }
    }

    void hereDocumentOperator(Command &cmd, bool stripTabs)
    {
        HereDocument document;
        document.stripTabs = stripTabs;
        const qsizetype start = m_i;
        QChar quote;
        Gathered named;
        {
            Gather gather(*this, named);
            Detached detached(*this);
            for (; m_i < m_s.size(); ++m_i) {
                const QChar c = at(m_i);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                    else
                        document.delimiter += c;
                    continue;
                }
                if (placeholderEnd(m_i) >= 0) {
                    usePlaceholder(Quoting::bare);
                    --m_i;
                    continue;
                }
                if (c == u'\'' || c == u'"') {
                    quote = c;
                    document.quoted = true;
                } else if (c == u'\\' && m_i + 1 < m_s.size()) {
                    document.quoted = true;
                    document.delimiter += at(++m_i);
                } else if (isMeta(c)) {
                    break;
                } else {
                    document.delimiter += c;
                }
            }
        }
        put(named, codeNeed, QStringLiteral("a here-document's delimiter"), start);
        cmd.hereDocuments << m_pending.size();
        m_pending << document;
    }

    // Redirections after a compound command: what it reads goes to the commands inside it.
    void trailingRedirections(Element &element)
    {
        Command trailing;
        while (true) {
            skipBlanks();
            qsizetype k = m_i;
            while (isDigit(at(k)))
                ++k;
            const QChar c = at(k);
            if (!(c == u'<' || c == u'>' || (c == u'&' && at(k + 1) == u'>')) || at(k + 1) == u'(')
                break;
            m_i = k;
            redirection(trailing);
        }
        for (const Gathered &input : std::as_const(trailing.input)) {
            if (!element.stdinCodeWhy.isEmpty())
                put(input, codeNeed, QStringLiteral("a here-string read by ") + element.stdinCodeWhy, m_i);
            for (const QString &target : std::as_const(element.targets))
                assign(input, target);
        }
        for (const Gathered &file : std::as_const(trailing.inputFiles)) {
            if (!element.stdinCodeWhy.isEmpty())
                put(file, codeNeed, QStringLiteral("a file read by ") + element.stdinCodeWhy, m_i);
        }
        for (const qsizetype d : std::as_const(trailing.hereDocuments)) {
            m_pending[d].codeWhy = element.stdinCodeWhy;
            m_pending[d].targets = element.targets;
            element.documents << d;
        }
        // An enclosing command reads through this one.
        for (Element *outer : std::as_const(m_elements)) {
            if (outer == &element)
                continue;
            outer->targets += element.targets;
            if (outer->stdinCodeWhy.isEmpty())
                outer->stdinCodeWhy = element.stdinCodeWhy;
        }
    }

    void simpleCommand(Command &cmd)
    {
        bool named = false;
        int arguments = 0;
        while (true) {
            skipBlanks();
            if (atEnd())
                break;
            const QChar c = at(m_i);
            if (c == u'\n' || c == u';' || c == u')' || (c == u'&' && at(m_i + 1) != u'>') || c == u'|')
                break;
            if (c == u'`' && m_backticks > 0)
                break;
            if (c == u'(') {
                // "name ()": a function's definition; the body follows as a command.
                qsizetype k = m_i + 1;
                while (isBlank(at(k)))
                    ++k;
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
            if (k > m_i && (at(k) == u'<' || at(k) == u'>')) {
                m_i = k;
                redirection(cmd);
                continue;
            }
            if (c == u'{') {
                qsizetype close = m_i + 1;
                while (isNameChar(at(close)))
                    ++close;
                if (close > m_i + 1 && at(close) == u'}' && (at(close + 1) == u'<' || at(close + 1) == u'>')) {
                    m_i = close + 1;
                    redirection(cmd);
                    continue;
                }
            }
            if (c == u'<' || c == u'>' || (c == u'&' && at(m_i + 1) == u'>')) {
                if (!((c == u'<' || c == u'>') && at(m_i + 1) == u'(')) {
                    redirection(cmd);
                    continue;
                }
            }
            const qsizetype before = m_i;
            const bool mayAssign = !named || cmd.kind == Kind::declaration;
            Word w = readWord(mayAssign);
            if (m_i == before) {
                ++m_i;
                continue;
            }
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
    void commandName(Command &cmd, const Word &w, const QString &place)
    {
        if (w.holdsValues())
            put(w.all, codeNeed, place, w.start);
        cmd.name = w.plain ? w.literal : QString();
        cmd.operands = 0;
        cmd.optionsDone = false;
        cmd.pendingOption.clear();
        cmd.flags.clear();
        cmd.previous.clear();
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
        else if (programName(n) == u"su" || programName(n) == u"runuser")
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
        if (cmd.kind == Kind::su || cmd.kind == Kind::at)
            cmd.stdinCodeWhy = n;
    }

    static QString programName(const QString &path) { return path.section(u'/', -1); }

    // A word made of a literal "-…" (or "+…" where the command takes those) before the
    // command's operands: the option letters, and whether the next word is the argument of one.
    static bool isOptionWord(const Word &w, bool plus = false)
    {
        return w.plain && w.literal.size() > 1 && (w.literal.startsWith(u'-') || (plus && w.literal.startsWith(u'+')));
    }

    // The options of a getopt-style cluster: the letters taking an argument in `withArgument`.
    // Returns the letter whose argument is the next word, and the argument given in the word.
    static std::pair<QString, QString> optionCluster(const QString &word, const QString &withArgument)
    {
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
    void optionPosition(const Word &w, const QString &command)
    {
        const Gathered leading = w.leading();
        put(leading, optionNeed,
            QStringLiteral("an argument of %1 that it reads as an option when it begins with \"-\"").arg(command),
            w.start);
    }

    void argument(Command &cmd, const Word &w)
    {
        const QString literal = w.plain ? w.literal : QString();
        const QString previous = std::exchange(cmd.previous, literal);
        switch (cmd.kind) {
        case Kind::none:
        case Kind::data:
            return;
        case Kind::external: {
            if (literal == u"--")
                cmd.optionsDone = true;
            else if (!cmd.optionsDone)
                optionPosition(w, cmd.name);
            return;
        }
        case Kind::unknown:
            put(w.all, codeNeed, QStringLiteral("an argument of a command whose name is not written out"), w.start);
            return;
        case Kind::code:
            put(w.all, codeNeed, QStringLiteral("an argument of %1").arg(cmd.name), w.start);
            if (cmd.name == u"alias" && w.plain && w.literal.contains(u'='))
                m_found.aliases.insert(w.literal.section(u'=', 0, 0));
            if (w.all.substitution && (cmd.name == u"eval" || cmd.name == u"trap"))
                cmd.stdinCodeWhy = cmd.name;
            return;
        case Kind::source:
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
            if (previous == u"-v" || previous == u"-R")
                put(w.all, nameNeed, QStringLiteral("the operand of %1 %2").arg(cmd.name, previous), w.start);
            if (w.prefix.isEmpty() && w.literal.isEmpty() && w.valueParts == 1)
                put(w.all, testNeed,
                    QStringLiteral("an operand of %1, which reads \"-v\" as an operator").arg(cmd.name), w.start);
            else if ((w.prefix.isEmpty() && w.literal.isEmpty()) || w.prefix == u"-")
                put(w.all, codeNeed,
                    QStringLiteral("an operand of %1 made of values, which can make an operator").arg(cmd.name),
                    w.start);
            return;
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
                    if (cmd.kind == Kind::exec && literal.endsWith(u'a'))
                        cmd.pendingOption = QStringLiteral("a");
                    if (cmd.kind == Kind::command && (literal.contains(u'v') || literal.contains(u'V')))
                        cmd.lookupOnly = true;
                }
                return;
            }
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
    void declarationOperand(Command &cmd, const Word &w)
    {
        if (!w.assignment) {
            if (w.holdsValues())
                put(w.all, nameNeed, QStringLiteral("a name given to %1").arg(cmd.name), w.start);
            if (w.plain)
                noteDeclared(cmd, w.literal);
            return;
        }
        noteDeclared(cmd, w.assigned);
        if (cmd.flags.contains(u'i'))
            put(w.value, integerNeed, QStringLiteral("a value given to %1 -i").arg(cmd.name), w.start);
        if (cmd.flags.contains(u'n'))
            put(w.value, nameNeed, QStringLiteral("the target of %1 -n").arg(cmd.name), w.start);
    }

    void noteDeclared(const Command &cmd, const QString &name)
    {
        if (cmd.kind != Kind::declaration)
            return;
        if (cmd.flags.contains(u'i'))
            m_found.integers.insert(name);
        if (cmd.flags.contains(u'n'))
            m_found.namerefs.insert(name);
        if (cmd.flags.contains(u'A'))
            m_found.associative.insert(name);
    }

    // read, mapfile, printf, wait and unset: options first; their arguments and operands as
    // each builtin takes them.
    void builtinWithOptions(Command &cmd, const Word &w, const QString &literal)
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
            if (w.holdsValues() && w.prefix.startsWith(u'-')) {
                put(w.all, codeNeed, QStringLiteral("the options of %1").arg(cmd.name), w.start);
                return;
            }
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
            for (const QString &target : std::as_const(cmd.targets))
                assign(w.all, target);
            break;
        default:
            break;
        }
    }

    void shellArgument(Command &cmd, const Word &w, const QString &literal)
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
                if (literal.contains(u'c'))
                    cmd.commandString = true;
                if (literal.contains(u's'))
                    cmd.stdinScript = true;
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

    void sshArgument(Command &cmd, const Word &w, const QString &literal)
    {
        static const QString withArgument = QStringLiteral("BbcDEeFIiJLlmOoPpQRSWw");
        static const QString codeArguments = QStringLiteral("FIo");
        if (cmd.remoteCommand) {
            put(w.all, codeNeed, QStringLiteral("the command %1 has the remote shell run").arg(cmd.name), w.start);
            return;
        }
        if (!cmd.pendingOption.isEmpty()) {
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
        if (!cmd.afterDestination) {
            cmd.afterDestination = true;
            return;
        }
        // The first word after the destination that is no option starts the remote command.
        cmd.remoteCommand = true;
        cmd.remoteCommandIsShell = !w.plain
            || shells().contains(programName(literal.section(u' ', 0, 0, QString::SectionSkipEmpty)))
            || wrappers().contains(programName(literal.section(u' ', 0, 0, QString::SectionSkipEmpty)));
        put(w.all, codeNeed, QStringLiteral("the command %1 has the remote shell run").arg(cmd.name), w.start);
    }

    void findArgument(Command &cmd, const Word &w, const QString &literal)
    {
        if (cmd.findExec > 0) {
            if (literal == u";" || literal == u"+") {
                cmd.findExec = 0;
                return;
            }
            if (cmd.findExec++ == 1) {
                // the program find runs, then its arguments as that program takes them
                put(w.all, codeNeed, QStringLiteral("the command find runs"), w.start);
                cmd.flags = literal;
            } else if (shells().contains(programName(cmd.flags)) || cmd.flags.isEmpty()) {
                put(w.all, codeNeed, QStringLiteral("an argument of a shell find runs"), w.start);
            }
            return;
        }
        if (literal == u"-exec" || literal == u"-execdir" || literal == u"-ok" || literal == u"-okdir") {
            cmd.findExec = 1;
            return;
        }
        optionPosition(w, cmd.name);
    }

    // kubectl exec … -- CMD, docker exec … CONTAINER CMD: the command run in the container is
    // read as a command of its own; other subcommands take their arguments as a program does.
    void containerArgument(Command &cmd, const Word &w, const QString &literal)
    {
        const bool kube = programName(cmd.name) == u"kubectl" || programName(cmd.name) == u"oc";
        if (cmd.operands == 0 && !cmd.optionsDone && w.plain && !literal.startsWith(u'-')) {
            // the subcommand
            cmd.operands = 1;
            cmd.flags = literal == u"exec" || literal == u"run" || literal == u"debug" ? literal : QString();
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
        if (!cmd.optionsDone && w.plain && literal.startsWith(u'-')) {
            if (withArgument.contains(literal))
                cmd.pendingOption = literal;
            return;
        }
        if (cmd.operands++ == 1)
            return; // the container or the image
        nestedCommand(cmd, w);
    }

    void wrapperArgument(Command &cmd, const Word &w, const QString &literal)
    {
        const QString program = programName(cmd.name);
        if (!cmd.pendingOption.isEmpty()) {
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
        if (program == u"env" && w.plain && w.literal.contains(u'=') && isPlainName(w.literal.section(u'=', 0, 0)))
            return;
        if (program == u"timeout" && cmd.operands++ == 0)
            return; // the duration
        if ((program == u"flock" && cmd.operands++ == 0) || (program == u"chroot" && cmd.operands++ == 0))
            return; // the lock file, the new root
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
    void nestedCommand(Command &cmd, const Word &w)
    {
        const bool viaXargs = cmd.viaXargs || programName(cmd.name) == u"xargs";
        const QString wrapper = cmd.name;
        commandName(cmd, w, QStringLiteral("the command %1 runs").arg(wrapper));
        cmd.viaXargs = viaXargs;
        if (viaXargs
            && (cmd.kind == Kind::shell || cmd.kind == Kind::code || cmd.kind == Kind::unknown || cmd.kind == Kind::su))
            cmd.stdinCodeWhy = QStringLiteral("xargs ") + cmd.name;
    }

    void finish(Command &cmd)
    {
        if (cmd.kind == Kind::shell && !cmd.commandString && (cmd.operands == 0 || cmd.stdinScript))
            cmd.stdinCodeWhy = cmd.name;
        if (cmd.kind == Kind::ssh && (!cmd.remoteCommand || cmd.remoteCommandIsShell))
            cmd.stdinCodeWhy = cmd.name;
        if (cmd.kind == Kind::read && cmd.targets.isEmpty())
            cmd.targets << QStringLiteral("REPLY");
        if (cmd.kind == Kind::mapfile && cmd.targets.isEmpty())
            cmd.targets << QStringLiteral("MAPFILE");
        const bool reads = cmd.kind == Kind::read || cmd.kind == Kind::mapfile;
        for (Element *element : std::as_const(m_elements)) {
            if (reads)
                element->targets += cmd.targets;
            if (element->stdinCodeWhy.isEmpty())
                element->stdinCodeWhy = cmd.stdinCodeWhy;
        }
        if (!m_elements.isEmpty())
            m_elements.last()->documents += cmd.hereDocuments;
        for (const Gathered &file : std::as_const(cmd.inputFiles)) {
            if (!cmd.stdinCodeWhy.isEmpty())
                put(file, codeNeed, QStringLiteral("a file read by ") + cmd.stdinCodeWhy, m_i);
        }
        for (const Gathered &input : std::as_const(cmd.input)) {
            if (!cmd.stdinCodeWhy.isEmpty())
                put(input, codeNeed, QStringLiteral("a here-string read by ") + cmd.stdinCodeWhy, m_i);
            if (reads) {
                for (const QString &target : std::as_const(cmd.targets))
                    assign(input, target);
            }
        }
        for (const qsizetype d : std::as_const(cmd.hereDocuments)) {
            if (!cmd.stdinCodeWhy.isEmpty())
                m_pending[d].codeWhy = cmd.stdinCodeWhy;
            if (reads)
                m_pending[d].targets = cmd.targets;
        }
    }

    const QString &m_s;
    const std::function<bool(QStringView)> &m_isPlaceholder;
    const Declared &m_known;
    Declared m_found;
    QList<qsizetype> m_lineStarts;
    qsizetype m_i = 0;
    QList<Use> m_uses;
    QList<QStringList> m_flows;                          // per use: the variables its value goes into
    QHash<QString, QMap<unsigned, QString>> m_evaluated; // variable → what is done with its value
    QHash<QString, QSet<QString>> m_flowsInto;           // variable → the variables it is assigned to
    QHash<QString, QString> m_variableOf;                // placeholder name → variable
    QList<Gathered *> m_open;
    QList<Element *> m_elements;
    Word *m_word = nullptr;
    QList<HereDocument> m_pending;
    qsizetype m_nextDocument = 0;
    int m_backticks = 0;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

QList<BashPlaceholderUse> scanBashPlaceholders(const QString &script,
                                               const std::function<bool(QStringView name)> &isPlaceholder)
{
    if (!script.contains(QStringLiteral("{{")))
        return {};
    // The declarations first (an integer declared below a use still makes the use arithmetic),
    // then the uses.
    const Declared none;
    Scanner first(script, isPlaceholder, none);
    first.scan();
    Declared known = first.declarations();
    Scanner second(script, isPlaceholder, known);
    return second.scan();
}

} // namespace obre
