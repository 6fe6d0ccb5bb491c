#pragma once

#include "model/Session.h"
#include "rdp/ui/RDPTabServices.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace obre {

class RDPSessionSurface;

// The content of an RDP tab: the surface of its current connection attempt. A retry makes a
// new attempt (a fresh engine from the session manager and a fresh surface), carrying the
// password over; the engine belongs to the manager, so the view may go and come back.
class RDPSessionView : public QWidget {
    Q_OBJECT
public:
    RDPSessionView(const QUuid &tabId, const Session &session, RDPTabServices services, QWidget *parent = nullptr);

    RDPSessionSurface *surface() const;
    int attempt() const { return m_attempt; }
    void retry(const QString &password);

signals:
    void surfaceChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makeSurface();

    QUuid m_tabId;
    Session m_session;
    RDPTabServices m_services;
    int m_attempt = 0;
    QString m_carriedPassword;
    QPointer<RDPSessionSurface> m_surface;
};

} // namespace obre
