/*
 * Reads the parts of a shell script that hold other commands and notes where the values in it end
 * up: run as code, used as a number or a name, or assigned to a variable. list() is the main loop;
 * it hands keywords to compound(), which calls list() again for the commands inside, so nesting in
 * the script becomes recursion. All methods share the position m_i and move it forward past what
 * they have read. Here-documents are queued in m_pending when their operator is met and read at
 * the next line break, so that a later pipe or redirection on the same line can still say who
 * reads them.
 */
#include "runbooks/drivers/BashScanner.h"

#include <QScopeGuard>

#include <utility>

// Lists, compound commands, redirections and here-documents.

namespace obre::bashscan {

using namespace Qt::StringLiterals;

// Reads commands up to the end of the list: the end of the text, a ")", a closing
// backquote, one of `endWords` at a command's start, or (in a case item) ";;". Returns what
// ended it.
QString Scanner::list(End end, const QStringList &endWords, const QStringList &separators)
{
    Deeper deeper(*this);
    // Marks into m_uses and m_pending where the current pipeline began. A single "|" leaves them
    // alone, so the third command of "a | b | c" is still linked to what both a and b recorded.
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
            // Bodies begin right after the line break, so they have to be taken before the next
            // command is read; otherwise their text would be scanned as commands.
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
            // ";;", ";&" and ";;&" all end the item and are reported alike. The longest form is
            // tested when stepping, so ";;&" moves three characters and leaves no stray "&"
            // behind.
            if (end == End::caseItem && (startsAt(m_i, u";;") || startsAt(m_i, u";&"))) {
                m_i += startsAt(m_i, u";;&") ? 3 : 2;
                return QStringLiteral(";;");
            }
            ++m_i;
            newPipeline();
            continue;
        }
        // "&>" is left out because it starts a redirection, which belongs to a command rather than
        // ending one.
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
                // "|&" is a pipe as well, just one character longer.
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
            // The backquote is not consumed here: each inner list returns with m_i still on it,
            // until the list opened with End::backtick steps over it.
            return {}; // the closer of a backquote this list is inside of
        }
        const QString keyword = c == u'(' ? QString() : keywordAt();
        if (!keyword.isEmpty()) {
            // End words are tested first. A nested command has already taken its own "fi" or
            // "done" in its own list() call, so one seen here closes this list.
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
        // m_elements holds pointers to the elements now being read, outermost first, so that inner
        // commands can report what they read to those around them. The pointer is to a local
        // variable and has to be removed again before this pass of the loop ends.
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
            // After these words the next pass reads the command that follows as an element of its
            // own, so redirections are left to that command. "{", "if", "while", "case" and "[["
            // are complete once compound() returns, and what follows them may be redirections.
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
            // Only uses recorded before this element count. With pipelineUses 2 and elementUses 5,
            // uses 2, 3 and 4 came from earlier commands, while 5 and up are the element's own.
            for (qsizetype u = pipelineUses; u < elementUses; ++u)
                earlier.uses << int(u);
            if (!element.stdinCodeWhy.isEmpty())
                put(earlier, codeNeed, QStringLiteral("a pipe into ") + element.stdinCodeWhy, m_i);
            for (const QString &target : std::as_const(element.targets))
                assign(earlier, target);
            // A here-document whose body is still unread has no uses to link yet, so the reason
            // and targets are stored with it for hereDocumentBodies(). The element's own documents
            // are skipped, since they do not come through the pipe.
            for (qsizetype d = pipelineDocuments; d < m_pending.size(); ++d) {
                if (element.documents.contains(d))
                    continue;
                // The first reason found is kept, while targets add up.
                if (m_pending[d].codeWhy.isEmpty() && !element.stdinCodeWhy.isEmpty())
                    m_pending[d].codeWhy = QStringLiteral("a pipe into ") + element.stdinCodeWhy;
                m_pending[d].targets += element.targets;
            }
        }
        if (m_i == before)
            ++m_i; // nothing this reading knows: step over it
    }
}

