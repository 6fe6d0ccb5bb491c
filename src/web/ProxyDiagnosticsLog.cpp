#include "web/ProxyDiagnosticsLog.h"

#include "core/Diagnostics.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obre::ProxyDiagnosticsLog {

namespace {

std::atomic<bool> defaultsSwitch{false};

QMutex &fileMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &pathOverride()
{
    static QString path;
    return path;
}

// One writer thread: every append runs there, in the order it was asked for, so entries never
// interleave and no caller waits for the disk. Its end waits for what is queued.
QThreadPool &writer()
{
    struct Writer {
        QThreadPool pool;
        Writer()
        {
            pool.setObjectName(QStringLiteral("obre.proxy.diag.io"));
            pool.setMaxThreadCount(1);
        }
    };
    static Writer one;
    return one.pool;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool proxyDiagEnabled()
{
    return qgetenv("OBRE_PROXY_DIAG") == "1" || defaultsSwitch.load();
}

void setDefaultsSwitch(bool on)
{
    defaultsSwitch.store(on);
}

void followDefaults(UserDefaults &defaults)
{
    const auto publish = [&defaults] { setDefaultsSwitch(defaults.boolOr(QString(defaultsKey), false)); };
    publish();
    QObject::connect(&defaults, &UserDefaults::changed, &defaults, [publish](const QString &key) {
        if (key == defaultsKey)
            publish();
    });
}

QString filePath()
{
    const QMutexLocker lock(&fileMutex());
    if (!pathOverride().isEmpty())
        return pathOverride();
    // Without a data folder there is no file: never a path under the root.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/OBRE/proxy-diag.log");
}

void setFilePathForTesting(const QString &path)
{
    const QMutexLocker lock(&fileMutex());
    pathOverride() = path;
}

void proxyDiagLog(const QString &tag, const QString &message)
{
    if (!proxyDiagEnabled())
        return;
    const QString line = QStringLiteral("[proxy-diag.") + tag + QStringLiteral("] ") + message;
    diagnostic(QString(QStringLiteral("proxy-diag.") + tag), message);
    appendProxyDiagFile(line);
}

void appendProxyDiagFile(const QString &line)
{
    const QString path = filePath();
    if (path.isEmpty())
        return;
    // The moment the line was handed over, not the moment the writer reaches it.
    QByteArray entry = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' + line.toUtf8() + '\n';
    writer().start([path, entry = std::move(entry)] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::stat(native.constData(), &info) == 0 && info.st_size + entry.size() > maxFileBytes) {
            const QByteArray older = native + ".1";
            ::rename(native.constData(), older.constData());
        }
        const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        ::fchmod(fd, 0600); // a file left by another program with wider rights becomes private
        writeAll(fd, entry);
        ::close(fd);
    });
}

void waitForWrites()
{
    writer().waitForDone();
}

} // namespace obre::ProxyDiagnosticsLog
