/*
 * Splits bash words into literal characters, placeholders, expansions and substitutions, moving
 * m_i forward as it goes. readWord() makes a Word the current one in m_word, and the readers below
 * it add to that word and to whichever Gathered is open. Quoting decides which characters are
 * special, so it is handed down from reader to reader. Substitutions go back to list() with the
 * word detached, so words nest and m_word has to be restored on the way out.
 */
#include "runbooks/drivers/BashScanner.h"

// Words as bash reads them: quotes, assignments, subscripts and substitutions.

namespace obre::bashscan {

using namespace Qt::StringLiterals;

// One word, with its parts; a possible assignment when `mayAssign`.
Word Scanner::readWord(bool mayAssign, WordMode mode)
{
    Word w;
    w.start = m_i;
    // Saved and put back because words nest: a substitution inside this word reads words of its
    // own.
    Word *outer = m_word;
    m_word = &w;
    {
        // The scope ends before the return, since m_open holds a pointer into the local `w` that
        // must be gone by then.
        Gather gather(*this, w.all);
        if (mayAssign && isNameStart(at(m_i)))
            assignmentStart(w);
        // When it finds no assignment, assignmentStart() leaves m_i where it was, so the word is
        // read again from its first character as an ordinary one.
        if (!w.assignment)
            wordParts(mode);
    }
    m_word = outer;
    return w;
}

// "NAME=", "NAME+=" or "NAME[…]=" at the word's start: the name, the subscript and the value.
void Scanner::assignmentStart(Word &w)
{
    // Only looks ahead at first: m_i stays put until "=" or "+=" is certain, as a[1]b begins like
    // an assignment but is none.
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
    // The name joins the word's literal text, while the "=" or "+=" is stepped over and does not.
    for (qsizetype c = m_i; c < end; ++c)
        literalChar(at(c));
    m_i = end;
    if (at(m_i) == u'[') {
        ++m_i;
        subscript(w.assigned, true);
    }
    // Set from the look ahead, not from where subscript() stopped, so the value starts right after
    // the operator. In a[i]+=2 the "]" is at 3, k is 4 and reading goes on at 6.
    m_i = k + (append ? 2 : 1);
    // Opened only after the subscript, so what the subscript holds is not taken for part of the
    // assigned value.
    Gather gather(*this, w.value);
    if (at(m_i) == u'(') {
        ++m_i;
        // Each element is assigned on its own in there, so there is no assign() for the whole
        // list.
        arrayElements(w.assigned);
        return;
    }
    wordParts(WordMode::command);
    assign(w.value, w.assigned);
}

// The "]" that closes the "[" at `open`, or -1: quotes and nesting skipped.
qsizetype Scanner::matchingBracket(qsizetype open) const
{
    // A look ahead that moves nothing and records nothing. `open` must be at a "[", which the loop
    // counts itself: for [a[1]] the depth runs 1, 2, 1, 0.
    int depth = 0;
    for (qsizetype k = open; k < m_s.size(); ++k) {
        const QChar c = at(k);
        if (c == u'\\') {
            ++k;
        } else if (c == u'\'') {
            const qsizetype close = m_s.indexOf(u'\'', k + 1);
            // indexOf() searches the whole script and knows nothing of m_limit, so a quote found
            // beyond the text being read has to be refused here.
            if (close < 0 || close >= m_limit)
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
            // A newline outside quotes means there is no subscript, and the caller then reads the
            // "[" as ordinary text.
            return -1;
        }
    }
    return -1;
}

// NAME=( … ): each element is a value of the array; "[k]=v" gives its subscript.
void Scanner::arrayElements(const QString &array)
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
        // Only a "#" that starts an element gets here; one inside an element is taken by
        // wordParts() as a character.
        if (c == u'#') {
            comment();
            continue;
        }
        const qsizetype before = m_i;
        Gathered element;
        {
            Gather gather(*this, element);
            Word *outer = m_word;
            // Each element has a Word of its own, so the test for an extended glob looks at this
            // element's literal text and not at that of the assignment around it.
            Word w;
            m_word = &w;
            if (c == u'[') {
                const qsizetype close = matchingBracket(m_i);
                // Without the "=" an element such as [ab]* is a pattern and is read as a plain
                // word. With it, reading resumes two past the "]", at the value.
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
        // wordParts() stops at a character such as ";" or "&" without taking it; stepping over it
        // keeps the loop from standing still.
        if (m_i == before)
            ++m_i;
    }
}

// After "[": up to its "]". Arithmetic, but for an associative array's keys; "@" and "*"
// stand for every element.
void Scanner::subscript(const QString &array, bool assignment)
{
    if ((at(m_i) == u'@' || at(m_i) == u'*') && at(m_i + 1) == u']') {
        m_i += 2;
        return;
    }
    // m_known is what the scanner was constructed with, not what this pass has found. A key of an
    // associative array is plain text, so it is read but no need is put on it.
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
void Scanner::wordParts(WordMode mode)
{
    Deeper deeper(*this);
    while (!atEnd()) {
        if (placeholderEnd(m_i) >= 0) {
            usePlaceholder(Quoting::bare);
            continue;
        }
        const QChar c = at(m_i);
        // The operator before "(" was already read as a literal character, so it is looked for at
        // the end of the literal text. Any other "(" is a metacharacter and ends the word.
        if (c == u'(' && m_word && !m_word->literal.isEmpty()
            && QStringView(u"@!?*+").contains(m_word->literal.back())) {
            extendedGlob(); // @( … ) and its kin
            continue;
        }
        // Has to come before isMeta(), which would end the word at "<" or ">". Inside [[ … ]]
        // these are comparisons, so the conditional mode leaves them alone.
        if ((c == u'<' || c == u'>') && at(m_i + 1) == u'(' && mode != WordMode::conditional) {
            m_i += 2;
            processSubstitution();
            continue;
        }
        if (isMeta(c))
            return;
        if (c == u'`') {
            // Inside a backquoted command this character closes it and does not open another, so
            // it is left for list() to find. The other word readers keep the same rule.
            if (m_backticks > 0)
                return;
            backquoted();
            continue;
        }
        quotedOrExpanded(Quoting::bare);
    }
}

// The parts of a word inside "${…}" or a key, up to `stop` (not taken).
void Scanner::wordPartsUntil(QChar stop, Quoting quoting)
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
        // Covers ${x/pat} without a replacement, where the pattern ends at the brace and no second
        // "/" comes.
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
            // Inside double quotes an apostrophe opens nothing, so "${x:-it's}" is read to its
            // brace.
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
void Scanner::quotedOrExpanded(Quoting around)
{
    const QChar c = at(m_i);
    if (c == u'\\') {
        if (at(m_i + 1) == u'\n') {
            m_i += 2;
            return;
        }
        if (m_i + 1 < m_s.size())
            literalChar(at(m_i + 1));
        // May step past the end when the backslash is the last character; at() then gives a null
        // character and atEnd() is still true.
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
        // $'…' and $"…" exist only outside double quotes. Within them the "$" before a quote is an
        // ordinary character.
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
        // A lone "$" is not taken by dollar() and falls through to be recorded as a literal.
        if (dollar(around))
            return;
    }
    literalChar(c);
    ++m_i;
}

// A backslash has no meaning here, so only the next quote ends the string. Placeholders are still
// found and recorded with this quoting; an unclosed string runs to the end of the text.
void Scanner::singleQuoted()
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

// Starts after the opening $' and steps over a backslash together with the character behind it, so
// \' does not end the string. The escape is not decoded: \n adds "n" to the literal text.
void Scanner::ansiQuoted()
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
void Scanner::doubleQuoted()
{
    // The -1 means no fixed end: reading stops at the closing quote, which is left in place and
    // taken here.
    doubleQuotedUntil(-1, Quoting::doubleQuoted);
    if (at(m_i) == u'"')
        ++m_i;
}

// A double-quoted stretch (a here-document's body when `end` is given): expansions and
// substitutions work, quotes do not.
void Scanner::doubleQuotedUntil(qsizetype end, Quoting quoting)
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
            // Within double quotes a backslash escapes only these characters. In "\d" it stays,
            // and the "d" follows on the next turn.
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
bool Scanner::dollar(Quoting around)
{
    const QChar next = at(m_i + 1);
    if (startsAt(m_i, u"$((")) {
        m_i += 3;
        // arithmetic() detaches the word, so the value has to be noted on it beforehand.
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
    // Only one digit is taken: $12 is $1 followed by a literal 2.
    if (isDigit(next) || next == u'@' || next == u'*') {
        m_i += 2;
        expanded(QStringLiteral("@"));
        return true;
    }
    // The shell makes these values itself, so the word holds a value but no variable is recorded
    // as flowing into it.
    if (QStringView(u"#?$!-").contains(next) && !next.isNull()) {
        m_i += 2;
        valuePart();
        return true;
    }
    return false;
}

// Starts after the opening parenthesis, for "$(" as well as for "<(" and ">(". The commands inside
// must not add characters to the word, but the output does land in it, so substituted() is called
// once the Detached scope has given the word back.
void Scanner::commandSubstitution()
{
    {
        Detached detached(*this);
        list(End::paren);
    }
    substituted();
}

// The count is raised after Detached has saved it and is restored when that scope ends, so nothing
// lowers it explicitly. While it is above zero, the word readers inside take the next backquote as
// the closing one.
void Scanner::backquoted()
{
    ++m_i;
    {
        Detached detached(*this);
        ++m_backticks;
        list(End::backtick);
    }
    substituted();
}

// Starts at the "(", which the first turn counts: @(a|(b)) runs through depths 1, 2, 1, 0. Blanks
// and "|" inside the group are literal characters and do not end the word as they would outside.
void Scanner::extendedGlob()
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
            // The newline is left in place; wordParts() then meets it as a metacharacter and ends
            // the word.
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

} // namespace obre::bashscan
