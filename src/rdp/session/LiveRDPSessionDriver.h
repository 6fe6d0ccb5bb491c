#pragma once

#include "rdp/session/RDPSessionDriver.h"

#include <QObject>

#include <cstdint>

#include <functional>
#include <memory>

struct rdp_bridge_session;

namespace obre {

// The driver over the engine bridge: one bridge handle, its worker thread, and the hop of
// every engine callback to the main thread.
class LiveRDPSessionDriver final : public RDPSessionDriver {
public:
    // The pinned fingerprint for a host and port (the app's trust store), nothing when none.
    using PinLookup = std::function<std::optional<QString>(const QString &host, int port)>;
    // Where remote clipboard files go: a private folder below `downloadParent`, each at most
    // `downloadLimit` bytes; the folder is removed when the session ends. The remote side
    // decides what it sends: capped, it cannot fill the disk, and its files do not outlive
    // the session.
    struct Options {
        PinLookup pinLookup;
        QString downloadParent;
        quint64 downloadLimit = quint64(512) << 20;
    };

    explicit LiveRDPSessionDriver(Options options);
    ~LiveRDPSessionDriver() override;

    // The folder the bridge makes its download folders in: `downloadParent`, or without one the
    // app's private runtime folder, never the shared temporary folder.
    QString downloadParent() const;

    void connect(const RDPConnectionConfig &config, const QString &password) override;
    void disconnect() override;
    void reconnectNow() override;
    void teardown() override;

    std::optional<RDPFrameSnapshot> frameSnapshot() override;
    bool updateFrame(RDPFrameSnapshot &frame) override;
    std::optional<RDPCertificateInfo> certificateInfo() override;
    void requestResize(int width, int height) override;
    std::optional<quint32> rttMilliseconds() override;
    std::optional<std::pair<int, int>> desktopSize() override;
    std::optional<RDPNegotiatedSecurity> negotiatedSecurity() override;

    quint64 sendPointer(int flags, int x, int y) override;
    quint64 sendExtendedPointer(int flags, int x, int y) override;
    quint64 sendKey(int flags, int scancode) override;
    quint64 sendUnicode(int flags, int codepoint) override;
    quint64 sendFocusIn() override;
    RDPInputOutcome inputOutcome(quint64 first, quint64 last) override;

    void setClipboardSharing(bool enabled) override;
    void setViewFocused(bool focused) override;
    void localClipboardChanged(const QString &text, const QStringList &files) override;

    // The private folder remote files were downloaded into (empty before the first).
    QString downloadFolder() const;

private:
    static void bridgeEvent(void *user, uint32_t kind, int32_t a, int32_t b, const char *text1, const char *text2);
    static void bridgeFrame(void *user);
    static void bridgeText(void *user, const char *text);
    static void bridgeFiles(void *user, const char *const *paths, uint32_t count);
    static void bridgeTransfer(void *user, int32_t phase, int32_t direction, const char *name, uint64_t size,
                               int32_t sizeKnown, const char *error);
    void post(std::function<void()> work);
    void deliverEvent(quint32 kind, int a, int b, const std::optional<QString> &name,
                      const std::optional<QString> &detail);
    void offerClipboard();

    Options m_options;
    rdp_bridge_session *m_session = nullptr;
    bool m_invalidated = false;
    QString m_target = QStringLiteral("?");
    RDPConnectionConfig m_config;
    // Queued work runs in this object's thread; it goes with the driver, and with it every
    // delivery still queued.
    std::unique_ptr<QObject> m_context;

    bool m_sharing = false;
    bool m_focused = false;
    QString m_localText;
    QStringList m_localFiles;
    bool m_offered = false;
};

} // namespace obre
