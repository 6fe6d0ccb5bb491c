#pragma once

// The bridge handle's record, shared by the bridge's own files.

#include "rdp/bridge/RDPBridge.h"

#include <freerdp/client/cliprdr.h>
#include <freerdp/client/disp.h>
#include <freerdp/freerdp.h>
#include <winpr/clipboard.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct rdp_bridge_context {
    rdpContext context;
    rdp_bridge_session *session;
};

struct rdp_bridge_input {
    uint8_t kind;
    uint16_t a, b, c;
    uint64_t seq;
};

struct rdp_bridge_offered_file {
    std::string path;
    std::string name;
    uint64_t size = 0;
    uint64_t bytesServed = 0;
    bool started = false;
    bool done = false;
};

struct rdp_bridge_session {
    freerdp *instance = nullptr;
    rdp_bridge_event_fn eventCallback = nullptr;
    void *eventUser = nullptr;

    std::string host, username, domain;
    bool hasUsername = false, hasDomain = false;
    uint16_t port = 0;
    uint32_t securityMode = 0;
    bool allowRdpSecurity = false;
    uint32_t initialWidth = 0, initialHeight = 0;
    std::string drivePath, driveName;
    std::string downloadParent;
    uint64_t downloadLimit = 0;

    std::thread worker;
    std::atomic<bool> started{false}, stop{false}, autoReconnect{true}, userDisconnect{false}, reconnectNow{false};
    // Connect lock: whether the worker is inside the engine's connect or reconnect, which a
    // disconnect may then break (never held with another lock).
    std::mutex connectLock;
    bool connecting = false;

    // State lock: frame copy, certificate and authentication records, the pin.
    std::mutex stateLock;
    std::vector<uint8_t> frame;
    int32_t frameWidth = 0, frameHeight = 0;
    uint32_t frameStride = 0;
    uint64_t frameCounter = 0;
    // Painted since the caller's last copy; the caller sees the whole frame when sizeChanged.
    std::vector<rdp_bridge_rect> damage;
    bool sizeChanged = true;
    std::atomic<bool> frameNotifyArmed{true};
    rdp_bridge_frame_fn frameCallback = nullptr;
    void *frameUser = nullptr;
    pEndPaint savedEndPaint = nullptr;
    pDesktopResize savedDesktopResize = nullptr;
    bool hooksInstalled = false;

    bool certInvoked = false, certRejected = false;
    std::string certHost, certCommonName, certSubject, certIssuer, certFingerprint;
    int64_t certNotBefore = 0, certNotAfter = 0;
    // The security the server chose (PROTOCOL_* of the negotiation), read once connected.
    std::atomic<uint32_t> selectedProtocol{0};
    uint16_t certPort = 0;
    uint32_t certFlags = 0;
    bool authInvoked = false;
    int32_t authReason = 0;
    bool postConnectInvoked = false;
    std::atomic<uint64_t> postConnectCount{0};
    std::string pin;

    // Input lock: the ring.
    std::mutex inputLock;
    rdp_bridge_input ring[256] = {};
    unsigned writeIndex = 0, readIndex = 0;
    uint64_t nextSeq = 1;
    std::atomic<uint64_t> deliveredSeq{0}; // every event up to this one was handed over
    std::atomic<uint64_t> lostSeq{0};      // the newest event that was dropped or refused

    HANDLE wake = nullptr;

    std::atomic<DispClientContext *> disp{nullptr};
    std::atomic<uint32_t> wantedWidth{0}, wantedHeight{0};
    std::atomic<bool> resizePending{false};
    std::atomic<uint32_t> tcpRttMs{0};

    // Clipboard lock: the channel, the callbacks, the offers.
    std::mutex clipLock;
    CliprdrClientContext *cliprdr = nullptr;
    // The server said the channel is ready (and heard our capabilities): before that a format
    // list breaks the connection.
    bool clipReady = false;
    rdp_bridge_text_fn textCallback = nullptr;
    void *textUser = nullptr;
    rdp_bridge_files_fn filesCallback = nullptr;
    void *filesUser = nullptr;
    rdp_bridge_transfer_fn transferCallback = nullptr;
    void *transferUser = nullptr;
    std::string localText;
    std::vector<rdp_bridge_offered_file> localFiles;
    std::atomic<bool> textChanged{false}, filesChanged{false};
    uint32_t fileGroupFormat = 49393;

    // Download state: only the channel handlers touch it, one at a time.
    uint32_t requestedFormat = 0;
    uint32_t serverFileGroupFormat = 0;
    std::vector<FILEDESCRIPTORW> descriptors;
    uint32_t descriptorIndex = 0;
    FILE *downloadFile = nullptr;
    uint64_t expectedSize = 0, receivedSize = 0;
    bool awaitingSize = false;
    // Set while the next file is being started: a file that ends at once (empty, refused) asks
    // for the next one again, which the running start then takes instead of nesting a call.
    bool startingDownload = false;
    bool startAgain = false;
    std::string downloadFolder; // kept until the handle is freed, so the caller can remove it
    std::string currentPath, currentName;
    std::vector<std::string> completedPaths;
};

namespace rdpbridge {

rdp_bridge_session *sessionOf(rdpContext *context);
void sendEvent(rdp_bridge_session *session, uint32_t kind, int32_t a = 0, int32_t b = 0,
               const char *text1 = nullptr, const char *text2 = nullptr);
void onChannelConnected(void *context, const ChannelConnectedEventArgs *e);
// The connected loop's wait: at most 250 ms for one of the engine's `count` handles or the wake
// event, which goes after them (`handles` has room for it). WinPR 2 makes every event
// manual-reset, so the wake is reset here, before the pass takes the work it announced: left
// signalled, every later wait would return at once and the worker would spin.
DWORD waitForWork(rdp_bridge_session *session, HANDLE *handles, DWORD count);
// Sends the queued input to the engine in the order it was pushed, each event outside the
// input lock; a kind the ring does not know is dropped. Nothing while the engine has no input.
void drainInput(rdp_bridge_session *session);
// A pending resize as one monitor layout, once the display-control channel is there.
void sendResize(rdp_bridge_session *session);
// The clipboard channel's handlers and the worker's announcement of the local offers.
void wireClipboard(rdp_bridge_session *session, CliprdrClientContext *cliprdr);
void sendFormatList(rdp_bridge_session *session);
void freeClipboard(rdp_bridge_session *session);
// Log lines of the engine that mention one of these texts have them blanked out.
void registerSecret(const std::string &secret);
void forgetSecret(const std::string &secret);
void log(const std::string &line);

} // namespace rdpbridge
