#pragma once

#include "rdp/session/RDPClipboardEcho.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace obre {

class RDPSession;

// Keeps the desktop's clipboard and the remote one in step while the remote desktop is shown:
// what is copied here from now on is handed to the session (which offers it while its view has
// focus), and what the remote side copies lands on the local clipboard. What the clipboard held
// before is never offered; what came from the remote side is not sent back.
class RDPClipboardExchange : public QObject {
    Q_OBJECT
public:
    explicit RDPClipboardExchange(RDPSession &engine, QObject *parent = nullptr);
    ~RDPClipboardExchange() override;

    // Every item a file URL: their local paths; otherwise none.
    static QStringList localFiles(const QList<QUrl> &urls);

private:
    void localChanged();
    void putRemoteText(const QString &text);
    void putRemoteFiles(const QStringList &files);

    QPointer<RDPSession> m_engine;
    // What this exchange last put on the clipboard: the change it causes (which the window
    // system may report later) is not a local copy.
    RDPClipboardEcho m_echo;
    QStringList m_writtenFiles;
};

} // namespace obre
