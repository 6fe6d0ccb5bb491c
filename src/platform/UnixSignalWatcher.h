#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace obre {

// Turns Unix signals (SIGINT, SIGTERM…) into a Qt signal on the event loop. The handler
// only writes the signal number to a pipe; everything else happens in received().
// One watcher per process; the previous handlers come back when it is destroyed.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(const QList<int> &watched, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    bool isValid() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    void readPipe();

    QList<int> m_signals;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace obre
