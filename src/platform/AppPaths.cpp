#include "AppPaths.h"

#include "core/Diagnostics.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace obre::AppPaths {

bool ensurePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Checked and changed through one descriptor, so the folder can't be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    // Only the user's own folder: root could change the mode of anyone's.
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours;
}

QString dataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/OBRE");
    ensurePrivateDirectory(dir);
    return dir;
}

QString dataFile(const QString &name)
{
    return dataDirectory() + QLatin1Char('/') + name;
}

QString runtimeDirectory()
{
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        candidates << runtime + QLatin1String("/obre");
    candidates << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1String("/obre");
    for (const QString &dir : std::as_const(candidates)) {
        if (ensurePrivateDirectory(dir))
            return dir;
        diagnostic(lcDiagnostics(), QtWarningMsg, u"AppPaths",
                   dir + QStringLiteral(" is not a private folder of this user; not used"));
    }
    // Neither could be made ours: a fresh folder of this process's own.
    static const QString fallback = [] {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1String("/obre-XXXXXX"));
        return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
    }();
    return fallback;
}

QString controlSocketPath(const QString &prefix, const QStringList &fields)
{
    // Each value with its length in front: no two different field lists give the same bytes.
    QByteArray identity;
    for (const QString &value : QStringList{prefix} + fields) {
        const QByteArray bytes = value.toUtf8();
        identity += QByteArray::number(bytes.size()) + ':' + bytes;
    }
    const QString name = (QStringList{prefix} + fields).join(QLatin1Char('-'));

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
            c = QLatin1Char('_');
    }
    return dir + QLatin1Char('/') + safe + QLatin1Char('-') + hash;
}

} // namespace obre::AppPaths
