#include "kubernetes/client/K8sDebugLog.h"

#include "core/Diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

namespace obre {

K8sDebugLog &K8sDebugLog::shared()
{
    static K8sDebugLog *instance = [] {
        auto *log = new K8sDebugLog;
        if (auto *app = QCoreApplication::instance())
            log->moveToThread(app->thread());
        return log;
    }();
    return *instance;
}

K8sDebugLog::K8sDebugLog(QObject *parent)
    : QObject(parent)
{
}

void K8sDebugLog::log(const QString &message, Level level)
{
    const QString echoed = QStringLiteral("[K8sDebug] ") + message;
    // A message that opens on a line of its own keeps the blank after the prefix: the tagged
    // form of a diagnostic line drops it there.
    if (message.startsWith(u'\n'))
        diagnostic(DiagnosticLine{QtInfoMsg, QString(), echoed});
    else
        k8sTrace(echoed);
    const Entry entry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), level, message};
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, entry] { append(entry); }, Qt::QueuedConnection);
        return;
    }
    append(entry);
}

void K8sDebugLog::append(const Entry &entry)
{
    m_entries.append(entry);
    if (m_entries.size() > maxEntries)
        m_entries.remove(0, m_entries.size() - maxEntries);
    emit entriesChanged();
}

QStringList K8sDebugLog::kubectlCandidates()
{
    // The folders where kubectl lands on Linux: a manual install, a per-user install, the
    // distribution package, a snap and the Google Cloud SDK's Debian package.
    return {QStringLiteral("/usr/local/bin/kubectl"), QDir::homePath() + QStringLiteral("/.local/bin/kubectl"),
            QStringLiteral("/usr/bin/kubectl"), QStringLiteral("/snap/bin/kubectl"),
            QStringLiteral("/usr/lib/google-cloud-sdk/bin/kubectl")};
}

std::optional<QString> K8sDebugLog::findExecutable(const QString &name, const QStringList &candidates,
                                                   const QString &searchPath)
{
    auto executable = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    for (const QString &candidate : candidates)
        if (executable(candidate))
            return candidate;
    for (const QString &folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = QDir(folder).filePath(name);
        if (executable(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> K8sDebugLog::kubectlPath()
{
    // The PATH walk is what `which kubectl` does (Debian's which is a script that walks PATH the
    // same way), done here without a child process that would block the caller.
    return findExecutable(QStringLiteral("kubectl"), kubectlCandidates(),
                          QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
}

QString k8sThreadWord()
{
    QThread *thread = QThread::currentThread();
    if (QCoreApplication::instance() && thread == QCoreApplication::instance()->thread())
        return QStringLiteral("main");
    return thread->objectName().isEmpty() ? QStringLiteral("bg") : thread->objectName();
}

void k8sTrace(const QString &line)
{
    // "[Tag] text": the tag runs to the first "] ", so "[K8sDebug][DECODE-FAIL] …" keeps both brackets.
    const qsizetype close = line.startsWith(QLatin1Char('[')) ? line.indexOf(QLatin1String("] ")) : -1;
    if (close < 0) {
        diagnostic(QStringLiteral("K8sDebug"), line);
        return;
    }
    diagnostic(QStringView(line).mid(1, close - 1), line.mid(close + 2));
}

} // namespace obre

#include "moc_K8sDebugLog.cpp"
