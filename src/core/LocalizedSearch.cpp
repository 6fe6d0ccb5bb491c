/*
 * Upper-cases both strings through the default QLocale before searching; the empty search returns
 * early, before any case mapping.
 */
#include "core/LocalizedSearch.h"

#include <QLocale>

namespace obre {

bool localizedCaseInsensitiveContains(const QString &text, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QLocale locale;
    return locale.toUpper(text).contains(locale.toUpper(search), Qt::CaseInsensitive);
}

} // namespace obre
