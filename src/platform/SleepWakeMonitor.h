#pragma once

#include <QObject>
#include <QString>

namespace obre {

// Tells when the computer is about to sleep and when it has woken up.
class SleepWakeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the system's sleep notices cannot be received; unavailableReason() says why.
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const { return {}; }

signals:
    void willSleep();
    void didWake();
};

// The sleep notices of systemd-logind (PrepareForSleep on the system bus).
class LogindSleepMonitor final : public SleepWakeMonitor {
    Q_OBJECT
public:
    explicit LogindSleepMonitor(QObject *parent = nullptr);

    bool isAvailable() const override { return m_reason.isEmpty(); }
    QString unavailableReason() const override { return m_reason; }

private slots:
    void prepareForSleep(bool sleeping);

private:
    QString m_reason;
};

} // namespace obre