// Called with the keyword already consumed. Reads the whole construct for those with a closing
// word, but only the header for "function", "time" and "coproc", whose command is then read by the
// calling list().
void Scanner::compound(const QString &keyword)
{
    if (keyword == u"{") {
        list(End::keyword, {QStringLiteral("}")});
    } else if (keyword == u"if") {
        // One list covers the condition and all branches; "then", "elif" and "else" merely start a
        // new pipeline in it.
        list(End::keyword, {QStringLiteral("fi")},
             {QStringLiteral("then"), QStringLiteral("elif"), QStringLiteral("else")});
    } else if (keyword == u"while" || keyword == u"until") {
        list(End::keyword, {QStringLiteral("done")}, {QStringLiteral("do")});
    } else if (keyword == u"for" || keyword == u"select") {
        // The header stops before the ";" or line break, which the list then passes on its way to
        // "do".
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
        // The parentheses are skipped only as an empty pair. Left in place, they would be read as
        // a subshell instead of leading on to the function's body.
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
        // In "coproc W { cat; }" the name is followed by "{", so m_i moves there. In "coproc cat
        // file" the next character is "f", so m_i stays and "cat" is read as the command.
        if (end > m_i && (at(next) == u'{' || at(next) == u'('))
            m_i = next;
    }
    // then, do, else, elif, fi, done, esac, in, }, !, time: the next command follows.
}

void Scanner::loopHeader(const QString &keyword)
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
    // The character after "in" has to end the word, so that a longer word such as "input" does not
    // count.
    if (!startsAt(m_i, u"in") || !isMeta(at(m_i + 2)))
        return; // "for x; do": the positional parameters
    m_i += 2;
    while (true) {
        skipBlanks();
        const QChar c = at(m_i);
        // The ending character is left for list(), which knows how to treat each of them.
        if (atEnd() || c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u')' || c == u'(')
            return;
        if (c == u'#') {
            comment();
            return;
        }
        const qsizetype before = m_i;
        Word item = readWord(false);
        // The variable can hold any item in turn, so each is assigned to it: "for f in $a $b"
        // links the uses in both words to f.
        assign(item.all, variable.literal);
        if (m_i == before)
            ++m_i;
    }
}

void Scanner::caseCommand()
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
                // An item such as "cat <<E ;;" ends before its line does, so the body is still
                // waiting here and would otherwise be read as patterns.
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
        // The opening parenthesis of a pattern is optional in the shell.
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
            // list() reports "esac" without consuming it, unlike the end words, so its four
            // characters are stepped over here.
            m_i += 4;
            return;
        }
        // The text ended, or the closing backquote of an enclosing list was reached; that one
        // stays in place for its owner.
        if (ended.isEmpty())
            return;
    }
}

// Works in two passes, since an operator says something about the word before it, which has
// already been read. "[[ $a -eq 3 && -v $n ]]" gives the tokens $a, -eq, 3, a gap, -v and $n:
// tokens 0 and 2 need an integer, token 5 a name.
void Scanner::conditional()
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
            // An empty token separates the operands on either side, so that an operator cannot
            // reach across "&&" or a parenthesis.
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
                // An operator at either end has a neighbour outside the list, such as index -1,
                // and a gap is no operand.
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

