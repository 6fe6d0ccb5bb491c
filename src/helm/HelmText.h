#pragma once

#include <QString>
#include <QStringView>

namespace obre::helmtext {

// A tab or any Unicode space separator; line breaks (a carriage return too) are no blanks.
inline bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Blanks removed at both ends; line breaks stay.
inline QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

inline QString trimmedBlanks(QStringView text)
{
    return trimBlanks(text).toString();
}

} // namespace obre::helmtext
