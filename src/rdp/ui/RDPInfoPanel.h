#pragma once

#include "model/Session.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;

namespace obre {

class RDPSession;

// The connection details beside the live desktop: status, endpoint, the security the
// connection actually negotiated, the certificate, resolution, round-trip time, pictures per
// second and how long it has been connected, and while connected the remote actions. Every
// value is read from the engine.
class RDPInfoPanel : public QWidget {
    Q_OBJECT
public:
    // `remoteActions`: the toolbar's lock, sign-out, restart and shut-down actions, which ask
    // and audit themselves; they show as buttons while the session is connected.
    RDPInfoPanel(const Session &session, RDPSession &engine, const QList<QAction *> &remoteActions = {},
                 QWidget *parent = nullptr);

    // The value shown in a row ("Security", "Network RTT", …).
    QString value(const QString &label) const;
    QString statusText() const;
    QString statusDetail() const;
    bool showsActions() const;
    static QString connectedForText(qint64 seconds);

private:
    void refresh();

    Session m_session;
    QPointer<RDPSession> m_engine;
    QHash<QString, QLabel *> m_values;
    QLabel *m_dot = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_attempt = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_grade = nullptr;
    QWidget *m_actions = nullptr;
    bool m_hasActions = false;
    QTimer m_clock;
};

} // namespace obre
