/*
 * Turns README lines into sections of simple blocks in two passes. parseSections() cuts the text
 * at headings, leaves out reference-like sections and hands the gathered lines of each to
 * parseBlocks(). That one sorts line by line into a BlockReader, whose buffers become blocks when
 * a line of another kind arrives. Both passes use the same fence test, so they agree on what is
 * code. Inline Markdown is left in the texts.
 */
#include "helm/docs/HelmReadmeParser.h"

#include "helm/HelmText.h"

#include <QRegularExpression>

namespace obre::HelmReadmeParser {

namespace {

using namespace Qt::StringLiterals;

QString trimmed(const QString &text)
{
    return helmtext::trimmedBlanks(text);
}

// A longer section is dropped whole, not cut short.
constexpr qsizetype maxBlocksPerSection = 40;
// Stands in for the heading while a section is being skipped. No lines are gathered meanwhile, so
// it never ends up in a result.
const QString skipMarker = u"__skip__"_s;



// Only at the very start of the line; an indented fence is ordinary text.
bool isFence(const QString &line)
{
    return line.startsWith(u"```"_s) || line.startsWith(u"~~~"_s);
}

// Matches anywhere in the heading, so "Global Parameters" is skipped through "parameters". The
// words must be lower case, as the heading is lowered first.
bool isSkippedHeading(const QString &heading)
{
    static const QStringList words{u"license"_s,        u"changelog"_s,      u"parameters"_s,
                                   u"configuration reference"_s, u"full list of parameters"_s,
                                   u"helm chart parameters"_s,   u"default values"_s,
                                   u"values table"_s,   u"contributing"_s,   u"credits"_s};
    const QString lower = heading.toLower();
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &word) { return lower.contains(word); });
}

// Two characters at least, so a lone "-" is no rule.
bool isRuleOf(const QString &line, QChar c)
{
    return line.size() >= 2 && std::all_of(line.cbegin(), line.cend(), [c](QChar x) { return x == c; });
}

// Collects lines of one kind until a flush turns them into a block. Each flush does nothing on an
// empty buffer and leaves it empty, so callers can flush without asking. parseBlocks() keeps at
// most one buffer filled at a time, which keeps the blocks in document order.
struct BlockReader {
    QList<HelmDocBlock> blocks;
    QStringList paragraph, bulletItems, numbered, code, quote;
    QString fenceLanguage;

    void flushParagraph()
    {
        const QString text = trimmed(paragraph.join(QLatin1Char(' ')));
        if (!text.isEmpty())
            blocks.append(HelmDocBlock::paragraph(text));
        paragraph.clear();
    }
    void flushBullets()
    {
        if (!bulletItems.isEmpty())
            blocks.append(HelmDocBlock::bullets(bulletItems));
        bulletItems.clear();
    }
    void flushNumbered()
    {
        if (!numbered.isEmpty())
            blocks.append(HelmDocBlock::orderedItems(numbered));
        numbered.clear();
    }
    // An empty fence gives no block, but its language is still cleared so that it cannot reach the
    // next one.
    void flushCode()
    {
        if (!code.isEmpty())
            blocks.append(HelmDocBlock::code(code.join(QLatin1Char('\n')),
                                             fenceLanguage.isEmpty() ? std::nullopt
                                                                     : std::optional<QString>(fenceLanguage)));
        code.clear();
        fenceLanguage.clear();
    }
    // A quote that is no notice becomes a plain paragraph.
    void flushQuote()
    {
        if (quote.isEmpty())
            return;
        if (auto notice = parseAdmonition(quote)) {
            blocks.append(*notice);
        } else {
            const QString text = trimmed(quote.join(QLatin1Char(' ')));
            if (!text.isEmpty())
                blocks.append(HelmDocBlock::paragraph(text));
        }
        quote.clear();
    }
};

} // namespace

// Needs one to six hashes at the line's start and a blank after them: "## Install" gives 2 and
// "Install", while "#tag" and a bare "##" give nothing.
std::optional<std::pair<int, QString>> parseHeading(const QString &line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == QLatin1Char('#'))
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size())
        return std::nullopt;
    const QChar after = line[hashes];
    if (after != QLatin1Char(' ') && after != QLatin1Char('\t'))
        return std::nullopt;
    return std::pair{int(hashes), trimmed(line.mid(hashes))};
}

// Drops the number: "2. Run it" gives "Run it". Indentation is allowed, but "2." without text is
// no item.
std::optional<QString> orderedItemText(const QString &line)
{
    static const QRegularExpression number(u"^\\d+\\.\\s+"_s);
    const QString text = trimmed(line);
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return trimmed(text.mid(match.capturedEnd()));
}

// Expects a lower-case name; "caution" shares the warning kind, and a name not listed becomes a
// note.
HelmNoticeKind noticeKind(const QString &name)
{
    if (name == u"warning"_s || name == u"caution"_s)
        return HelmNoticeKind::warning;
    if (name == u"important"_s)
        return HelmNoticeKind::important;
    if (name == u"tip"_s)
        return HelmNoticeKind::tip;
    return HelmNoticeKind::note;
}

