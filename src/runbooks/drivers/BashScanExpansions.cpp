/*
 * Reads "${…}" and arithmetic in one forward pass over m_i, working out what each placeholder or
 * variable met there would have to be. parameterExpansion() starts just after "${", takes the name
 * and subscript, then branches on the operator; offsets go to arithmetic(), patterns and defaults
 * to the word readers. Both methods collect a stretch into a Gathered while a Gather is open and
 * pass it to put() once that scope has closed. Detached keeps names, subscripts and arithmetic out
 * of the text of the word around them.
 */
#include "runbooks/drivers/BashScanner.h"

// Parameter expansions and arithmetic: the places where a value is read as a name or a number.

namespace obre::bashscan {

using namespace Qt::StringLiterals;

// After "${": the parameter, its subscript and what is done with it, up to "}".
void Scanner::parameterExpansion(Quoting around)
{
    // Called before anything is parsed, because forms such as ${#x} or ${?} never reach expanded()
    // and would otherwise leave no value on the word.
    valuePart();
    Deeper deeper(*this);
    // Everything but bare, arithmetic included, counts as double-quoted for the words inside, so
    // the quotes in "${x:-'a'}" are read as characters of the default.
    const Quoting inner = around == Quoting::bare ? Quoting::bare : Quoting::doubleQuoted;
    bool length = false;
    bool indirect = false;
    // In ${#} the sign is the parameter itself, and before a placeholder it is read that way too;
    // the placeholder is then left to the operator branches below. ${!} is kept apart from ${!x}
    // by the same look at the next character.
    if (at(m_i) == u'#' && at(m_i + 1) != u'}' && placeholderEnd(m_i + 1) < 0) {
        length = true;
        ++m_i;
    } else if (at(m_i) == u'!' && at(m_i + 1) != u'}') {
        indirect = true;
        ++m_i;
    }
    QString name;
    if (placeholderEnd(m_i) >= 0) {
        // The placeholder's text becomes part of the expansion's own syntax, so it needs codeNeed
        // and not just nameNeed. `name` stays empty, which keeps the code below from recording or
        // evaluating a variable.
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
        // ${10} is one parameter, so all its digits are taken. Positional parameters are not told
        // apart: each is recorded under "@".
        while (isDigit(at(m_i)))
            ++m_i;
        name = QStringLiteral("@");
    } else if (!atEnd() && QStringView(u"@*#?-$!0").contains(at(m_i))) {
        name = at(m_i) == u'@' || at(m_i) == u'*' ? QStringLiteral("@") : QString();
        ++m_i;
    }
    bool allElements = false;
    if (at(m_i) == u'[') {
        // Looked up before subscript() consumes the text, since the "!" branch needs to know
        // afterwards whether it was [@] or [*].
        allElements = (at(m_i + 1) == u'@' || at(m_i + 1) == u'*') && at(m_i + 2) == u']';
        ++m_i;
        Detached detached(*this);
        subscript(name, false);
    }
    // ${!a[@]} gives the keys of an array, so it evaluates nothing. Otherwise the value of `name`
    // picks the variable to read, and that value has to be a plain name.
    if (indirect) {
        const bool names = (at(m_i) == u'*' || at(m_i) == u'@') && at(m_i + 1) == u'}';
        if (names)
            ++m_i; // ${!prefix*}: the names, no value
        else if (!allElements && !name.isEmpty())
            evaluate(name, nameNeed,
                     QStringLiteral("${!%1}, which takes the value of %1 as a variable's name").arg(name)
                         + lineText(lineOf(m_i)));
    } else if (!length && !name.isEmpty()) {
        // Skipped for a length: ${#x} yields a number, so nothing of x's value lands in the word.
        expanded(name);
    }
    const QChar c = at(m_i);
    if (c == u'}') {
        ++m_i;
        return;
    }
    // Reads the operand of an operator up to `stop`. There is no Detached here, so its characters
    // still belong to the word around; the separate Gathered exists only so that "=" can assign
    // just this part.
    const auto word = [&](const QString &assignTo, QChar stop = u'}') {
        Gathered part;
        {
            Gather gather(*this, part);
            wordPartsUntil(stop, inner);
        }
        if (!assignTo.isEmpty())
            assign(part, assignTo);
    };
    // A colon not followed by one of "-=?+" starts a substring. ${x:1:2} is read in one go, the
    // second colon being passed over by arithmetic(), and ${x: -1} lands here because a space
    // follows the colon.
    if (c == u':' && !QStringView(u"-=?+").contains(at(m_i + 1))) {
        ++m_i;
        arithmetic(QStringLiteral("}"), QStringLiteral("a substring's offset or length"));
    } else if (c == u':' || QStringView(u"-=?+").contains(c)) {
        // With ":=" the colon is stepped over, so `op` is "=" in both spellings. Only "=" stores
        // its word in the variable; "-", "?" and "+" merely read it.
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
        // For ${x//a/b} the second "/" is skipped, the pattern "a" stops before the next "/", and
        // "b" is read up to "}". In ${x/a} the pattern stops at "}" and there is no second word.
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
        // A placeholder here could supply the letter P, which makes bash expand the value as a
        // prompt, command substitutions included.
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
    // The word readers and arithmetic() stop before "}" without taking it, so it is taken once
    // here; at the end of the text there may be none.
    if (at(m_i) == u'}')
        ++m_i;
}

// Up to `closer` (taken, but for "}"): every value in it is evaluated as arithmetic, and
// so is every variable it names.
void Scanner::arithmetic(const QString &closer, const QString &place)
{
    Deeper deeper(*this);
    Gathered g;
    const qsizetype start = m_i;
    {
        // Everything inside lands in `g`, so one put() at the end covers placeholders, variables
        // and substitutions alike.
        Gather gather(*this, g);
        Detached detached(*this);
        int depth = 0;
        while (!atEnd()) {
            // Tested before any character is looked at, so that a placeholder's own characters are
            // not mistaken for operators, brackets or names.
            if (placeholderEnd(m_i) >= 0) {
                usePlaceholder(Quoting::arithmetic);
                continue;
            }
            const QChar c = at(m_i);
            // The closer counts only outside nested brackets. In $((2*(1+2))) the first ")" comes
            // at depth 1 and brings it to 0, and the "))" after it ends the expression; without
            // the count it would end one character early.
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
                // A bare name is an expansion here even without "$": bash evaluates the variable's
                // value as an expression in turn, so i+1 records `i`.
                const qsizetype nameStart = m_i;
                while (isNameChar(at(m_i)))
                    ++m_i;
                expanded(m_s.mid(nameStart, m_i - nameStart));
                continue;
            } else if (isDigit(c)) {
                // Taken whole, or the letters in a number such as 16#ff would be read as a
                // variable named ff.
                while (isNameChar(at(m_i)) || at(m_i) == u'#' || at(m_i) == u'@')
                    ++m_i; // 16#ff, 0x1f
                continue;
            }
            ++m_i;
        }
    }
    put(g, integerNeed, place, start);
}

} // namespace obre::bashscan
