#include "platform/ui/PlainToolTip.h"

#include <QString>
#include <QTextDocument>

namespace obre {

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Plain tooltips do not wrap; neither does this one.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace obre
