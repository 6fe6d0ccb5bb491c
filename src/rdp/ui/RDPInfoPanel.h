#pragma once

#include "model/Session.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace obre {

class RDPSession;

// The connection details beside the live desktop: status, endpoint, the security the
// connection actually negotiated, the certificate, resolution, round-trip time, pictures per
// second and how long it has been connected. Everything is read from the engine.
class RDPInfoPanel : public QWidget {
    Q_OBJECT
public:
    RDPInfoPanel(const Session &session, RDPSession &engine, QWidget *parent = nullptr);

    // The value shown in a row ("Security", "Network RTT", …).
    QString value(const QString &label) const;
    static QString connectedForText(qint64 seconds);

private:
    void refresh();
    QLabel *row(const QString &label);

    Session m_session;
    QPointer<RDPSession> m_engine;
    QHash<QString, QLabel *> m_values;
    QLabel *m_status = nullptr;
    QTimer m_clock;
};

} // namespace obre
