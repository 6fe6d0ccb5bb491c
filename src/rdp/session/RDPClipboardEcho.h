#pragma once

#include <QString>
#include <QStringList>

namespace obre {

// The text the remote side last put on the local clipboard. The change that writing it causes
// comes back as a local change and is not offered to the remote side again; a local copy of
// anything else ends that, so copying the same text again later is a copy like any other.
class RDPClipboardEcho {
public:
    void remoteText(const QString &text) { m_remote = text; }

    // True for the local change the remote text caused.
    bool isEcho(const QString &text, const QStringList &files)
    {
        if (files.isEmpty() && !text.isEmpty() && text == m_remote)
            return true;
        m_remote.clear();
        return false;
    }

private:
    QString m_remote;
};

} // namespace obre
