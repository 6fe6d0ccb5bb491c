#include "rdp/session/LiveRDPSessionDriver.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "rdp/bridge/RDPBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace obre {

namespace {

std::optional<QString> owned(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// Engine lines come from any engine thread and belong to no driver.
void engineLog(const char *line)
{
    const QString text = QStringLiteral("RDP engine ") + QString::fromUtf8(line);
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { AppLogger::shared().info(text, LogSource::security); },
                                  Qt::QueuedConnection);
}

void installProcessWide()
{
    static const bool installed = [] {
        rdp_bridge_set_log_sink(engineLog);
        rdp_bridge_install_wlog_appender();
        rdp_bridge_load_legacy_crypto();
        return true;
    }();
    (void)installed;
}

QByteArray utf8OrEmpty(const std::optional<QString> &text)
{
    return text ? text->toUtf8() : QByteArray();
}

} // namespace

LiveRDPSessionDriver::LiveRDPSessionDriver(Options options)
    : m_options(std::move(options))
    , m_context(std::make_unique<QObject>())
{
}

LiveRDPSessionDriver::~LiveRDPSessionDriver()
{
    teardown();
}

QString LiveRDPSessionDriver::downloadParent() const
{
    return m_options.downloadParent.isEmpty() ? AppPaths::runtimeDirectory() : m_options.downloadParent;
}

void LiveRDPSessionDriver::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

void LiveRDPSessionDriver::connect(const RDPConnectionConfig &config, const QString &password)
{
    if (m_invalidated || m_session)
        return;
    m_target = config.host + u':' + QString::number(config.port);
    m_config = config;
    installProcessWide();
    const auto [user, domain] = config.effectiveCredentials();
    const QByteArray host = config.host.toUtf8(), userBytes = user.toUtf8(), domainBytes = domain.toUtf8();
    const QByteArray drivePath = utf8OrEmpty(config.drivePath), driveName = utf8OrEmpty(config.driveName);
    const QByteArray downloadParent = QFile::encodeName(this->downloadParent());
    rdp_bridge_config bridgeConfig{};
    bridgeConfig.host = host.constData();
    bridgeConfig.username = user.isEmpty() ? nullptr : userBytes.constData();
    bridgeConfig.domain = domain.isEmpty() ? nullptr : domainBytes.constData();
    bridgeConfig.port = config.port;
    bridgeConfig.security_mode = config.securityMode;
    bridgeConfig.allow_rdp_security = config.allowStandardSecurity ? 1 : 0;
    bridgeConfig.width = quint32(std::max(0, config.width));
    bridgeConfig.height = quint32(std::max(0, config.height));
    bridgeConfig.drive_path = drivePath.constData();
    bridgeConfig.drive_name = driveName.constData();
    bridgeConfig.download_parent = downloadParent.isEmpty() ? nullptr : downloadParent.constData();
    bridgeConfig.download_limit = m_options.downloadLimit;
    m_session = rdp_bridge_session_new(&bridgeConfig, &bridgeEvent, this);
    if (!m_session) {
        if (onEvent)
            onEvent(RDPSessionEvent::failedWith(
                RDPError::invalidConfiguration(QStringLiteral("Engine failed to create session"))));
        return;
    }
    rdp_bridge_set_event_callback(m_session, &bridgeFrame, this);
    rdp_bridge_set_clipboard_text_callback(m_session, &bridgeText, this);
    rdp_bridge_set_file_list_callback(m_session, &bridgeFiles, this);
    rdp_bridge_set_transfer_callback(m_session, &bridgeTransfer, this);
    if (m_options.pinLookup) {
        if (const auto pin = m_options.pinLookup(config.pinHost(), config.pinPort()))
            rdp_bridge_pin_fingerprint(m_session, pin->toUtf8().constData());
    }
    QByteArray secret = password.toUtf8();
    const int rc = rdp_bridge_session_start(m_session, secret.isEmpty() ? nullptr : secret.constData());
    secret.fill('\0');
    if (rc != 0 && onEvent)
        onEvent(RDPSessionEvent::failedWith(
            RDPError::invalidConfiguration(QStringLiteral("Engine failed to start (rc=%1)").arg(rc))));
}

void LiveRDPSessionDriver::disconnect()
{
    if (!m_invalidated && m_session)
        rdp_bridge_disconnect(m_session);
}

