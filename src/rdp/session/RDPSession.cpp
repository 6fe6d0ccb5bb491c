/*
 * Runs one connection attempt as a state machine: driver callbacks enter through apply and
 * noteFrame, and each accepted change is announced with the changed signal. While connected, a
 * one-second timer turns the frame counter into a rate and samples the round-trip time. Keyboard
 * helpers all pass through key, which sends nothing unless the session is connected. runCommand
 * builds on them and follows the sequence numbers the driver returns to learn whether the input
 * was delivered.
 */
#include "rdp/session/RDPSession.h"

#include <QElapsedTimer>
#include <QPointer>

namespace obre {

namespace {

// Set-1 scancodes by key position; del and windows are sent with the extended flag, which is part
// of the key's identity.
constexpr int ctrl = 0x1D, alt = 0x38, shift = 0x2A, escape = 0x01, tab = 0x0F, del = 0x53, windows = 0x5B,
              enter = 0x1C, letterR = 0x13;
constexpr int extended = 0x0100, release = 0x8000;

} // namespace

RDPSession::RDPSession(std::unique_ptr<RDPSessionDriver> driver, QObject *parent)
    : QObject(parent)
    , m_driver(std::move(driver))
{
    m_metricsTimer.setInterval(1000);
    QObject::connect(&m_metricsTimer, &QTimer::timeout, this, &RDPSession::metricsTick);
    // The driver keeps these callbacks, so they hold a QPointer and do nothing once it has been
    // cleared.
    QPointer<RDPSession> self(this);
    m_driver->onEvent = [self](const RDPSessionEvent &event) {
        if (self)
            self->apply(event);
    };
    m_driver->onFrame = [self] {
        if (self)
            self->noteFrame();
    };
    m_driver->onTransfer = [self](const RDPFileTransferEvent &event) {
        if (self && self->onFileTransfer)
            self->onFileTransfer(event);
    };
}

RDPSession::~RDPSession() = default;

RDPSession &RDPSession::placeholder()
{
    // Created on first use and never deleted, so its QObject destructor does not run during static
    // destruction at exit.
    static RDPSession *const session = new RDPSession(std::make_unique<NoopRDPSessionDriver>());
    return *session;
}

void RDPSession::setInputCaptured(bool captured)
{
    if (m_inputCaptured == captured)
        return;
    m_inputCaptured = captured;
    emit changed();
}

void RDPSession::setState(RDPConnectionState state)
{
    m_state = std::move(state);
    emit changed();
}

void RDPSession::connect(const RDPConnectionConfig &config, const QString &password)
{
    // A session leaves idle once and never returns to it, so a second call does nothing, even
    // after a failure; a new attempt needs a new session.
    if (m_state.state != RDPConnectionState::Case::idle)
        return;
    if (const auto error = config.validationError()) {
        setState(RDPConnectionState::failed(*error));
        return;
    }
    m_stage = RDPConnectionStage::connecting;
    m_offersStandardSecurity = config.allowStandardSecurity;
    // The state must change before the driver starts: apply ignores stage and connected events
    // while idle, so one delivered from inside the driver's connect would be lost.
    setState(RDPConnectionState::of(RDPConnectionState::Case::connecting));
    m_driver->connect(config, password);
}

void RDPSession::apply(const RDPSessionEvent &event)
{
    using S = RDPConnectionState::Case;
    using K = RDPSessionEvent::Kind;
    // Each event counts only in the states it can follow. Once disconnected or failed, nothing
    // moves the session again, so a late event cannot replace the first final result.
    const S current = m_state.state;
    const bool underWay = current == S::connecting || current == S::reconnecting;
    const bool live = underWay || current == S::connected;
    switch (event.kind) {
    case K::stage:
        if (underWay) {
            m_stage = event.stage;
            emit changed();
        }
        break;
    case K::connected:
        if (underWay) {
            setState(RDPConnectionState::of(S::connected));
            startMetrics();
        }
        break;
    case K::disconnected:
        if (live) {
            stopMetrics(true);
            setState(RDPConnectionState::of(S::disconnected));
        }
        break;
    case K::failed:
        if (live) {
            stopMetrics(true);
            setState(RDPConnectionState::failed(event.error));
        }
        break;
    case K::reconnecting:
        if (current == S::connected) {
            m_stage = RDPConnectionStage::connecting;
            // The connection time is kept across a reconnect, so connectedAt still gives the first
            // connection; the rate and round-trip time are cleared because they describe the lost
            // link.
            stopMetrics(false);
            setState(RDPConnectionState::reconnecting(event.attempt, event.max));
        } else if (current == S::reconnecting) {
            setState(RDPConnectionState::reconnecting(event.attempt, event.max));
        }
        break;
    case K::connecting:
        break;
    }
}

void RDPSession::requestResize(int width, int height)
{
    // A size asked for before the connection is up is dropped without being remembered, so the
    // same size can still be sent later.
    if (!isConnected() || width <= 0 || height <= 0)
        return;
    const std::pair size{width, height};
    if (m_lastRequestedSize == size)
        return;
    m_lastRequestedSize = size;
    m_driver->requestResize(width, height);
}

std::optional<RDPConnectionQuality> RDPSession::connectionQuality() const
{
    // No rating exists until the first metrics tick has read a round-trip time. Limits belong to
    // the worse class: 39 ms is excellent, 40 ms good, 200 ms poor.
    if (!m_networkRTTms)
        return std::nullopt;
    const quint32 rtt = *m_networkRTTms;
    if (rtt < 40)
        return RDPConnectionQuality::excellent;
    if (rtt < 100)
        return RDPConnectionQuality::good;
    if (rtt < 200)
        return RDPConnectionQuality::degraded;
    return RDPConnectionQuality::poor;
}

std::optional<QString> RDPSession::resolutionText() const
{
    const auto size = m_driver->desktopSize();
    if (!size)
        return std::nullopt;
    return QString::number(size->first) + u'x' + QString::number(size->second);
}

void RDPSession::startMetrics()
{
    if (!m_connectedAt)
        m_connectedAt = QDateTime::currentDateTime();
    // Start from the current count, so frames counted before this point do not inflate the first
    // rate.
    m_lastFrameGenSample = m_frameGeneration;
    m_metricsTimer.start();
    emit changed();
}

void RDPSession::stopMetrics(bool resetConnectedAt)
{
    m_metricsTimer.stop();
    m_fps = 0;
    m_networkRTTms.reset();
    if (resetConnectedAt)
        m_connectedAt.reset();
    emit changed();
}

void RDPSession::metricsTick()
{
    const quint64 generation = m_frameGeneration;
    // Ticks are a second apart, so the difference is the rate: from 100 to 130 frames gives 30.
    m_fps = generation >= m_lastFrameGenSample ? int(generation - m_lastFrameGenSample) : 0;
    m_lastFrameGenSample = generation;
    m_networkRTTms = m_driver->rttMilliseconds();
    emit changed();
}

void RDPSession::noteFrame()
{
    if (!isConnected())
        return;
    ++m_frameGeneration;
    emit changed();
}

quint64 RDPSession::key(int flags, int scancode)
{
    // Zero stands for an event that was not sent; runCommand relies on this to notice a gap.
    return isConnected() ? m_driver->sendKey(flags, scancode) : 0;
}

void RDPSession::sendCtrlChord(int modifier, int keyFlags, int scancode, int releaseFlags)
{
    key(0, ctrl);
    key(0, modifier);
    key(keyFlags, scancode);
    // Keys go up in the reverse order of going down, so both modifiers are held for the whole
    // press. For Ctrl+Alt+Del the release flags are 0x8100, as the extended bit must accompany
    // both halves.
    key(releaseFlags, scancode);
    key(release, modifier);
    key(release, ctrl);
}

void RDPSession::tapKey(int downFlags, int scancode, int upFlags)
{
    key(downFlags, scancode);
    key(upFlags, scancode);
}

void RDPSession::sendCtrlAltDel()
{
    sendCtrlChord(alt, extended, del, extended | release);
}

void RDPSession::openTaskManager()
{
    sendCtrlChord(shift, 0, escape, release);
}

void RDPSession::sendWindowsKey()
{
    tapKey(extended, windows, extended | release);
}

void RDPSession::sendAltTab()
{
    key(0, alt);
    key(0, tab);
    key(release, tab);
    key(release, alt);
}

void RDPSession::sendEscape()
{
    tapKey(0, escape, release);
}

void RDPSession::sendWindowsShortcut(int scancode)
{
    key(extended, windows);
    key(0, scancode);
    key(release, scancode);
    key(extended | release, windows);
}

void RDPSession::typeText(const QString &text, quint64 &first, quint64 &last, bool &missed)
{
    // Each character is sent as a press and a release. The caller's range is extended: first is
    // set only while still zero, last moves with every event sent.
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar > 0xFFFF)
            continue;
        for (const int flags : {0, release}) {
            const quint64 seq = isConnected() ? m_driver->sendUnicode(flags, int(scalar)) : 0;
            if (seq == 0) {
                missed = true;
                continue;
            }
            if (first == 0)
                first = seq;
            last = seq;
        }
    }
}

