/*
 * Turns a raw log line into a marked one: the error and warning patterns search the whole raw
 * text, then a leading timestamp is cut from the text to show.
 */
#include "kubernetes/workspace/K8sLogLine.h"

#include "core/OBRETime.h"

#include <QRegularExpression>

namespace obre {

K8sLogLine K8sLogLine::fromRaw(const QString &raw)
{
    static const QRegularExpression error(QStringLiteral("error|fatal|panic|exception"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression warn(QStringLiteral("warn|warning"), QRegularExpression::CaseInsensitiveOption);
    K8sLogLine line;
    line.id = QUuid::createUuid();
    line.isError = raw.contains(error);
    line.isWarn = !line.isError && raw.contains(warn);
    line.text = raw;
    // Only the space separates the timestamp; tabs belong to the message.
    qsizetype start = 0;
    while (start < raw.size() && raw.at(start) == QLatin1Char(' '))
        ++start;
    const qsizetype end = raw.indexOf(QLatin1Char(' '), start);
    // The first word is cut only if it parses as a time and something follows its space. A line
    // without a timestamp keeps its leading spaces, as does a timestamp with nothing after it.
    if (start < raw.size() && end > start && end + 1 < raw.size() && OBRETime::parseISO(raw.mid(start, end - start)))
        line.text = raw.mid(end + 1);
    return line;
}

} // namespace obre
