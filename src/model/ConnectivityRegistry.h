#pragma once

#include "model/UnifiedTunnel.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace obre {

// One list of every forward, whatever engine runs it: the entries of each source in the order
// the sources were added (the saved SSH tunnels first, then Kubernetes port forwards, then
// web-UI forwards). Each watched change signal is debounced on its own (200 ms); a rebuild
// reads the sources as they are and publishes only a list that differs. Owns no process and
// changes no forward. UI thread only.
class ConnectivityRegistry : public QObject {
    Q_OBJECT
public:

    explicit ConnectivityRegistry(QObject *parent = nullptr);

    // An engine's entries; whoever makes the registry adds the saved tunnels first, the
    // window its further sources before wireUp().
    void addSource(std::function<QList<UnifiedTunnel>()> entries);
    // Rebuilds (debounced) after each `signal` of `sender`; effective once wired up.
    template<typename Sender, typename Signal>
    void watch(const Sender *sender, Signal signal)
    {
        QTimer *timer = debounceTimer();
        connect(sender, signal, timer, qOverload<>(&QTimer::start));
    }

    // Starts following the sources and builds the list; calls after the first do nothing.
    void wireUp();
    bool isWiredUp() const { return m_isWiredUp; }
    // Builds the list now; publishes it when it changed.
    void rebuild();

    const QList<UnifiedTunnel> &unified() const { return m_unified; }
    // The SSH tunnels that go through the saved session, in list order.
    QList<UnifiedTunnel> tunnels(const QUuid &sessionId) const;

    void setDebounce(std::chrono::milliseconds interval);
    qsizetype subscriptionCount() const { return m_timers.size(); }

signals:
    void unifiedChanged();

private:
    QTimer *debounceTimer();

    QList<std::function<QList<UnifiedTunnel>()>> m_sources;
    QList<QTimer *> m_timers;
    std::chrono::milliseconds m_debounce{200};
    QList<UnifiedTunnel> m_unified;
    bool m_isWiredUp = false;
};

} // namespace obre
