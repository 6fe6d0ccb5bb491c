#pragma once

#include <QObject>
#include <QUuid>

namespace obre {

// The live remote-desktop sessions, by tab id. UI thread only.
class RDPSessionManager : public QObject {
    Q_OBJECT
public:
    static RDPSessionManager &shared();

    explicit RDPSessionManager(QObject *parent = nullptr);

    // Disconnects the tab's session, if one runs, and forgets everything kept for the id.
    virtual void closeSession(const QUuid &id);
};

} // namespace obre
