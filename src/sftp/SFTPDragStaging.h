#pragma once

#include "sftp/SFTPItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace obre {

class SFTPBrowser;

// Remote items brought down for a drag out of the browser. Linux has no file promises: the
// receiver is offered local files, so each item is downloaded first (a folder through tar)
// into a fresh private folder under the runtime staging folder, under its own name (a second
// item of the same name in a numbered folder inside it). The folder goes with this object.
class SFTPDragStaging : public QObject {
    Q_OBJECT
public:
    SFTPDragStaging(SFTPBrowser &browser, QList<SFTPItem> items, QObject *parent = nullptr);
    ~SFTPDragStaging() override;

    // Starts the downloads (once).
    void start();
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // Why it failed; none while running or after success.
    std::optional<QString> error() const { return m_error; }
    // The local files, once every download succeeded; empty otherwise.
    QList<QUrl> urls() const;
    QString folder() const { return m_folder; }
    // Ends the downloads still running.
    void cancel();

signals:
    void finished();

private:
    void finishOne(const QUuid &id, bool succeeded, const QString &error);
    void finish(std::optional<QString> error);

    QPointer<SFTPBrowser> m_browser;
    QList<SFTPItem> m_items;
    QStringList m_localPaths; // where each item lands, in the items' order
    QString m_folder;
    QSet<QUuid> m_running;
    QHash<QUuid, std::pair<bool, QString>> m_early; // finished before downloadItem returned
    bool m_started = false;
    bool m_finished = false;
    std::optional<QString> m_error;
};

} // namespace obre