bool RDPSession::runCommand(const QString &command, std::function<void(bool)> done)
{
    if (!isConnected()) {
        if (done)
            done(false);
        return false;
    }
    // Every event is numbered; the command counts as run only when all of them reached the
    // engine while the session stayed connected.
    struct Run {
        quint64 first = 0, last = 0;
        bool missed = false;
        std::function<void(bool)> done;
        void note(quint64 seq)
        {
            if (seq == 0) {
                missed = true;
                return;
            }
            if (first == 0)
                first = seq;
            last = seq;
        }
        void finish(bool ok)
        {
            // The callback is taken out before it is called, so whichever path finishes first
            // reports and later calls do nothing.
            if (done)
                std::exchange(done, {})(ok);
        }
    };
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    for (const auto &[flags, code] : {std::pair{extended, windows}, std::pair{0, letterR}, std::pair{release, letterR},
                                      std::pair{extended | release, windows}})
        run->note(key(flags, code));
    QPointer<RDPSession> self(this);
    // The Run box needs time to open before text can land in it, and the text needs time before
    // Enter. Both waits leave the event loop running, so the connection is checked again after
    // each.
    QTimer::singleShot(runBoxDelayMs, this, [self, run, command] {
        if (!self || !self->isConnected()) {
            run->finish(false);
            return;
        }
        self->typeText(command, run->first, run->last, run->missed);
        QTimer::singleShot(enterDelayMs, self, [self, run] {
            if (!self || !self->isConnected()) {
                run->finish(false);
                return;
            }
            run->note(self->key(0, enter));
            run->note(self->key(release, enter));
            // With a key unsent, the range no longer covers the whole command, so there is no
            // point in asking for its outcome.
            if (run->missed) {
                run->finish(false);
                return;
            }
            auto *poll = new QTimer(self);
            QElapsedTimer started;
            started.start();
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, self, [self, run, poll, started] {
                // Checked every 20 ms until the driver settles the range from the first Windows
                // key to the Enter release. A lost connection counts as lost input, and a range
                // still pending after five seconds is reported as false.
                const RDPInputOutcome outcome =
                    self->isConnected() ? self->m_driver->inputOutcome(run->first, run->last) : RDPInputOutcome::lost;
                if (outcome == RDPInputOutcome::pending && started.elapsed() < deliveryTimeoutMs)
                    return;
                poll->stop();
                poll->deleteLater();
                run->finish(outcome == RDPInputOutcome::delivered);
            });
            poll->start();
        });
    });
    // A session that goes away before the keys are out never reports success.
    QObject::connect(this, &QObject::destroyed, [run] { run->finish(false); });
    return true;
}

} // namespace obre

#include "moc_RDPSession.cpp"