void LiveRDPSessionDriver::reconnectNow()
{
    if (!m_invalidated && m_session)
        rdp_bridge_reconnect_now(m_session);
}

void LiveRDPSessionDriver::teardown()
{
    if (m_invalidated)
        return;
    m_invalidated = true;
    onEvent = nullptr;
    onFrame = nullptr;
    onTransfer = nullptr;
    onRemoteText = nullptr;
    onRemoteFiles = nullptr;
    if (m_session) {
        // Joins the worker: no callback starts after this; the download folder goes with it.
        rdp_bridge_session_free(m_session);
        m_session = nullptr;
    }
}

std::optional<RDPFrameSnapshot> LiveRDPSessionDriver::frameSnapshot()
{
    if (m_invalidated || !m_session)
        return std::nullopt;
    quint32 width = 0, height = 0, stride = 0;
    if (!rdp_bridge_frame_info(m_session, &width, &height, &stride, nullptr) || height == 0 || stride == 0)
        return std::nullopt;
    RDPFrameSnapshot frame;
    frame.pixels.resize(qsizetype(height) * stride);
    const size_t copied = rdp_bridge_copy_frame(m_session, reinterpret_cast<uint8_t *>(frame.pixels.data()),
                                                size_t(frame.pixels.size()), &width, &height, &stride);
    if (copied != size_t(frame.pixels.size()))
        return std::nullopt;
    frame.width = int(width);
    frame.height = int(height);
    frame.bytesPerRow = int(stride);
    frame.damage = {QRect(0, 0, frame.width, frame.height)};
    return frame;
}

bool LiveRDPSessionDriver::updateFrame(RDPFrameSnapshot &frame)
{
    if (m_invalidated || !m_session)
        return false;
    quint32 width = 0, height = 0, stride = 0;
    if (!rdp_bridge_frame_info(m_session, &width, &height, &stride, nullptr) || height == 0 || stride == 0)
        return false;
    const qsizetype size = qsizetype(height) * stride;
    const bool whole = frame.pixels.size() != size || frame.bytesPerRow != int(stride);
    rdp_bridge_rect rects[32];
    quint32 count = 0;
    // The frame may change size between the two calls: the copy then fails, and the buffer the
    // view still draws must not have been given up for it.
    const bool copied = size > 0 && frame.copyPixels(size, [&](char *into, qsizetype capacity) {
        return qsizetype(rdp_bridge_copy_frame_damage(m_session, reinterpret_cast<uint8_t *>(into), size_t(capacity),
                                                      whole ? 1 : 0, &width, &height, &stride, rects, 32, &count));
    });
    if (!copied) {
        frame.damage.clear();
        return false;
    }
    frame.width = int(width);
    frame.height = int(height);
    frame.bytesPerRow = int(stride);
    frame.damage.clear();
    for (quint32 i = 0; i < count; ++i)
        frame.damage.append(QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height));
    return true;
}

std::optional<RDPCertificateInfo> LiveRDPSessionDriver::certificateInfo()
{
    if (m_invalidated || !m_session)
        return std::nullopt;
    char host[256] = {}, commonName[256] = {}, issuer[512] = {}, fingerprint[256] = {};
    quint8 invoked = 0;
    quint16 port = 0;
    rdp_bridge_get_certificate_info(m_session, &invoked, &port, nullptr, host, sizeof host, commonName,
                                    sizeof commonName, issuer, sizeof issuer, fingerprint, sizeof fingerprint);
    if (!invoked)
        return std::nullopt;
    int64_t notBefore = 0, notAfter = 0;
    rdp_bridge_get_certificate_validity(m_session, &notBefore, &notAfter);
    const auto when = [](int64_t seconds) -> std::optional<QDateTime> {
        if (seconds == 0)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    };
    RDPCertificateInfo info{QString::fromUtf8(host), port, QString::fromUtf8(commonName), QString::fromUtf8(issuer),
                            QString::fromUtf8(fingerprint), when(notBefore), when(notAfter)};
    // The certificate is pinned under the server it belongs to, not the tunnel's loopback end.
    info.host = m_config.pinHost();
    info.port = m_config.pinPort();
    return info;
}

std::optional<RDPNegotiatedSecurity> LiveRDPSessionDriver::negotiatedSecurity()
{
    if (m_invalidated || !m_session)
        return std::nullopt;
    return rdpNegotiatedSecurityFromProtocol(rdp_bridge_selected_protocol(m_session));
}

