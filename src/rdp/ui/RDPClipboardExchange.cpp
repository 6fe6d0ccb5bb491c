#include "rdp/ui/RDPClipboardExchange.h"

#include "rdp/session/RDPSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace obre {

RDPClipboardExchange::RDPClipboardExchange(RDPSession &engine, QObject *parent)
    : QObject(parent)
    , m_engine(&engine)
{
    RDPSessionDriver &driver = engine.driver();
    driver.setClipboardSharing(true);
    driver.onRemoteText = [this](const QString &text) { putRemoteText(text); };
    driver.onRemoteFiles = [this](const QStringList &files) { putRemoteFiles(files); };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &RDPClipboardExchange::localChanged);
}

RDPClipboardExchange::~RDPClipboardExchange()
{
    if (!m_engine)
        return;
    RDPSessionDriver &driver = m_engine->driver();
    driver.onRemoteText = nullptr;
    driver.onRemoteFiles = nullptr;
    driver.setClipboardSharing(false);
}

QStringList RDPClipboardExchange::localFiles(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return {};
        files.append(url.toLocalFile());
    }
    return files;
}

void RDPClipboardExchange::localChanged()
{
    if (!m_engine)
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    const QStringList files = data->hasUrls() ? localFiles(data->urls()) : QStringList();
    if (!files.isEmpty()) {
        if (files == m_writtenFiles)
            return;
        m_writtenFiles.clear();
        m_echo.isEcho(QString(), files);
        m_engine->driver().localClipboardChanged(QString(), files);
        return;
    }
    const QString text = data->hasText() ? data->text() : QString();
    if (m_echo.isEcho(text, {}))
        return;
    m_writtenFiles.clear();
    // Nothing that can be shared (an image, an emptied clipboard): nothing is sent, but it is a
    // local copy all the same, so what the remote side gave before is no longer its echo.
    if (text.isEmpty())
        return;
    m_engine->driver().localClipboardChanged(text, {});
}

void RDPClipboardExchange::putRemoteText(const QString &text)
{
    m_echo.remoteText(text);
    m_writtenFiles.clear();
    QGuiApplication::clipboard()->setText(text);
}

void RDPClipboardExchange::putRemoteFiles(const QStringList &files)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls.append(QUrl::fromLocalFile(file));
    data->setUrls(urls);
    m_writtenFiles = files;
    m_echo.remoteText(QString());
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace obre

#include "moc_RDPClipboardExchange.cpp"
