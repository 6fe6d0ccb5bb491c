#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace obre::AppPaths {

bool ensurePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QString dataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OBRE";
    ensurePrivateDirectory(dir);
    return dir;
}

QString dataFile(const QString &name)
{
    return dataDirectory() + '/' + name;
}

QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = !runtime.isEmpty() && QDir(runtime).exists()
        ? runtime + "/obre"
        : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/obre";
    ensurePrivateDirectory(dir);
    return dir;
}

QString controlSocketPath(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-';
        if (!allowed)
            c = '_';
    }
    return runtimeDirectory() + '/' + safe;
}

} // namespace obre::AppPaths
