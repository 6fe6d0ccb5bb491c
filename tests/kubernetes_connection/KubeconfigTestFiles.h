#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace obre::test {

// Writes a fixture file (replacing it) and returns its path.
inline QString writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
    return path;
}

} // namespace obre::test
