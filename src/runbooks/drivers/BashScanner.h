#pragma once

// The reader behind scanBashPlaceholders: the shared vocabulary of bash, the shapes it reads
// and the scanner itself, whose parts live in the files named after what they read.

#include "runbooks/drivers/BashPlaceholderScan.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

namespace obre::bashscan {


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

inline bool isNameStart(QChar c)
{
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

inline bool isNameChar(QChar c)
{
    return isNameStart(c) || isDigit(c);
}

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Ends an unquoted word.
inline bool isMeta(QChar c)
{
    return c.isNull() || isBlank(c) || c == u'\n' || QStringView(u";&|()<>").contains(c);
}

inline bool isPlainName(QStringView text)
{
    return !text.isEmpty() && isNameStart(text.front()) && std::ranges::all_of(text, isNameChar);
}

// Bash's own variables whose value it runs or expands as code, or evaluates as arithmetic
// when it is assigned.
inline const QSet<QString> &codeVariables()
{
    static const QSet<QString> names{u"PS0"_s,      u"PS1"_s, u"PS2"_s,          u"PS4"_s,       u"PROMPT_COMMAND"_s,
                                     u"BASH_ENV"_s, u"ENV"_s, u"BASH_ALIASES"_s, u"BASH_CMDS"_s, u"MAILPATH"_s};
    return names;
}

inline const QSet<QString> &arithmeticVariables()
{
    static const QSet<QString> names{u"RANDOM"_s, u"SRANDOM"_s, u"OPTIND"_s, u"HISTCMD"_s};
    return names;
}

inline const QSet<QString> &shells()
{
    static const QSet<QString> names{u"bash"_s, u"sh"_s,  u"dash"_s,  u"zsh"_s, u"ksh"_s,
                                     u"mksh"_s, u"ash"_s, u"rbash"_s, u"yash"_s};
    return names;
}

// Programs that run the rest of their arguments as a command, and the options of theirs
// that take an argument.
inline const QHash<QString, QString> &wrappers()
{
    static const QHash<QString, QString> table{
        {u"sudo"_s, u"CDghpRrTtUu"_s},  {u"doas"_s, u"Cu"_s},      {u"env"_s, u"CSu"_s},
        {u"nohup"_s, QString()},        {u"nice"_s, u"n"_s},       {u"ionice"_s, u"cnp"_s},
        {u"timeout"_s, u"ks"_s},        {u"setsid"_s, QString()},  {u"stdbuf"_s, u"eio"_s},
        {u"xargs"_s, u"adEeIiLlnPs"_s}, {u"time"_s, u"fo"_s},      {u"chroot"_s, QString()},
        {u"flock"_s, u"cEw"_s},         {u"busybox"_s, QString()}, {u"taskset"_s, QString()},
        {u"chrt"_s, QString()},         {u"unbuffer"_s, QString()}, {u"nsenter"_s, u"tSG"_s},
        {u"unshare"_s, u"RwSG"_s},
    };
    return table;
}

// Bash builtins whose arguments bash never evaluates.
inline const QSet<QString> &dataBuiltins()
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
inline const QSet<QString> &codeBuiltins()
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

// What a program other than a shell does with its arguments: the options whose argument it
// runs as code, the operand that is its program, whether it reads a program from its input.
// A program without a rule is not known to keep its arguments data.
struct ProgramRule {
    QStringList code;          // options whose argument is code, or names the code it loads
    QStringList program;       // of those, the ones that give the program: no operand is then
    QStringList endOptions;    // of those, the ones after whose argument the words are the program's own
    QStringList arguments;     // options taking an argument that is data
    int codeOperand = -1;      // the operand that is the program when no option gave it
    bool stdinProgram = false; // with no program given, it runs what it reads from its input
    bool clusters = true;      // one-letter options may be bundled ("-ne")

    bool runsCode() const { return !code.isEmpty() || codeOperand >= 0 || stdinProgram; }
};

// The rule of a program by its name (a path's last part), or none for a program not known.
const ProgramRule *programRule(const QString &program);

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
    const ProgramRule *rule = nullptr; // an external program's, when it is known
    bool programGiven = false;         // an option gave the program
    bool ownArguments = false;         // the words left are the program's own arguments
};

inline QString lineText(int line)
{
    return QStringLiteral(" (line %1)").arg(line);
}

class Scanner {
public:
    Scanner(const QString &text, const std::function<bool(QStringView)> &isPlaceholder, const Declared &known);
    QList<Use> scan();

