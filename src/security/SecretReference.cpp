/*
 * Splits a written secret reference into mount, path and field by plain text cuts, without
 * checking that the parts are usable.
 */
#include "SecretReference.h"

namespace obre {

QString trimmedOf(const QString &text, QStringView characters)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text[begin]))
        ++begin;
    while (end > begin && characters.contains(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString SecretReference::writtenPath(const QString &text)
{
    // Without a "#", indexOf() gives -1, and left(-1) returns the whole text.
    const QString trimmed = trimmedOf(text, u" \t");
    return trimmed.left(trimmed.indexOf(QLatin1Char('#')));
}

SecretReference SecretReference::parse(const QString &text)
{
    const QString trimmed = trimmedOf(text, u" \t");
    SecretReference reference;
    const qsizetype hash = trimmed.indexOf(QLatin1Char('#'));
    reference.path = writtenPath(trimmed);
    // A reference that ends in "#", such as "app/db#", gets the default field as well.
    reference.field = hash < 0 ? QString() : trimmed.mid(hash + 1);
    if (reference.field.isEmpty())
        reference.field = QStringLiteral("password");

    static const QString scheme = QStringLiteral("vault://");
    if (reference.path.startsWith(scheme, Qt::CaseInsensitive)) {
        QString locator = reference.path.mid(scheme.size());
        while (locator.startsWith(QLatin1Char('/')))
            locator.remove(0, 1);
        const qsizetype slash = locator.indexOf(QLatin1Char('/'));
        reference.mount = slash < 0 ? locator : locator.left(slash);
        reference.path = slash < 0 ? QString() : trimmedOf(locator.mid(slash + 1), u"/");
    }
    return reference;
}

} // namespace obre