void LiveRDPSessionDriver::requestResize(int width, int height)
{
    if (!m_invalidated && m_session && width > 0 && height > 0)
        rdp_bridge_request_resize(m_session, quint32(width), quint32(height));
}

std::optional<quint32> LiveRDPSessionDriver::rttMilliseconds()
{
    if (m_invalidated || !m_session)
        return std::nullopt;
    const quint32 rtt = rdp_bridge_get_rtt_ms(m_session);
    return rtt ? std::optional<quint32>(rtt) : std::nullopt;
}

std::optional<std::pair<int, int>> LiveRDPSessionDriver::desktopSize()
{
    if (m_invalidated || !m_session)
        return std::nullopt;
    quint32 width = 0, height = 0;
    if (!rdp_bridge_get_desktop_size(m_session, &width, &height) || width == 0 || height == 0)
        return std::nullopt;
    return std::pair{int(width), int(height)};
}

quint64 LiveRDPSessionDriver::sendPointer(int flags, int x, int y)
{
    if (m_invalidated || !m_session)
        return 0;
    return rdp_bridge_send_mouse(m_session, quint16(flags), quint16(std::clamp(x, 0, 65535)),
                                 quint16(std::clamp(y, 0, 65535)));
}

quint64 LiveRDPSessionDriver::sendExtendedPointer(int flags, int x, int y)
{
    if (m_invalidated || !m_session)
        return 0;
    return rdp_bridge_send_extended_mouse(m_session, quint16(flags), quint16(std::clamp(x, 0, 65535)),
                                          quint16(std::clamp(y, 0, 65535)));
}

quint64 LiveRDPSessionDriver::sendKey(int flags, int scancode)
{
    if (m_invalidated || !m_session)
        return 0;
    return rdp_bridge_send_key(m_session, quint16(flags), quint16(scancode));
}

quint64 LiveRDPSessionDriver::sendUnicode(int flags, int codepoint)
{
    if (m_invalidated || !m_session)
        return 0;
    return rdp_bridge_send_unicode_key(m_session, quint16(flags), quint16(codepoint));
}

quint64 LiveRDPSessionDriver::sendFocusIn()
{
    if (m_invalidated || !m_session)
        return 0;
    return rdp_bridge_send_focus_in(m_session);
}

RDPInputOutcome LiveRDPSessionDriver::inputOutcome(quint64 first, quint64 last)
{
    if (m_invalidated || !m_session)
        return RDPInputOutcome::lost;
    switch (rdp_bridge_input_outcome(m_session, first, last)) {
    case 1:
        return RDPInputOutcome::delivered;
    case 0:
        return RDPInputOutcome::pending;
    default:
        return RDPInputOutcome::lost;
    }
}

void LiveRDPSessionDriver::setClipboardSharing(bool enabled)
{
    m_sharing = enabled;
    offerClipboard();
}

void LiveRDPSessionDriver::setViewFocused(bool focused)
{
    m_focused = focused;
    offerClipboard();
}

void LiveRDPSessionDriver::localClipboardChanged(const QString &text, const QStringList &files)
{
    m_localText = text;
    m_localFiles = files;
    m_offered = false;
    offerClipboard();
}

// Offers the local clipboard while sharing is on and the view has focus; withdraws it otherwise.
void LiveRDPSessionDriver::offerClipboard()
{
    if (m_invalidated || !m_session)
        return;
    const bool open = m_sharing && m_focused;
    if (!open) {
        if (m_offered) {
            rdp_bridge_set_local_file_list(m_session, nullptr, 0);
            rdp_bridge_set_local_clipboard_text(m_session, nullptr);
            m_offered = false;
        }
        return;
    }
    if (m_offered)
        return;
    m_offered = true;
    if (!m_localFiles.isEmpty()) {
        std::vector<QByteArray> encoded;
        std::vector<const char *> paths;
        for (const QString &file : std::as_const(m_localFiles))
            encoded.push_back(QFile::encodeName(file));
        for (const QByteArray &path : encoded)
            paths.push_back(path.constData());
        rdp_bridge_set_local_clipboard_text(m_session, nullptr);
        rdp_bridge_set_local_file_list(m_session, paths.data(), quint32(paths.size()));
    } else {
        rdp_bridge_set_local_file_list(m_session, nullptr, 0);
        rdp_bridge_set_local_clipboard_text(m_session, m_localText.isEmpty() ? nullptr : m_localText.toUtf8().constData());
    }
}

