#pragma once

#include <QList>
#include <QObject>

class QNetworkAccessManager;

namespace obre {

// The network managers of one client's line streams, kept when a stream ends for the next
// one. Each stream needs a manager of its own (its connection must not be one of the few that
// ordinary requests share), and destroying a manager waits for its network thread to stop:
// on the UI thread, milliseconds every time a watch starts again. Kept per client, as a
// manager's idle connections were made with the client's identity. UI thread only.
class K8sStreamNetworks : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxSpare = 32;

    explicit K8sStreamNetworks(QObject *parent = nullptr);

    // A manager with no transfers, its parent `owner`: a spare one, or a new one.
    QNetworkAccessManager *take(QObject *owner);
    // Back from a stream whose transfers are all gone; destroyed when enough are spare.
    void give(QNetworkAccessManager *network);
    qsizetype spareCount() const { return m_spare.size(); }

private:
    QList<QNetworkAccessManager *> m_spare; // children
};

} // namespace obre