    const Declared &declarations() const { return m_found; }

private:
    // ---- the text ----

    QChar at(qsizetype k) const { return k >= 0 && k < m_limit ? m_s.at(k) : QChar(); }
    bool startsAt(qsizetype k, QStringView what) const;
    bool atEnd() const { return m_i >= m_limit; }
    int lineOf(qsizetype k) const;
    qsizetype placeholderEnd(qsizetype k) const;

    // ---- what is found ----

    void usePlaceholder(Quoting quoting);
    void expanded(const QString &variable);
    void substituted();
    void addNeed(Use &u, unsigned needs, const QString &why);
    void evaluate(const QString &variable, unsigned needs, const QString &why);
    void put(const Gathered &g, unsigned needs, const QString &place, qsizetype where);
    void assign(const Gathered &g, const QString &variable);
    void spread(Use &u, const QString &variable, QSet<QString> &seen);

    // ---- the current word ----

    void literalChar(QChar c);
    void valuePart();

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

    void abandon();

    // ---- lists of commands ----

    void skipBlanks();
    void comment();
    void usePlaceholderDetached(Quoting quoting);
    QString keywordAt() const;

    void consumeKeyword(const QString &word) { m_i += word.size(); }

    QString list(End end, const QStringList &endWords = {}, const QStringList &separators = {});
    void compound(const QString &keyword);
    void loopHeader(const QString &keyword);
    void caseCommand();
    void conditional();

    // ---- here-documents ----

    void hereDocumentBodies();

    // ---- words ----

    enum class WordMode { command, conditional, pattern };

    Word readWord(bool mayAssign, WordMode mode = WordMode::command);
    void assignmentStart(Word &w);
    qsizetype matchingBracket(qsizetype open) const;
    void arrayElements(const QString &array);
    void subscript(const QString &array, bool assignment);
    void wordParts(WordMode mode);
    void wordPartsUntil(QChar stop, Quoting quoting);
    void quotedOrExpanded(Quoting around);
    void singleQuoted();
    void ansiQuoted();
    void doubleQuoted();
    void doubleQuotedUntil(qsizetype end, Quoting quoting);
    bool dollar(Quoting around);
    void commandSubstitution();

    void processSubstitution() { commandSubstitution(); }

    void backquoted();
    void extendedGlob();
    void parameterExpansion(Quoting around);
    void arithmetic(const QString &closer, const QString &place);

    // ---- simple commands ----

    void redirection(Command &cmd);
    void hereDocumentOperator(Command &cmd, bool stripTabs);
    void trailingRedirections(Element &element);
    void simpleCommand(Command &cmd);
    void commandName(Command &cmd, const Word &w, const QString &place);

    static QString programName(const QString &path) { return path.section(u'/', -1); }

    static bool isOptionWord(const Word &w, bool plus = false);
    static std::pair<QString, QString> optionCluster(const QString &word, const QString &withArgument);
    void optionPosition(const Word &w, const QString &command);
    void argument(Command &cmd, const Word &w);
    void declarationOperand(Command &cmd, const Word &w);
    void noteDeclared(const Command &cmd, const QString &name);
    void builtinWithOptions(Command &cmd, const Word &w, const QString &literal);
    void shellArgument(Command &cmd, const Word &w, const QString &literal);
    void sshArgument(Command &cmd, const Word &w, const QString &literal);
    void findArgument(Command &cmd, const Word &w, const QString &literal);
    void containerArgument(Command &cmd, const Word &w, const QString &literal);
    void wrapperArgument(Command &cmd, const Word &w, const QString &literal);
    void programArgument(Command &cmd, const Word &w, const QString &literal);
    void programOption(Command &cmd, const QString &literal);
    void programOptionWithValue(Command &cmd, const Word &w);
    void codeOptionArgument(Command &cmd, const Word &w, const QString &option);
    void nestedCommand(Command &cmd, const Word &w);
    void finish(Command &cmd);

    const QString &m_s;
    const std::function<bool(QStringView)> &m_isPlaceholder;
    const Declared &m_known;
    Declared m_found;
    QList<qsizetype> m_lineStarts;
    qsizetype m_i = 0;
    // Where the text being read ends: a here-document's body is read as a text of its own, so
    // nothing in it (an unclosed backquote, say) reads on past its delimiter.
    qsizetype m_limit = 0;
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

} // namespace obre::bashscan