QString LiveRDPSessionDriver::downloadFolder() const
{
    char buffer[4096] = {};
    return m_session && rdp_bridge_download_folder(m_session, buffer, sizeof buffer) ? QFile::decodeName(buffer)
                                                                                       : QString();
}

void LiveRDPSessionDriver::deliverEvent(quint32 kind, int a, int b, const std::optional<QString> &name,
                                        const std::optional<QString> &detail)
{
    if (m_invalidated)
        return;
    if (kind == OBRE_RDP_FAILED) {
        const auto cert = certificateInfo();
        AppLogger::shared().warning(QStringLiteral("RDP connect to ") + m_target + QStringLiteral(" failed ")
                                        + (cert ? QStringLiteral("at/after the TLS certificate stage")
                                                : QStringLiteral("before the certificate stage (transport/TLS negotiation)"))
                                        + QStringLiteral(" — code=") + QString::number(quint32(b))
                                        + QStringLiteral(" name=") + name.value_or(QStringLiteral("?"))
                                        + QStringLiteral(" detail=") + detail.value_or(QStringLiteral("?")),
                                    LogSource::security);
        char line[1024];
        if (m_session && rdp_bridge_cert_diagnostics(m_session, line, sizeof line) > 0)
            AppLogger::shared().info(QStringLiteral("RDP cert diagnostics — ") + QString::fromUtf8(line),
                                     LogSource::security);
    }
    if (const auto event = rdpSessionEventFromBridge(kind, a, b, name); event && onEvent)
        onEvent(*event);
}

void LiveRDPSessionDriver::bridgeEvent(void *user, uint32_t kind, int32_t a, int32_t b, const char *text1,
                                       const char *text2)
{
    auto *driver = static_cast<LiveRDPSessionDriver *>(user);
    driver->post([driver, kind, a, b, name = owned(text1), detail = owned(text2)] {
        driver->deliverEvent(kind, a, b, name, detail);
    });
}

void LiveRDPSessionDriver::bridgeFrame(void *user)
{
    auto *driver = static_cast<LiveRDPSessionDriver *>(user);
    driver->post([driver] {
        if (!driver->m_invalidated && driver->onFrame)
            driver->onFrame();
    });
}

void LiveRDPSessionDriver::bridgeText(void *user, const char *text)
{
    auto *driver = static_cast<LiveRDPSessionDriver *>(user);
    driver->post([driver, text = QString::fromUtf8(text)] {
        if (driver->m_invalidated || !driver->m_sharing)
            return;
        if (driver->onRemoteText)
            driver->onRemoteText(text);
    });
}

void LiveRDPSessionDriver::bridgeFiles(void *user, const char *const *paths, uint32_t count)
{
    auto *driver = static_cast<LiveRDPSessionDriver *>(user);
    QStringList files;
    for (quint32 i = 0; i < count; ++i)
        if (paths[i])
            files.append(QFile::decodeName(paths[i]));
    driver->post([driver, files] {
        if (driver->m_invalidated || !driver->m_sharing || files.isEmpty())
            return;
        if (driver->onRemoteFiles)
            driver->onRemoteFiles(files);
    });
}

void LiveRDPSessionDriver::bridgeTransfer(void *user, int32_t phase, int32_t direction, const char *name,
                                          uint64_t size, int32_t sizeKnown, const char *error)
{
    auto *driver = static_cast<LiveRDPSessionDriver *>(user);
    RDPFileTransferEvent event;
    event.phase = phase == 0   ? RDPFileTransferEvent::Phase::started
                  : phase == 1 ? RDPFileTransferEvent::Phase::completed
                               : RDPFileTransferEvent::Phase::failed;
    event.direction = direction ? RDPFileTransferEvent::Direction::download : RDPFileTransferEvent::Direction::upload;
    event.filename = name ? QString::fromUtf8(name) : QString();
    if (sizeKnown)
        event.size = size;
    event.error = owned(error);
    driver->post([driver, event] {
        if (!driver->m_invalidated && driver->onTransfer)
            driver->onTransfer(event);
    });
}

} // namespace obre
