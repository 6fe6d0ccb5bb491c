/*
 * Doubles each "&", so "R&D" becomes "R&&D", which Qt draws as "R&D".
 */
#include "platform/ui/MenuText.h"

namespace obre {

QString menuText(const QString &name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace obre
