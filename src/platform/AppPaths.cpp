#include "AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>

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

QString controlSocketPath(const QString &name, const QByteArray &identity)
{
    // A socket address holds 107 bytes and a NUL; ssh first binds the master under the
    // path plus "." and 16 random characters, then renames it into place.
    constexpr qsizetype maxPathBytes = 107 - 17;
    const QString dir = runtimeDirectory();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(12));
    const qsizetype room = maxPathBytes - QFile::encodeName(dir).size() - 1 - (1 + hash.size());

    // Each character becomes one ASCII byte below, so cutting by characters cuts by bytes.
    QString safe = name.left(std::max<qsizetype>(room, 0));
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-';
        if (!allowed)
            c = '_';
    }
    return dir + '/' + safe + '-' + hash;
}

} // namespace obre::AppPaths