// Expects m_i just after a line break. Bodies follow one another in the order of their operators,
// and m_nextDocument only moves forward; entries stay in m_pending, so indexes kept elsewhere
// remain valid.
void Scanner::hereDocumentBodies()
{
    while (m_nextDocument < m_pending.size()) {
        // A copy rather than a reference, which would dangle if m_pending grew while the body is
        // read.
        const HereDocument document = m_pending.at(m_nextDocument++);
        const qsizetype bodyStart = m_i;
        // Without a closing line the body runs to the end of the text. In "cat <<E\nab\nE\nls" the
        // body starts at 8, "E" is found at 11, and reading goes on at 13.
        qsizetype bodyEnd = m_s.size();
        qsizetype after = m_s.size();
        for (qsizetype lineStart = m_i; lineStart < m_s.size();) {
            const qsizetype newline = m_s.indexOf(u'\n', lineStart);
            const qsizetype lineEnd = newline < 0 ? m_s.size() : newline;
            QStringView line = QStringView(m_s).sliced(lineStart, lineEnd - lineStart);
            // Tabs are dropped only to compare the line with the delimiter; the body is later read
            // with its tabs.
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
            // The limit is narrowed to the body while it is read, and the guard puts it back when
            // the block is left.
            const qsizetype whole = std::exchange(m_limit, bodyEnd);
            const auto restore = qScopeGuard([this, whole] { m_limit = whole; });
            // A quoted delimiter turns off expansion in the shell, so "$" and backquotes are plain
            // text here and only placeholders matter.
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
        // These may have been filled in after the operator was read, by a later pipe or by the
        // redirections of a compound command.
        if (!document.codeWhy.isEmpty())
            put(body, codeNeed, QStringLiteral("a here-document read by ") + document.codeWhy, bodyStart);
        for (const QString &target : document.targets)
            assign(body, target);
        m_i = after;
    }
}

// At "<" or ">" (or "&>"), past any descriptor number: the redirection and its word.
void Scanner::redirection(Command &cmd)
{
    // Longer operators come before their own beginnings, as the first match wins: with "<" in
    // front, "<<<" would be taken for a file redirection.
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
    // "2>&1" has a plain target and needs no note; in ">&$fd" the value has to be a descriptor
    // number.
    if (op == u">&" || op == u"<&") {
        if (!target.plain)
            put(target.all, integerNeed, QStringLiteral("the descriptor of a %1 redirection").arg(op), start);
    } else if (op == u"<<<" || (op == u"<" && target.all.substitution)) {
        // This word supplies the input itself, while for a plain "<" it only names the file.
        cmd.input << target.all;
    } else if (op == u"<") {
        cmd.inputFiles << target.all;
    }
}

// Strips the quoting from the delimiter, because the closing line is compared with the bare text.
// Both <<'EOF' and <<\EOF give EOF and mark the document as quoted.
void Scanner::hereDocumentOperator(Command &cmd, bool stripTabs)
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
                // m_i is already past the placeholder, and the loop's own increment would skip a
                // character.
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
    // The size before appending is the index the document is about to get, so this line has to
    // come first.
    cmd.hereDocuments << m_pending.size();
    m_pending << document;
}

// Redirections after a compound command: what it reads goes to the commands inside it.
void Scanner::trailingRedirections(Element &element)
{
    Command trailing;
    while (true) {
        skipBlanks();
        // Looks past a descriptor number without moving m_i, so digits that belong to no
        // redirection stay unread. "<(" and ">(" are process substitutions and end the search too.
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
        // Only the reason applies to a file: the targets receive its contents, not the values that
        // make up its name.
        if (!element.stdinCodeWhy.isEmpty())
            put(file, codeNeed, QStringLiteral("a file read by ") + element.stdinCodeWhy, m_i);
    }
    for (const qsizetype d : std::as_const(trailing.hereDocuments)) {
        // The bodies are still unread, so the link is left with the documents. Listing them in the
        // element keeps list() from treating them as the output of an earlier command in the
        // pipeline.
        m_pending[d].codeWhy = element.stdinCodeWhy;
        m_pending[d].targets = element.targets;
        element.documents << d;
    }
    // An enclosing command reads through this one.
    for (Element *outer : std::as_const(m_elements)) {
        // The element is still on the stack during this call, as list() removes it only
        // afterwards.
        if (outer == &element)
            continue;
        outer->targets += element.targets;
        if (outer->stdinCodeWhy.isEmpty())
            outer->stdinCodeWhy = element.stdinCodeWhy;
    }
}

} // namespace obre::bashscan
