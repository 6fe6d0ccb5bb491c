#include "runbooks/drivers/BashScanner.h"

#include <algorithm>

// The scanner's state: where each placeholder stands, what it needs, and how needs flow
// through variables and substitutions.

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

} // namespace obre

namespace obre::bashscan {

using namespace Qt::StringLiterals;

Scanner::Scanner(const QString &text, const std::function<bool(QStringView)> &isPlaceholder, const Declared &known)
    : m_s(text)
    , m_isPlaceholder(isPlaceholder)
    , m_known(known)
    , m_limit(text.size())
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

QList<Use> Scanner::scan()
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

bool Scanner::startsAt(qsizetype k, QStringView what) const
{
    return k >= 0 && k <= m_limit && QStringView(m_s).first(m_limit).sliced(k).startsWith(what);
}

int Scanner::lineOf(qsizetype k) const
{
    return int(std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), k) - m_lineStarts.cbegin());
}

// Past the "}}" of the placeholder that starts at `k`, or -1. A name holds no "{{": the one
// it would hold is the placeholder, so that no two placeholders share text.
qsizetype Scanner::placeholderEnd(qsizetype k) const
{
    if (!startsAt(k, u"{{"))
        return -1;
    const qsizetype close = m_s.indexOf(QStringLiteral("}}"), k + 2);
    if (close < 0 || close + 2 > m_limit)
        return -1;
    const QStringView name = QStringView(m_s).sliced(k + 2, close - k - 2);
    if (name.contains(u"{{") || !m_isPlaceholder(name))
        return -1;
    return close + 2;
}

void Scanner::usePlaceholder(Quoting quoting)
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

void Scanner::expanded(const QString &variable)
{
    for (Gathered *g : std::as_const(m_open))
        g->variables << variable;
    valuePart();
}

void Scanner::substituted()
{
    for (Gathered *g : std::as_const(m_open))
        g->substitution = true;
    valuePart();
}

void Scanner::addNeed(Use &u, unsigned needs, const QString &why)
{
    for (const unsigned need : {integerNeed, nameNeed, optionNeed, testNeed, codeNeed}) {
        if ((needs & need) && !u.why.contains(need))
            u.why.insert(need, why);
    }
    u.needs |= needs;
}

void Scanner::evaluate(const QString &variable, unsigned needs, const QString &why)
{
    QMap<unsigned, QString> &known = m_evaluated[variable];
    for (const unsigned need : {integerNeed, nameNeed, optionNeed, testNeed, codeNeed}) {
        if ((needs & need) && !known.contains(need))
            known.insert(need, why);
    }
}

// What is done with the stretch is done with its values: `why` names the place.
void Scanner::put(const Gathered &g, unsigned needs, const QString &place, qsizetype where)
{
    if (needs == Use::data)
        return;
    const QString why = place + lineText(lineOf(where));
    for (int u : g.uses)
        addNeed(m_uses[u], needs, why);
    for (const QString &variable : g.variables)
        evaluate(variable, needs, why);
}

void Scanner::assign(const Gathered &g, const QString &variable)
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

void Scanner::spread(Use &u, const QString &variable, QSet<QString> &seen)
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

void Scanner::literalChar(QChar c)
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

void Scanner::valuePart()
{
    if (!m_word)
        return;
    m_word->plain = false;
    m_word->valueSeen = true;
    ++m_word->valueParts;
}

// The rest of the text is not read: its placeholders are code, and every reading stops at
// the end it is moved to.
void Scanner::abandon()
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

void Scanner::skipBlanks()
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

void Scanner::comment()
{
    while (!atEnd() && at(m_i) != u'\n') {
        if (placeholderEnd(m_i) >= 0)
            usePlaceholderDetached(Quoting::comment);
        else
            ++m_i;
    }
}

void Scanner::usePlaceholderDetached(Quoting quoting)
{
    Detached detached(*this);
    usePlaceholder(quoting);
}

// A reserved word at a command's start: its text, when the word there is one.
QString Scanner::keywordAt() const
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

} // namespace obre::bashscan

namespace obre {

QList<BashPlaceholderUse> scanBashPlaceholders(const QString &script,
                                               const std::function<bool(QStringView name)> &isPlaceholder)
{
    if (!script.contains(QStringLiteral("{{")))
        return {};
    // The declarations first (an integer declared below a use still makes the use arithmetic),
    // then the uses.
    using namespace bashscan;
    const Declared none;
    Scanner first(script, isPlaceholder, none);
    first.scan();
    Declared known = first.declarations();
    Scanner second(script, isPlaceholder, known);
    QList<BashPlaceholderUse> uses = second.scan();
    // A part of the text bash reads twice (a subscript that is also a word, say) is met twice:
    // each placeholder is one use, with every need either reading found.
    std::stable_sort(uses.begin(), uses.end(),
                     [](const BashPlaceholderUse &a, const BashPlaceholderUse &b) { return a.start < b.start; });
    QList<BashPlaceholderUse> once;
    once.reserve(uses.size());
    for (BashPlaceholderUse &use : uses) {
        if (!once.isEmpty() && once.last().start == use.start) {
            BashPlaceholderUse &kept = once.last();
            kept.needs |= use.needs;
            for (auto it = use.why.cbegin(); it != use.why.cend(); ++it)
                if (!kept.why.contains(it.key()))
                    kept.why.insert(it.key(), it.value());
            continue;
        }
        once << std::move(use);
    }
    return once;
}

} // namespace obre
