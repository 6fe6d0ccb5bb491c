#pragma once

#include "model/EnvironmentID.h"

#include <QJsonObject>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// One remote item dragged out of a remote file browser.
struct SFTPRemoteDragPayload {
    QUuid sessionId;
    QString host;
    int port = 22;
    QString username;
    EnvironmentID environment = EnvironmentID::dev;
    QString path;
    bool isDirectory = false;

    QJsonObject toJson() const;
    // None when a key is missing or of the wrong type.
    static std::optional<SFTPRemoteDragPayload> fromJson(const QJsonObject &object);
    bool operator==(const SFTPRemoteDragPayload &) const = default;
};

// The drag's private type: a JSON array with one object per dragged item.
inline constexpr QLatin1StringView remoteItemMimeType{"com.ferrun.obre.sftp.remote-item"};

// The data of a drag of remote items. Only an object made by this process carries them: any
// other program can offer a drag or clipboard content with the same type, which is refused.
class SFTPRemoteDragMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit SFTPRemoteDragMimeData(QList<SFTPRemoteDragPayload> payloads);
    const QList<SFTPRemoteDragPayload> &payloads() const { return m_payloads; }

private:
    QList<SFTPRemoteDragPayload> m_payloads;
};

// The dragged remote items, or none when the data was not made by this process or holds no
// valid item.
std::optional<QList<SFTPRemoteDragPayload>> remoteDragPayloads(const QMimeData *data);

} // namespace obre
