#include "sftp/SFTPDragStaging.h"

#include "platform/AppPaths.h"
#include "sftp/SFTPBrowser.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace obre {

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
    for (const SFTPItem &item : m_items)
        m_running.insert(m_browser->downloadItem(item, m_folder + QLatin1Char('/') + item.name));
}

void SFTPDragStaging::finishOne(const QUuid &id, bool succeeded, const QString &error)
{
    if (!m_running.remove(id) || m_finished)
        return;
    if (!succeeded) {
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
    for (const SFTPItem &item : m_items)
        urls.append(QUrl::fromLocalFile(m_folder + QLatin1Char('/') + item.name));
    return urls;
}

} // namespace obre

#include "moc_SFTPDragStaging.cpp"
