#include "sftp/SFTPDragStaging.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "sftp/SFTPBrowser.h"
#include "sftp/SFTPConnection.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace obre {

namespace {
// A drag's downloads start when a receiver asks for the files: they log in by keys, the
// agent or an open control master only, never with the stored password.
SFTPDownloadOptions dragDownload(const QString &host)
{
    return {QStringLiteral("ssh drag-out failed"), QStringLiteral("ssh drag-out failed"),
            QStringLiteral("sftp-drag[") + host + QLatin1Char(']')};
}
} // namespace

SFTPDragStaging::SFTPDragStaging(SFTPBrowser &browser, QList<SFTPItem> items, QObject *parent)
    : QObject(parent)
    , m_browser(&browser)
    , m_items(std::move(items))
{
}

SFTPDragStaging::~SFTPDragStaging()
{
    cancel();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void SFTPDragStaging::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_browser || m_items.isEmpty())
        return finish(QStringLiteral("Nothing to download."));
    const QString staging = AppPaths::runtimeDirectory() + QStringLiteral("/staging");
    AppPaths::ensurePrivateDirectory(staging);
    const QString folder = staging + QStringLiteral("/drag-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return finish(QStringLiteral("The staging folder could not be made: ")
                      + QString::fromLocal8Bit(std::strerror(errno)));
    m_folder = folder;
    connect(m_browser, &SFTPBrowser::transferFinished, this, &SFTPDragStaging::finishOne);
    // Items of the same name (from a deep search) each keep their name, in a folder of their own.
    QHash<QString, int> seen;
    for (const SFTPItem &item : std::as_const(m_items)) {
        const int copy = ++seen[item.name];
        QString place = m_folder;
        if (copy > 1) {
            place += QLatin1Char('/') + QString::number(copy);
            ::mkdir(QFile::encodeName(place).constData(), 0700);
        }
        m_localPaths.append(place + QLatin1Char('/') + item.name);
        const QUuid id = m_browser->downloadItem(item, m_localPaths.last(), dragDownload(m_browser->session().host));
        m_running.insert(id);
        // A download refused at once (the PROD gate) has finished before its id was known.
        if (const auto early = m_early.constFind(id); early != m_early.cend())
            finishOne(id, early->first, early->second);
        if (m_finished || !m_browser)
            return;
    }
}

void SFTPDragStaging::finishOne(const QUuid &id, bool succeeded, const QString &error)
{
    if (m_finished)
        return;
    if (!m_running.remove(id)) {
        m_early.insert(id, {succeeded, error});
        return;
    }
    if (!succeeded) {
        if (error == prodRefusal && m_browser)
            AppLogger::shared().warning(QStringLiteral("PROD drag blocked for '") + m_browser->session().host
                                            + QStringLiteral("' \u2014 recent auth required."),
                                        LogSource::security);
        cancel();
        return finish(error);
    }
    if (m_running.isEmpty())
        finish(std::nullopt);
}

void SFTPDragStaging::cancel()
{
    const QSet<QUuid> running = std::exchange(m_running, {});
    if (m_browser)
        for (const QUuid &id : running)
            m_browser->cancelTransfer(id);
    if (!running.isEmpty() && !m_finished)
        finish(QStringLiteral("The download was cancelled."));
}

void SFTPDragStaging::finish(std::optional<QString> error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_error = std::move(error);
    emit finished();
}

QList<QUrl> SFTPDragStaging::urls() const
{
    QList<QUrl> urls;
    if (!m_finished || m_error)
        return urls;
    for (const QString &path : m_localPaths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

} // namespace obre

#include "moc_SFTPDragStaging.cpp"
