/*
 * Single-quotes text: it's becomes 'it'\''s', and empty text becomes ''.
 */
#include "core/ShellQuoting.h"

namespace obre {

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace obre
