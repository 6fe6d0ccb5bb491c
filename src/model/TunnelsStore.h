#pragma once

#include "model/TunnelConfig.h"

#include <QList>
#include <QObject>

namespace obre {

// The one list of saved tunnels, shared by everything that shows or runs them. Touched on
// the UI thread only.
class TunnelsStore : public QObject {
    Q_OBJECT
public:

    explicit TunnelsStore(QObject *parent = nullptr);

    const QList<TunnelConfig> &tunnels() const { return m_tunnels; }
    void setTunnels(const QList<TunnelConfig> &tunnels);

signals:
    void tunnelsChanged();

private:
    QList<TunnelConfig> m_tunnels;
};

} // namespace obre
