/*
 * Offers dragged remote items in two forms and makes the file copies only on demand. Reading the
 * URI list reaches stagedUrls(), which calls the stage callback at most once and waits in a nested
 * event loop for the outcome. The URLs are then cached, so later reads return at once; other
 * formats go to the base class.
 */
#include "sftp/ui/SFTPDragMimeData.h"

#include "sftp/SFTPDragStaging.h"

#include <QEventLoop>
#include <QUrl>

#include <memory>

namespace obre {

using namespace Qt::StringLiterals;

SFTPDragMimeData::SFTPDragMimeData(QList<SFTPRemoteDragPayload> payloads, Stage stage)
    : SFTPRemoteDragMimeData(std::move(payloads))
    , m_stage(std::move(stage))
{
}

QStringList SFTPDragMimeData::formats() const
{
    // The copies first, for any drop target; the remote items last, for other browsers.
    return {u"text/uri-list"_s, QString(remoteItemMimeType)};
}

bool SFTPDragMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant SFTPDragMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != u"text/uri-list"_s)
        return SFTPRemoteDragMimeData::retrieveData(mimeType, type);
    const QList<QUrl> urls = stagedUrls();
    QList<QVariant> list;
    for (const QUrl &url : urls)
        list.append(url);
    return list;
}

QList<QUrl> SFTPDragMimeData::stagedUrls() const
{
    if (m_asked)
        return m_urls;
    // Set before waiting, so a second request arriving while the nested loop runs gets the still
    // empty list instead of staging again. A refusal is remembered the same way.
    m_asked = true;
    if (!m_stage)
        return m_urls;
    // The receiver waits for its answer; the window keeps running meanwhile (progress, the
    // confirmation, cancel). The answer may come late or never touch this frame again.
    struct Wait {
        QEventLoop loop;
        bool done = false;
        QPointer<SFTPDragStaging> staging;
        void finish()
        {
            done = true;
            loop.quit();
        }
    };
    auto wait = std::make_shared<Wait>();
    m_stage([weak = std::weak_ptr<Wait>(wait)](SFTPDragStaging *made) {
        const std::shared_ptr<Wait> wait = weak.lock();
        if (!wait || wait->done)
            return;
        wait->staging = made;
        if (!made || made->isFinished())
            return wait->finish();
        QObject::connect(made, &SFTPDragStaging::finished, &wait->loop, [weak] {
            if (const auto wait = weak.lock())
                wait->finish();
        });
        // A staging destroyed before it finishes must also end the wait; its pointer is null by
        // then, so the list stays empty.
        QObject::connect(made, &QObject::destroyed, &wait->loop, [weak] {
            if (const auto wait = weak.lock())
                wait->finish();
        });
    });
    // The callback may have answered already. A quit sent before exec has no effect, so entering
    // the loop then would wait forever.
    if (!wait->done)
        wait->loop.exec();
    if (wait->staging)
        m_urls = wait->staging->urls();
    return m_urls;
}

} // namespace obre

#include "moc_SFTPDragMimeData.cpp"
