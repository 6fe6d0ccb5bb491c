#pragma once

#include "rdp/session/RDPSessionModels.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace obre {

// The engine side of one connection attempt, as RDPSession and the desktop view use it.
// Main thread only; callbacks come on the main thread.
class RDPSessionDriver {
public:
    virtual ~RDPSessionDriver() = default;

    std::function<void(const RDPSessionEvent &)> onEvent;
    // A new picture is ready; the next one is announced only after updateFrame() read this one.
    std::function<void()> onFrame;
    std::function<void(const RDPFileTransferEvent &)> onTransfer;
    // The remote clipboard changed (only while clipboard sharing is on).
    std::function<void(const QString &)> onRemoteText;
    std::function<void(const QStringList &)> onRemoteFiles;

    virtual void connect(const RDPConnectionConfig &config, const QString &password) = 0;
    virtual void disconnect() = 0;
    virtual void reconnectNow() = 0;
    virtual void teardown() = 0;

    virtual std::optional<RDPFrameSnapshot> frameSnapshot() = 0;
    // Brings the caller's copy up to date, filling its damage; false when there is no picture.
    virtual bool updateFrame(RDPFrameSnapshot &frame) = 0;
    virtual std::optional<RDPCertificateInfo> certificateInfo() = 0;
    virtual void requestResize(int width, int height) = 0;
    virtual std::optional<quint32> rttMilliseconds() = 0;
    virtual std::optional<std::pair<int, int>> desktopSize() = 0;
    // The security the connection negotiated; nothing before it connected.
    virtual std::optional<RDPNegotiatedSecurity> negotiatedSecurity() = 0;

    // Input returns the event's number (0 when nothing was queued), for inputOutcome().
    virtual quint64 sendPointer(int flags, int x, int y) = 0;
    virtual quint64 sendExtendedPointer(int flags, int x, int y) = 0;
    virtual quint64 sendKey(int flags, int scancode) = 0;
    virtual quint64 sendUnicode(int flags, int codepoint) = 0;
    virtual quint64 sendFocusIn() = 0;
    // Whether the events numbered first..last all reached the engine.
    virtual RDPInputOutcome inputOutcome(quint64 first, quint64 last) = 0;

    // Clipboard sharing: local content goes out only while sharing is on and the desktop view
    // has focus; remote content comes in only while sharing is on.
    virtual void setClipboardSharing(bool enabled) = 0;
    virtual void setViewFocused(bool focused) = 0;
    virtual void localClipboardChanged(const QString &text, const QStringList &files) = 0;
};

// A driver that does nothing: the placeholder session's.
class NoopRDPSessionDriver final : public RDPSessionDriver {
public:
    void connect(const RDPConnectionConfig &, const QString &) override {}
    void disconnect() override {}
    void reconnectNow() override {}
    void teardown() override {}
    std::optional<RDPFrameSnapshot> frameSnapshot() override { return std::nullopt; }
    bool updateFrame(RDPFrameSnapshot &) override { return false; }
    std::optional<RDPCertificateInfo> certificateInfo() override { return std::nullopt; }
    void requestResize(int, int) override {}
    std::optional<quint32> rttMilliseconds() override { return std::nullopt; }
    std::optional<std::pair<int, int>> desktopSize() override { return std::nullopt; }
    std::optional<RDPNegotiatedSecurity> negotiatedSecurity() override { return std::nullopt; }
    quint64 sendPointer(int, int, int) override { return 0; }
    quint64 sendExtendedPointer(int, int, int) override { return 0; }
    quint64 sendKey(int, int) override { return 0; }
    quint64 sendUnicode(int, int) override { return 0; }
    quint64 sendFocusIn() override { return 0; }
    RDPInputOutcome inputOutcome(quint64, quint64) override { return RDPInputOutcome::lost; }
    void setClipboardSharing(bool) override {}
    void setViewFocused(bool) override {}
    void localClipboardChanged(const QString &, const QStringList &) override {}
};

} // namespace obre