// Tries the bracket marker first, then a bold word at the start. Only the text after the match is
// kept: "**Note**: Use TLS" gives a note reading "Use TLS".
std::optional<HelmDocBlock> parseAdmonition(const QStringList &quoteLines)
{
    const QString text = quoteLines.join(QLatin1Char(' '));
    static const QRegularExpression marker(u"\\[!(NOTE|WARNING|IMPORTANT|TIP|CAUTION)\\]"_s);
    const QRegularExpressionMatch found = marker.match(text);
    if (found.hasMatch()) {
        // Cuts the name out of the match: "[!TIP]" to "TIP]" to "TIP" to "tip".
        const QString name = found.captured(0).mid(2).chopped(1).toLower();
        return HelmDocBlock::makeNotice(noticeKind(name), trimmed(text.mid(found.capturedEnd())));
    }
    static const QList<std::pair<QRegularExpression, HelmNoticeKind>> bold{
        {QRegularExpression(u"^\\*\\*[Nn]ote\\*\\*\\s*:?\\s*"_s), HelmNoticeKind::note},
        {QRegularExpression(u"^\\*\\*[Ww]arning\\*\\*\\s*:?\\s*"_s), HelmNoticeKind::warning},
        {QRegularExpression(u"^\\*\\*[Ii]mportant\\*\\*\\s*:?\\s*"_s), HelmNoticeKind::important},
        {QRegularExpression(u"^\\*\\*[Tt]ip\\*\\*\\s*:?\\s*"_s), HelmNoticeKind::tip},
    };
    for (const auto &[pattern, kind] : bold) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return HelmDocBlock::makeNotice(kind, trimmed(text.mid(match.capturedEnd())));
    }
    return std::nullopt;
}

// The order of the tests matters: fences come first so that a closing one is seen inside code, and
// code comes before everything else so that its lines stay untouched.
QList<HelmDocBlock> parseBlocks(const QStringList &lines)
{
    static const QRegularExpression htmlTag(u"<[^>]+>"_s);
    BlockReader r;
    bool inCode = false;
    for (const QString &line : lines) {
        if (isFence(line)) {
            if (inCode) {
                r.flushCode();
            } else {
                // Whatever was gathered before the fence has to become a block ahead of the code.
                r.flushParagraph();
                r.flushBullets();
                r.flushNumbered();
                r.flushQuote();
                r.fenceLanguage = trimmed(line.mid(3));
            }
            inCode = !inCode;
            continue;
        }
        if (inCode) {
            r.code.append(line);
            continue;
        }
        // Quote lines gather until the first line of another kind, so a marker and the text on the
        // lines below it end up in one notice.
        if (line.startsWith(QLatin1Char('>'))) {
            r.flushParagraph();
            r.flushBullets();
            r.flushNumbered();
            r.quote.append(trimmed(line.mid(1)));
            continue;
        }
        r.flushQuote();
        const QString text = trimmed(line);
        if (text.isEmpty()) {
            r.flushParagraph();
            r.flushBullets();
            r.flushNumbered();
            continue;
        }
        // Tested on the trimmed text, so nested bullets join the same flat list.
        if (text.startsWith(u"- "_s) || text.startsWith(u"* "_s) || text.startsWith(u"+ "_s)) {
            r.flushParagraph();
            r.flushNumbered();
            r.bulletItems.append(trimmed(text.mid(2)));
            continue;
        }
        r.flushBullets();
        if (const auto item = orderedItemText(line)) {
            r.flushParagraph();
            r.numbered.append(*item);
            continue;
        }
        r.flushNumbered();
        // Covers dividers and heading underlines: "Title" above "=====" leaves a paragraph "Title"
        // and no trace of the rule.
        if (isRuleOf(line, QLatin1Char('=')) || isRuleOf(line, QLatin1Char('-'))) {
            r.flushParagraph();
            continue;
        }
        QString withoutTags = line;
        withoutTags.remove(htmlTag);
        // A line made of tags only adds nothing, and does not end the paragraph either.
        if (!trimmed(withoutTags).isEmpty())
            r.paragraph.append(withoutTags);
    }
    r.flushParagraph();
    r.flushBullets();
    r.flushNumbered();
    // Code left here comes from a fence that was never closed; it is kept as a block.
    r.flushCode();
    r.flushQuote();
    return r.blocks;
}

QList<HelmDocContent::Section> parseSections(const QStringList &lines)
{
    QList<HelmDocContent::Section> sections;
    QString heading;
    int level = 2;
    QStringList pending;
    bool inFence = false;
    // Ends the current section under the heading in force. Without blocks no section arises, so a
    // heading directly followed by another leaves nothing.
    const auto flush = [&] {
        QList<HelmDocBlock> blocks = parseBlocks(pending);
        if (!blocks.isEmpty())
            sections.append({QUuid::createUuid(), heading, level, std::move(blocks)});
        pending.clear();
        inFence = false;
    };
    for (const QString &line : lines) {
        // Inside a fence a line such as "# install" is a shell comment, not a heading.
        if (!inFence) {
            if (const auto found = parseHeading(line)) {
                flush();
                // A title leaves heading and level as they were, so the text after an opening "#
                // Name" goes into the section without a heading.
                if (found->first == 1)
                    continue;
                // Skipping lasts until the next heading of level 2 or deeper.
                heading = isSkippedHeading(found->second) ? skipMarker : found->second;
                level = found->first;
                continue;
            }
        }
        if (heading == skipMarker)
            continue;
        if (isFence(line))
            inFence = !inFence;
        pending.append(line);
    }
    flush();
    // 40 blocks are kept, 41 remove the section.
    sections.removeIf([](const HelmDocContent::Section &s) {
        return s.blocks.isEmpty() || s.blocks.size() > maxBlocksPerSection;
    });
    return sections;
}

} // namespace obre::HelmReadmeParser
