#pragma once

#include "rdp/session/RDPSessionDriver.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

// The observable engine of one connection attempt: its state machine over the driver's
// events, the frame counter and the once-a-second metrics. Main thread only.
class RDPSession : public QObject {
    Q_OBJECT
public:
    explicit RDPSession(std::unique_ptr<RDPSessionDriver> driver, QObject *parent = nullptr);
    ~RDPSession() override;

    // One process-wide session over a driver that does nothing.
    static RDPSession &placeholder();

    const RDPConnectionState &state() const { return m_state; }
    RDPConnectionStage stage() const { return m_stage; }
    quint64 frameGeneration() const { return m_frameGeneration; }
    bool inputCaptured() const { return m_inputCaptured; }
    void setInputCaptured(bool captured);
    std::optional<quint32> networkRTTms() const { return m_networkRTTms; }
    int fps() const { return m_fps; }
    std::optional<QDateTime> connectedAt() const { return m_connectedAt; }
    // The last connection offered Standard RDP security besides NLA and TLS.
    bool offersStandardSecurity() const { return m_offersStandardSecurity; }
    RDPSessionDriver &driver() const { return *m_driver; }
    bool metricsRunning() const { return m_metricsTimer.isActive(); }

    std::function<void(const RDPFileTransferEvent &)> onFileTransfer;

    void connect(const RDPConnectionConfig &config, const QString &password);
    void apply(const RDPSessionEvent &event);
    void requestResize(int width, int height);
    // The last size asked of the server, once connected.
    std::optional<std::pair<int, int>> requestedSize() const { return m_lastRequestedSize; }
    std::optional<RDPConnectionQuality> connectionQuality() const;
    std::optional<QString> resolutionText() const;
    void stopMetrics(bool resetConnectedAt);
    // One metrics second (the timer's tick).
    void metricsTick();

    void sendCtrlAltDel();
    void openTaskManager();
    void sendWindowsKey();
    void sendAltTab();
    void sendEscape();
    void sendWindowsShortcut(int scancode);
    // Opens the remote Run box, types the command and presses Enter. `done` hears true only
    // once every key reached the engine while the session stayed connected; false at once
    // when the session is not connected (the return value says the same).
    bool runCommand(const QString &command, std::function<void(bool)> done = {});

    static constexpr int runBoxDelayMs = 700;
    static constexpr int enterDelayMs = 200;
    static constexpr int deliveryTimeoutMs = 5000;

signals:
    void changed();

private:
    void setState(RDPConnectionState state);
    void startMetrics();
    void noteFrame();
    quint64 key(int flags, int scancode);
    void sendCtrlChord(int modifier, int keyFlags, int scancode, int releaseFlags);
    void tapKey(int downFlags, int scancode, int upFlags);
    void typeText(const QString &text, quint64 &first, quint64 &last, bool &missed);
    bool isConnected() const { return m_state.state == RDPConnectionState::Case::connected; }

    std::unique_ptr<RDPSessionDriver> m_driver;
    RDPConnectionState m_state;
    RDPConnectionStage m_stage = RDPConnectionStage::connecting;
    quint64 m_frameGeneration = 0;
    bool m_inputCaptured = false;
    std::optional<quint32> m_networkRTTms;
    int m_fps = 0;
    std::optional<QDateTime> m_connectedAt;
    bool m_offersStandardSecurity = false;
    QTimer m_metricsTimer;
    quint64 m_lastFrameGenSample = 0;
    std::optional<std::pair<int, int>> m_lastRequestedSize;
};

} // namespace obre
