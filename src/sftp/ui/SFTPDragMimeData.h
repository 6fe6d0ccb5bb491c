#pragma once

#include "files/transfer/SFTPRemoteDragPayload.h"

#include <QPointer>

#include <functional>

namespace obre {

class SFTPDragStaging;

// The data of a drag out of a remote browser: the remote items for other browsers of this
// program, and for any other receiver `text/uri-list` naming local copies. Those are made
// only when a receiver asks for them: the call waits, with the event loop running, until
// the copies are down (or failed, or the transfer was refused: then no files are offered).
class SFTPDragMimeData : public SFTPRemoteDragMimeData {
    Q_OBJECT
public:
    // `stage` starts the downloads (after any confirmation) and hands back their staging;
    // null when the transfer was refused.
    using Stage = std::function<void(std::function<void(SFTPDragStaging *)> done)>;

    SFTPDragMimeData(QList<SFTPRemoteDragPayload> payloads, Stage stage);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QList<QUrl> stagedUrls() const;

    Stage m_stage;
    mutable bool m_asked = false;
    mutable QList<QUrl> m_urls;
};

} // namespace obre
