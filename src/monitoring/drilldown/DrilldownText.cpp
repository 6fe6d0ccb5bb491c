/*
 * Cuts probe text into lines, fields and trimmed pieces without copying: the views returned point
 * into the caller's text, which must outlive them. Numbers are handed on to KeyValueOutput.
 */
#include "monitoring/drilldown/DrilldownText.h"

#include "monitoring/KeyValueOutput.h"

namespace obre::drilldown {

QList<QStringView> lines(QStringView text)
{
    QList<QStringView> out;
    for (const QStringView line : text.tokenize(u'\n'))
        out.append(line);
    return out;
}

QList<QStringView> nonEmptyLines(QStringView text)
{
    QList<QStringView> out;
    // Drops only lines of length zero; a line of blanks is still returned.
    for (const QStringView line : text.tokenize(u'\n', Qt::SkipEmptyParts))
        out.append(line);
    return out;
}

QList<QStringView> fields(QStringView line)
{
    QList<QStringView> out;
    qsizetype start = -1;
    // Runs one step past the end, which counts as white space, so that a field reaching the end of
    // the line is closed too.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line.at(i).isSpace();
        if (space && start >= 0) {
            out.append(line.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return out;
}

QStringView trimBlanks(QStringView text)
{
    // A carriage return is not in this category and therefore stays.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> number(QStringView text)
{
    return KeyValueOutput::parseNumber(text);
}

std::optional<qint64> integer(QStringView text)
{
    return KeyValueOutput::parseInteger(text);
}

} // namespace obre::drilldown
