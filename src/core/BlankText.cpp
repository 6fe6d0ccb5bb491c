/*
 * Strips blanks from the ends of text by either of two definitions, the wide one of isBlank() or
 * just space and tab.
 */
#include "core/BlankText.h"

namespace obre {

bool isBlank(QChar c)
{
    // The tab is tested by itself because Unicode classes it as a control character, not a space
    // separator.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

QString trimBlanks(const QString &text)
{
    const QStringView trimmed = trimmedBlanks(text);
    // Equal sizes mean nothing was cut, so the original is returned and its data shared.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace obre
