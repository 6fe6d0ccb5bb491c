/*
 * Runs a remote desktop session on a worker thread and exposes it through a C interface. A session
 * is created, given its frame callback and pin, started once, and freed; freeing stops and joins
 * the worker. The worker connects, then loops over network events, queued input, clipboard offers
 * and resizes, and retries a dropped connection when allowed. Callers hand it work through atomics
 * and a locked input ring and then signal the wake event. Painted pixels go the other way: the
 * paint hooks copy them into a frame guarded by stateLock, from which callers read on their own
 * threads.
 */
#include "rdp/bridge/RDPBridgeSession.h"

#include <winpr/input.h>

#include <freerdp/addin.h>
#include <freerdp/autodetect.h>
#include <freerdp/client/channels.h>
#include <freerdp/client/cmdline.h>
#include <freerdp/error.h>
#include <freerdp/gdi/gdi.h>
#include <winpr/synch.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace rdpbridge;

namespace rdpbridge {

// The cast holds because rdp_bridge_session_new sets ContextSize to the larger structure before
// the context is allocated, and stores the session pointer there afterwards.
rdp_bridge_session *sessionOf(rdpContext *context)
{
    return context ? reinterpret_cast<rdp_bridge_context *>(context)->session : nullptr;
}

// Calls back synchronously on the calling thread. For events raised by the worker that means the
// callback must not free the session, as the worker would then have to join itself.
void sendEvent(rdp_bridge_session *session, uint32_t kind, int32_t a, int32_t b, const char *text1,
               const char *text2)
{
    if (session && session->eventCallback)
        session->eventCallback(session->eventUser, kind, a, b, text1, text2);
}

// The array needs a free slot after its count entries, because the wake event is written there.
// The wait ends after 250 ms at the latest, so the caller's loop keeps turning on an idle
// connection.
DWORD waitForWork(rdp_bridge_session *session, HANDLE *handles, DWORD count)
{
    handles[count] = session->wake;
    const DWORD result = WaitForMultipleObjects(count + 1, handles, FALSE, 250);
    // Reset before the caller looks at its queues. Callers store their work first and signal
    // second, so a signal cleared here belongs to work the current pass will find.
    if (result != WAIT_FAILED)
        ResetEvent(session->wake);
    return result;
}

} // namespace rdpbridge

namespace {

struct SecurityRow {
    bool nla, tls, rdp;
};

// Modes 1, 2 and 3 allow exactly one protocol; other values offer all three. Mode 3 without
// allowRdp leaves every flag false, which rdp_bridge_session_start turns into -3 before anything
// is sent.
SecurityRow securityFor(uint32_t mode, bool allowRdp)
{
    SecurityRow row{true, true, true};
    switch (mode) {
    case 1:
        row = {true, false, false};
        break;
    case 2:
        row = {false, true, false};
        break;
    case 3:
        row = {false, false, true};
        break;
    default:
        break;
    }
    // Standard RDP security authenticates no server: only where the user allowed it.
    row.rdp = row.rdp && allowRdp;
    return row;
}

// Both buffers hold 4 bytes per pixel and share the same coordinates. With a stride of 5120, the
// pixel at x 10, y 2 starts at byte 2 * 5120 + 40 = 10280. Nothing is checked here: the rectangle
// must already lie inside both buffers.
void copyRect(const uint8_t *source, uint32_t sourceStride, uint8_t *target, uint32_t targetStride,
              const rdp_bridge_rect &r)
{
    for (int32_t row = 0; row < r.height; ++row)
        std::memcpy(target + size_t(r.y + row) * targetStride + size_t(r.x) * 4,
                    source + size_t(r.y + row) * sourceStride + size_t(r.x) * 4, size_t(r.width) * 4);
}

// A rectangle at x -5 with width 20 becomes x 0 with width 15. One that lies wholly outside gets a
// zero width or height, never a negative one, and captureFrame skips it.
rdp_bridge_rect clipped(rdp_bridge_rect r, int32_t width, int32_t height)
{
    const int32_t left = std::max(0, r.x), top = std::max(0, r.y);
    const int32_t right = std::min(width, r.x + r.width), bottom = std::min(height, r.y + r.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The rectangles the renderer painted since its last reset; empty when nothing was.
std::vector<rdp_bridge_rect> takeInvalidRects(rdpGdi *gdi)
{
    std::vector<rdp_bridge_rect> rects;
    if (!gdi || !gdi->primary || !gdi->primary->hdc || !gdi->primary->hdc->hwnd)
        return rects;
    HGDI_WND hwnd = gdi->primary->hdc->hwnd;
    // A set null flag is how the renderer marks an empty region; the coordinates beside it then
    // mean nothing.
    if (hwnd->invalid && hwnd->invalid->null)
        return rects;
    for (INT32 i = 0; i < hwnd->ninvalid; ++i) {
        const auto &c = hwnd->cinvalid[i];
        if (c.w > 0 && c.h > 0)
            rects.push_back({c.x, c.y, c.w, c.h});
    }
    // Falls back to the bounding rectangle when the detailed list has no usable entry, so a paint
    // is not missed.
    if (rects.empty() && hwnd->invalid && hwnd->invalid->w > 0 && hwnd->invalid->h > 0)
        rects.push_back({hwnd->invalid->x, hwnd->invalid->y, hwnd->invalid->w, hwnd->invalid->h});
    // Marks the region as consumed, so the next call reports only what is painted after this one.
    hwnd->invalid->null = TRUE;
    hwnd->ninvalid = 0;
    return rects;
}

// Bounds the list when nobody reads: a rectangle that finds 64 entries already stored replaces
// them all with one covering the whole frame.
constexpr size_t maxDamageRects = 64;

// Copies what the renderer painted into the frame copy; the caller is told once until it reads.
void captureFrame(rdp_bridge_session *s, rdpGdi *gdi, bool whole, const std::vector<rdp_bridge_rect> &painted)
{
    if (!gdi || !gdi->primary_buffer || gdi->height <= 0 || gdi->stride == 0)
        return;
    {
        std::lock_guard lock(s->stateLock);
        const size_t size = size_t(gdi->height) * gdi->stride;
        // Any difference in geometry makes the old copy useless, since the row offsets no longer
        // agree.
        const bool resized = s->frameWidth != gdi->width || s->frameHeight != gdi->height
                             || s->frameStride != gdi->stride || s->frame.size() != size;
        if (resized) {
            try {
                s->frame.resize(size);
            } catch (const std::bad_alloc &) {
                // The new size is recorded only after the allocation succeeded, so on failure the
                // previous frame and its dimensions still belong together.
                return;
            }
            s->frameWidth = gdi->width;
            s->frameHeight = gdi->height;
            s->frameStride = gdi->stride;
            // Stays set until rdp_bridge_copy_frame_damage has delivered a whole frame, because a
            // reader's buffer from before the resize cannot be patched.
            s->sizeChanged = true;
            whole = true;
        }
        if (whole) {
            std::memcpy(s->frame.data(), gdi->primary_buffer, size);
            s->damage.assign(1, {0, 0, gdi->width, gdi->height});
        } else {
            // Nothing was painted, so the counter stays as it is and no callback is made.
            if (painted.empty())
                return;
            for (auto r : painted) {
                r = clipped(r, gdi->width, gdi->height);
                if (r.width == 0 || r.height == 0)
                    continue;
                copyRect(gdi->primary_buffer, gdi->stride, s->frame.data(), s->frameStride, r);
                if (s->damage.size() < maxDamageRects)
                    s->damage.push_back(r);
                else
                    s->damage.assign(1, {0, 0, gdi->width, gdi->height});
            }
        }
        ++s->frameCounter;
    }
    // Called after stateLock is released, so the callback may itself read the frame. The exchange
    // lets one notification through; the copy functions arm it again.
    if (s->frameCallback && s->frameNotifyArmed.exchange(false))
        s->frameCallback(s->frameUser);
}

// Replaces the renderer's EndPaint but still runs it, between reading the painted region and
// copying the pixels.
BOOL onEndPaint(rdpContext *context)
{
    rdp_bridge_session *s = sessionOf(context);
    BOOL result = TRUE;
    // The renderer's own handler may reset the painted region: read it first.
    const std::vector<rdp_bridge_rect> painted = takeInvalidRects(context->gdi);
    if (s && s->savedEndPaint)
        result = s->savedEndPaint(context);
    if (s)
        captureFrame(s, context->gdi, false, painted);
    return result;
}

// Runs the saved handler first, then makes sure the renderer has the size now in the settings, and
// finally takes a whole frame, since no earlier pixel keeps its place.
BOOL onDesktopResize(rdpContext *context)
{
    rdp_bridge_session *s = sessionOf(context);
    BOOL result = TRUE;
    if (s && s->savedDesktopResize)
        result = s->savedDesktopResize(context);
    rdpGdi *gdi = context->gdi;
    if (gdi) {
        const UINT32 w = freerdp_settings_get_uint32(context->settings, FreeRDP_DesktopWidth);
        const UINT32 h = freerdp_settings_get_uint32(context->settings, FreeRDP_DesktopHeight);
        // Skipped when the saved handler has already resized the buffer, or when the settings hold
        // no size.
        if (w && h && (INT32(w) != gdi->width || INT32(h) != gdi->height))
            result = gdi_resize(gdi, w, h) && result;
    }
    // The whole frame is copied regardless of the rectangles; fetching them serves to clear the
    // region, so the same area is not reported again at the next paint.
    if (s)
        captureFrame(s, gdi, true, takeInvalidRects(gdi));
    return result;
}

// Subscribes before the channels are loaded, so that no channel can connect unheard. Returning
// FALSE makes the engine give up the connect.
BOOL onPreConnect(freerdp *instance)
{
    rdp_bridge_session *s = sessionOf(instance->context);
    PubSub_SubscribeChannelConnected(instance->context->pubSub,
                                     reinterpret_cast<pChannelConnectedEventHandler>(onChannelConnected));
    sendEvent(s, OBRE_RDP_NEGOTIATING);
    // The engine loads cliprdr, drdynvc with "disp", and rdpdr with the drive from the settings.
    if (!freerdp_client_load_addins(instance->context->channels, instance->settings))
        return FALSE;
    return TRUE;
}

// Runs on the worker once the connection is up, and possibly again after a reconnect. The renderer
// and the hooks are therefore set up only when they are not there yet.
BOOL onPostConnect(freerdp *instance)
{
    rdp_bridge_session *s = sessionOf(instance->context);
    {
        std::lock_guard lock(s->stateLock);
        s->postConnectInvoked = true;
    }
    // workerMain compares this count around a reconnect to learn whether this handler ran and
    // already announced the connection.
    ++s->postConnectCount;
    s->selectedProtocol = freerdp_settings_get_uint32(instance->settings, FreeRDP_SelectedProtocol);
    sendEvent(s, OBRE_RDP_STARTING_DESKTOP);
    bool ok = instance->context->gdi != nullptr;
    if (!ok)
        ok = gdi_init(instance, PIXEL_FORMAT_BGRA32);
    // Without a frame buffer there is no desktop to show: the connect fails with the engine's error.
    if (!ok)
        return FALSE;
    // On a second run the update table already holds our own hooks. Saving those as the originals
    // would make onEndPaint call itself without end.
    if (!s->hooksInstalled) {
        s->savedEndPaint = instance->update->EndPaint;
        s->savedDesktopResize = instance->update->DesktopResize;
        instance->update->EndPaint = onEndPaint;
        instance->update->DesktopResize = onDesktopResize;
        s->hooksInstalled = true;
    }
    sendEvent(s, OBRE_RDP_CONNECTED);
    return TRUE;
}

// Nothing is torn down here: the renderer is kept for a reconnect and released in
// rdp_bridge_session_free, after the worker has ended.
void onPostDisconnect(freerdp *) {}

// Leaves the credential pointers alone, so the engine goes on with what rdp_bridge_session_start
// put into the settings; the call is only recorded and announced.
BOOL onAuthenticate(freerdp *instance, char **, char **, char **)
{
    rdp_bridge_session *s = sessionOf(instance->context);
    {
        std::lock_guard lock(s->stateLock);
        s->authInvoked = true;
        s->authReason = 0;
    }
    sendEvent(s, OBRE_RDP_AUTHENTICATING);
    return TRUE;
}

std::string normalized(const std::string &text)
{
    char out[256];
    rdp_bridge_normalize_fingerprint(text.c_str(), out, sizeof out);
    return out;
}

// The certificate as the engine hands it over (PEM): its SHA-256 fingerprint and names.
struct PresentedCertificate {
    // All of these stay empty when the certificate cannot be parsed, and an empty fingerprint
    // never matches a pin.
    std::string fingerprint, commonName, subject, issuer;
    int64_t notBefore = 0, notAfter = 0;
};

} // namespace

// Defined with the clipboard: reads a PEM certificate with OpenSSL.
bool rdpBridgeReadCertificate(const BYTE *pem, size_t length, std::string &fingerprint, std::string &commonName,
                              std::string &subject, std::string &issuer, int64_t &notBefore, int64_t &notAfter);

namespace {

// Every certificate goes through here (the engine's own store is never consulted or written):
// accepted for this connection only when it matches the caller's pin.
int onVerifyX509(freerdp *instance, const BYTE *data, size_t length, const char *hostname, UINT16 port,
                 DWORD flags)
{
    rdp_bridge_session *s = sessionOf(instance->context);
    PresentedCertificate cert;
    rdpBridgeReadCertificate(data, length, cert.fingerprint, cert.commonName, cert.subject, cert.issuer,
                             cert.notBefore, cert.notAfter);
    bool match = false;
    {
        std::lock_guard lock(s->stateLock);
        s->certInvoked = true;
        s->certPort = port;
        s->certFlags = flags;
        s->certHost = hostname ? hostname : "";
        s->certCommonName = cert.commonName;
        s->certSubject = cert.subject;
        s->certIssuer = cert.issuer;
        s->certNotBefore = cert.notBefore;
        s->certNotAfter = cert.notAfter;
        s->certFingerprint = cert.fingerprint;
        // Both sides are reduced to the same form, so a pin "AB CD" matches the presented "ab:cd".
        // No pin, or no readable certificate, counts as no match.
        const std::string pin = normalized(s->pin);
        match = !pin.empty() && !cert.fingerprint.empty() && pin == normalized(cert.fingerprint);
        // Read by workerMain, which reports a certificate failure in place of the engine's own
        // category.
        s->certRejected = !match;
    }
    if (!match)
        return 0;
    sendEvent(s, OBRE_RDP_AUTHENTICATING);
    return 2; // this connection only: nothing is remembered by the engine
}

// Zero refuses. The decision belongs to onVerifyX509, so should the engine ever ask through this
// older callback, the answer is no.
DWORD onVerifyCertificate(freerdp *, const char *, UINT16, const char *, const char *, const char *,
                          const char *, DWORD)
{
    return 0;
}

// Refuses a changed certificate for the same reason: there is no stored certificate to compare
// with, only the pin.
DWORD onVerifyChangedCertificate(freerdp *, const char *, UINT16, const char *, const char *, const char *,
                                 const char *, const char *, const char *, const char *, DWORD)
{
    return 0;
}

// The smoothed round trip of a TCP socket in milliseconds (0 before its first sample); -1 when
// the descriptor is no TCP socket. The kernel's variance is no round trip: before the first
// sample it holds the initial guess, a quarter of a second.
int64_t tcpRoundTripMs(int fd)
{
    // The added 500 rounds to the nearest millisecond: 1499 microseconds give 1, 1500 give 2, and
    // 300 would give 0 but is raised to 1.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return -1;
    // Microseconds; a round trip under a millisecond still counts as one, not as none.
    return info.tcpi_rtt == 0 ? 0 : std::max<uint32_t>(1, (info.tcpi_rtt + 500) / 1000);
}

// The engine's handles mix sockets with plain events. Those that are no TCP socket answer -1 and
// are passed over; the first real one decides, and 0 means that none was found.
uint32_t sampleRtt(rdpContext *context, HANDLE *handles, DWORD count)
{
    (void)context;
    for (DWORD i = 0; i < count; ++i) {
        const int fd = GetEventFileDescriptor(handles[i]);
        if (fd < 0)
            continue;
        if (const int64_t ms = tcpRoundTripMs(fd); ms >= 0)
            return uint32_t(ms);
    }
    return 0;
}

// Raises lostSeq to seq but never lowers it. The worker and the threads that push input both call
// this, so a failed exchange reloads current and the comparison is made again.
void markLost(rdp_bridge_session *s, uint64_t seq)
{
    uint64_t current = s->lostSeq.load();
    while (seq > current && !s->lostSeq.compare_exchange_weak(current, seq)) {
    }
}

} // namespace

namespace rdpbridge {

// Sends everything queued, oldest first, and returns when the ring is empty. Only the worker calls
// it from its loop, which keeps all engine input calls on one thread.
void drainInput(rdp_bridge_session *s)
{
    rdpInput *input = s->instance->context->input;
    // The events stay in the ring when there is no input object yet.
    if (!input)
        return;
    for (;;) {
        rdp_bridge_input e;
        {
            // Held just long enough to take one event, so a slow network write never blocks a
            // thread that is pushing input.
            std::lock_guard lock(s->inputLock);
            if (s->readIndex == s->writeIndex)
                return;
            e = s->ring[s->readIndex];
            s->readIndex = (s->readIndex + 1) % 256;
        }
        BOOL sent = FALSE;
        switch (e.kind) {
        case 1:
            sent = freerdp_input_send_mouse_event(input, e.a, e.b, e.c);
            break;
        case 2:
            sent = freerdp_input_send_extended_mouse_event(input, e.a, e.b, e.c);
            break;
        case 3:
            // Only the low byte of the code is sent: 0x14D goes out as 0x4D, and anything beyond
            // it, such as the extended-key mark, must be in the flags.
            sent = freerdp_input_send_keyboard_event(input, e.a, uint8_t(e.b & 0xFF));
            break;
        case 4:
            sent = freerdp_input_send_unicode_keyboard_event(input, e.a, e.b);
            break;
        case 5:
            sent = freerdp_input_send_focus_in_event(input, 0);
            break;
        // An unknown kind leaves sent false and is therefore counted as lost.
        default:
            break;
        }
        if (!sent)
            markLost(s, e.seq);
        // Advanced for failed events too, as it says how far the ring was worked off.
        // rdp_bridge_input_outcome looks at lostSeq first for that reason.
        s->deliveredSeq.store(e.seq);
    }
}

// Sends at most one layout for each pass of the loop. Several requests in between collapse into
// one, and the size stored last is the one sent.
void sendResize(rdp_bridge_session *s)
{
    DispClientContext *disp = s->disp.load();
    // The channel is tested before the flag is taken, so a request made before the display channel
    // exists stays pending and goes out once it is there.
    if (!disp || !s->resizePending.exchange(false) || !disp->SendMonitorLayout)
        return;
    uint32_t width = 0, height = 0;
    rdp_bridge_monitor_layout_size(s->wantedWidth.load(), s->wantedHeight.load(), &width, &height);
    DISPLAY_CONTROL_MONITOR_LAYOUT layout{};
    layout.Flags = DISPLAY_CONTROL_MONITOR_PRIMARY;
    layout.Width = width;
    layout.Height = height;
    layout.DesktopScaleFactor = 100;
    layout.DeviceScaleFactor = 100;
    disp->SendMonitorLayout(disp, 1, &layout);
}

} // namespace rdpbridge

namespace {

bool stopping(rdp_bridge_session *s)
{
    return s->stop.load() || s->userDisconnect.load();
}

// The engine's connect, or its reconnect, unless the handle is already stopping: a stop that
// came first would otherwise find nothing to break.
bool connectUnlessStopped(rdp_bridge_session *s, BOOL (*connect)(freerdp *))
{
    {
        std::lock_guard lock(s->connectLock);
        if (s->stop.load())
            return false;
        s->connecting = true;
    }
    // Called without the lock. Held across the connect, it would block breakConnect until the very
    // call it is meant to interrupt had returned.
    const bool connected = connect(s->instance);
    std::lock_guard lock(s->connectLock);
    s->connecting = false;
    return connected;
}

// FreeRDP 2 does not look at its abort while it waits for the server's next bytes: a connect
// to a server that never answers would wait for ever, and a disconnect or free with it. Shut
// down, the socket fails that read and with it the connect.
void breakConnect(rdp_bridge_session *s)
{
    // Also keeps connectUnlessStopped from returning, and the worker from disconnecting, while the
    // handles are being walked.
    std::lock_guard lock(s->connectLock);
    if (!s->connecting || !s->instance->context)
        return;
    HANDLE handles[64];
    const DWORD count = freerdp_get_event_handles(s->instance->context, handles, 63);
    for (DWORD i = 0; i < count; ++i) {
        const int fd = GetEventFileDescriptor(handles[i]);
        int type = 0;
        socklen_t size = sizeof type;
        // Plain event descriptors fail the query and are left alone. The socket is shut down and
        // not closed, because the descriptor still belongs to the engine.
        if (fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM)
            ::shutdown(fd, SHUT_RDWR);
    }
}

// The connected loop; true when it ended cleanly (asked to stop).
bool runLoop(rdp_bridge_session *s, uint64_t &pass)
{
    rdpContext *context = s->instance->context;
    for (;;) {
        if (s->stop.load())
            return true;
        HANDLE handles[64];
        // At most 63 of the 64 slots are filled, which leaves the last one for the wake event.
        const DWORD count = freerdp_get_event_handles(context, handles, 63);
        if (count == 0)
            return false;
        if (waitForWork(s, handles, count) == WAIT_FAILED)
            return false;
        // Every fourth pass is enough for a smoothed value; on an idle connection that is about
        // once a second, as each wait lasts up to 250 ms.
        if (pass % 4 == 0)
            s->tcpRttMs.store(sampleRtt(context, handles, count));
        drainInput(s);
        // If both flags are set, only textChanged is cleared in this pass; filesChanged stays and
        // triggers another format list in the next one.
        bool offersChanged = s->textChanged.exchange(false);
        if (!offersChanged)
            offersChanged = s->filesChanged.exchange(false);
        if (offersChanged)
            sendFormatList(s);
        sendResize(s);
        ++pass;
        if (!freerdp_check_event_handles(context))
            return false;
        // Checked again because the engine call above may have taken a while, and a stop during it
        // should not cost another wait.
        if (s->stop.load())
            return true;
    }
}

// The body of the worker thread, from the first connect to the final disconnect. Each path ends
// with one closing event, either failed or disconnected, followed by freerdp_disconnect.
void workerMain(rdp_bridge_session *s)
{
    freerdp *instance = s->instance;
    if (!connectUnlessStopped(s, freerdp_connect)) {
        // A connect broken off on request is reported as a disconnect, not as a failure.
        if (s->stop.load()) {
            sendEvent(s, OBRE_RDP_DISCONNECTED);
        } else {
            const UINT32 code = freerdp_get_last_error(instance->context);
            int32_t category = rdp_bridge_failure_category(code);
            {
                std::lock_guard lock(s->stateLock);
                // A refused certificate reaches the engine as some connection error, so its code
                // alone would not tell the caller that the pin was the cause.
                if (s->certInvoked && s->certRejected)
                    category = OBRE_RDP_FAIL_CERTIFICATE;
            }
            sendEvent(s, OBRE_RDP_FAILED, category, int32_t(code), freerdp_get_last_error_name(code),
                      freerdp_get_last_error_string(code));
        }
        freerdp_disconnect(instance);
        return;
    }
    uint64_t pass = 0;
    for (;;) {
        const bool clean = runLoop(s, pass);
        // A wait of zero only polls the event. An aborted session must not be brought back, even
        // though the loop ended with an error.
        const bool aborted = WaitForSingleObject(instance->context->abortEvent, 0) == WAIT_OBJECT_0;
        if (stopping(s) || aborted || clean || !s->autoReconnect.load())
            break;
        bool reconnected = false;
        // Five attempts for each drop. After a success the outer loop starts over, so the next
        // drop gets five again.
        for (int attempt = 1; attempt <= 5 && !stopping(s); ++attempt) {
            sendEvent(s, OBRE_RDP_RECONNECTING, 5, attempt, "reconnecting");
            // Doubles each time: 1000, 2000, 4000, 8000 and 16000 ms, about 31 seconds of waiting
            // if every attempt fails.
            const int waitMs = 500 << attempt;
            // Slept in slices of 50 ms, so that a disconnect or a request to reconnect now is
            // noticed quickly and not after up to 16 seconds.
            for (int waited = 0; waited < waitMs; waited += 50) {
                if (stopping(s))
                    break;
                // Taken by the exchange, so one request skips one wait. A request made while still
                // connected is kept and skips the first wait after the next drop.
                if (s->reconnectNow.exchange(false))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (stopping(s))
                break;
            // Read before the reconnect, for the comparison after it.
            const uint64_t postConnects = s->postConnectCount.load();
            if (connectUnlessStopped(s, freerdp_reconnect)) {
                // The engine's reconnect may skip post-connect: the caller still hears it is back.
                s->selectedProtocol = freerdp_settings_get_uint32(instance->settings, FreeRDP_SelectedProtocol);
                if (s->postConnectCount.load() == postConnects)
                    sendEvent(s, OBRE_RDP_CONNECTED);
                reconnected = true;
                break;
            }
        }
        if (!reconnected)
            break;
    }
    sendEvent(s, OBRE_RDP_DISCONNECTED);
    freerdp_disconnect(instance);
}

// Gathers the results of many setters into one flag. The setter is an argument and is evaluated
// before the call, so each one runs even after an earlier one failed.
template <typename T> bool setOr(bool ok, T result)
{
    return ok && bool(result);
}

} // namespace

extern "C" {

// Folds the engine's codes into the few categories a caller can act on; unlisted codes, 0
// included, become unknown. The certificate category is never returned here, as workerMain sets it
// from its own record.
int32_t rdp_bridge_failure_category(uint32_t code)
{
    switch (code) {
    case 0x20003:
        return OBRE_RDP_FAIL_PROTOCOL;
    case 0x20004:
    case 0x20005:
        return OBRE_RDP_FAIL_DNS;
    case 0x20006:
    case 0x2000D:
        return OBRE_RDP_FAIL_TCP;
    case 0x20008:
    case 0x2000C:
        return OBRE_RDP_FAIL_TLS;
    case 0x20009:
    case 0x20012:
    case 0x20014:
    case 0x20015:
    case 0x20016:
    case 0x20017:
    case 0x20018:
    case 0x20019:
        return OBRE_RDP_FAIL_AUTH;
    case 0x2000B:
        return OBRE_RDP_FAIL_CANCELLED;
    default:
        return OBRE_RDP_FAIL_UNKNOWN;
    }
}

// Prepares a session without connecting. The strings are copied, so the caller may release the
// config at once. On failure everything made so far is released and null is returned.
rdp_bridge_session *rdp_bridge_session_new(const rdp_bridge_config *config, rdp_bridge_event_fn callback,
                                           void *user)
{
    if (!config || !config->host || !*config->host || config->port == 0 || !callback)
        return nullptr;
    auto *s = new rdp_bridge_session;
    s->eventCallback = callback;
    s->eventUser = user;
    s->host = config->host;
    // Remembers whether a name was given at all, since null and an empty string look the same once
    // copied.
    s->hasUsername = config->username != nullptr;
    s->username = config->username ? config->username : "";
    s->hasDomain = config->domain != nullptr;
    s->domain = config->domain ? config->domain : "";
    s->port = config->port;
    s->securityMode = config->security_mode;
    s->allowRdpSecurity = config->allow_rdp_security != 0;
    s->initialWidth = config->width;
    s->initialHeight = config->height;
    s->drivePath = config->drive_path ? config->drive_path : "";
    s->driveName = config->drive_name ? config->drive_name : "";
    s->downloadParent = config->download_parent ? config->download_parent : "";
    s->downloadLimit = config->download_limit;
    // An auto-reset event that starts unsignalled: a wait that it ends also clears it.
    s->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    s->instance = freerdp_new();
    if (!s->instance || !s->wake) {
        if (s->instance)
            freerdp_free(s->instance);
        if (s->wake)
            CloseHandle(s->wake);
        delete s;
        return nullptr;
    }
    freerdp *instance = s->instance;
    // Must be set before freerdp_context_new, which allocates this many bytes. With the default
    // size, the session pointer stored below would lie outside the block.
    instance->ContextSize = sizeof(rdp_bridge_context);
    instance->PreConnect = onPreConnect;
    instance->PostConnect = onPostConnect;
    instance->PostDisconnect = onPostDisconnect;
    instance->Authenticate = onAuthenticate;
    instance->VerifyCertificateEx = onVerifyCertificate;
    instance->VerifyChangedCertificateEx = onVerifyChangedCertificate;
    instance->VerifyX509Certificate = onVerifyX509;
    if (!freerdp_context_new(instance)) {
        freerdp_free(instance);
        CloseHandle(s->wake);
        delete s;
        return nullptr;
    }
    reinterpret_cast<rdp_bridge_context *>(instance->context)->session = s;
    return s;
}

// Returns 0 once the worker runs, -1 without a usable session, -2 when already started, -3 when a
// required setting was refused and -4 when no thread could be made. It does not wait for the
// connection; the outcome comes as an event.
int32_t rdp_bridge_session_start(rdp_bridge_session *s, const char *password)
{
    if (!s || !s->instance)
        return -1;
    bool expected = false;
    // Of several callers only one gets through. Failures further down clear the flag again, so the
    // start can be repeated.
    if (!s->started.compare_exchange_strong(expected, true))
        return -2;
    rdpSettings *settings = s->instance->settings;
    const SecurityRow security = securityFor(s->securityMode, s->allowRdpSecurity);
    uint32_t width = 1280, height = 800;
    // Width and height are taken together or not at all: 1920 by 400 falls back to 1280 by 800. An
    // odd width is rounded down, so 1367 becomes 1366.
    if (s->initialWidth >= 640 && s->initialWidth <= 8192 && s->initialHeight >= 480 && s->initialHeight <= 8192) {
        width = s->initialWidth & ~1u;
        height = s->initialHeight;
    }
    bool ok = security.nla || security.tls || security.rdp;
    ok = setOr(ok, freerdp_settings_set_string(settings, FreeRDP_ServerHostname, s->host.c_str()));
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_ServerPort, s->port));
    if (!s->username.empty())
        ok = setOr(ok, freerdp_settings_set_string(settings, FreeRDP_Username, s->username.c_str()));
    if (!s->domain.empty())
        ok = setOr(ok, freerdp_settings_set_string(settings, FreeRDP_Domain, s->domain.c_str()));
    if (password && *password) {
        ok = setOr(ok, freerdp_settings_set_string(settings, FreeRDP_Password, password));
        // Masks the password in log lines from before the connect until rdp_bridge_session_free
        // forgets it.
        registerSecret(password);
    }
    ok = setOr(ok, freerdp_settings_set_bool(settings, FreeRDP_NlaSecurity, security.nla));
    ok = setOr(ok, freerdp_settings_set_bool(settings, FreeRDP_TlsSecurity, security.tls));
    ok = setOr(ok, freerdp_settings_set_bool(settings, FreeRDP_RdpSecurity, security.rdp));
    // Keeps the engine from taking a proxy out of the environment, so it connects straight to the
    // given host.
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_ProxyType, PROXY_TYPE_IGNORE));
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_TcpConnectTimeout, 15000));
    ok = setOr(ok, freerdp_settings_set_bool(settings, FreeRDP_GatewayEnabled, FALSE));
    ok = setOr(ok, freerdp_settings_set_bool(settings, FreeRDP_PreferIPv6OverIPv4, FALSE));
    // TLS 1.2 at least, newer versions allowed; OpenSSL's default security level (2), so weak
    // keys and digests are refused.
    ok = setOr(ok, freerdp_settings_set_uint16(settings, FreeRDP_TLSMinVersion, 0x0303));
    ok = setOr(ok, freerdp_settings_set_uint16(settings, FreeRDP_TLSMaxVersion, 0));
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_TlsSecLevel, 2));
    // Certificates are decided by the pin alone, never by the engine's known-hosts store.
    ok = setOr(ok, freerdp_settings_set_bool(settings, FreeRDP_ExternalCertificateManagement, TRUE));
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_DesktopWidth, width));
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_DesktopHeight, height));
    ok = setOr(ok, freerdp_settings_set_uint32(settings, FreeRDP_ColorDepth, 32));
    if (!ok) {
        s->started.store(false);
        return -3;
    }
    // From here on the results are not checked: these settings tune speed and features, and a
    // session without one of them can still connect.
    freerdp_settings_set_bool(settings, FreeRDP_RemoteFxCodec, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_NSCodec, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_SurfaceCommandsEnabled, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_FrameMarkerCommandEnabled, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_FastPathOutput, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_BitmapCacheEnabled, TRUE);
    freerdp_settings_set_uint32(settings, FreeRDP_ConnectionType, 6);
    freerdp_settings_set_uint32(settings, FreeRDP_PerformanceFlags, 0x27);
    freerdp_settings_set_bool(settings, FreeRDP_DisableWallpaper, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_DisableFullWindowDrag, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_DisableMenuAnims, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_NetworkAutoDetect, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_AutoReconnectionEnabled, TRUE);
    // Lets the engine find the channels linked into the program. It has to be in place before
    // onPreConnect loads them.
    freerdp_register_addin_provider(freerdp_channels_load_static_addin_entry, 0);
    freerdp_settings_set_bool(settings, FreeRDP_AudioPlayback, FALSE);
    freerdp_settings_set_bool(settings, FreeRDP_AudioCapture, FALSE);
    freerdp_settings_set_bool(settings, FreeRDP_RedirectClipboard, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_SupportDynamicChannels, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_SupportDisplayControl, TRUE);
    freerdp_settings_set_bool(settings, FreeRDP_DynamicResolutionUpdate, TRUE);
    // A drive is shared only when a path was given. The three parameters are the device type, the
    // name shown on the server and the local path.
    if (!s->drivePath.empty()) {
        freerdp_settings_set_bool(settings, FreeRDP_DeviceRedirection, TRUE);
        const std::string name = s->driveName.empty() ? std::string("OBRE") : s->driveName;
        char *params[] = {const_cast<char *>("drive"), const_cast<char *>(name.c_str()),
                          const_cast<char *>(s->drivePath.c_str())};
        freerdp_client_add_device_channel(settings, 3, params);
    }
    // Last of all, because the worker starts connecting at once and reads the settings filled in
    // above.
    try {
        s->worker = std::thread(workerMain, s);
    } catch (const std::system_error &) {
        s->started.store(false);
        return -4;
    }
    return 0;
}

// Asks the session to end and returns without waiting for it. It may be called more than once, and
// before the start as well, in which case a later start ends without connecting.
void rdp_bridge_disconnect(rdp_bridge_session *s)
{
    if (!s || !s->instance)
        return;
    // The flags come first: whatever the calls below interrupt must already find them set, or the
    // worker would take the break for a network failure and reconnect.
    s->userDisconnect.store(true);
    s->stop.store(true);
    freerdp_abort_connect(s->instance);
    breakConnect(s);
    // Ends the wait in runLoop now and not after its 250 ms.
    SetEvent(s->wake);
}

// Only shortens the pause between reconnect attempts. It does not break a working connection, and
// it has no effect when automatic reconnects are off.
void rdp_bridge_reconnect_now(rdp_bridge_session *s)
{
    if (s)
        s->reconnectNow.store(true);
}

// Blocks until the worker has ended. Afterwards the handle is gone, so no other thread may still
// be using it.
void rdp_bridge_session_free(rdp_bridge_session *s)
{
    if (!s)
        return;
    // Stop and join come before any release, because the worker uses the instance, the renderer
    // and the wake event until its last line.
    rdp_bridge_disconnect(s);
    if (s->worker.joinable())
        s->worker.join();
    freeClipboard(s);
    if (s->instance) {
        if (s->instance->context && s->instance->context->gdi)
            gdi_free(s->instance);
        // Read while the settings still exist; they go with the instance below.
        if (const char *password = freerdp_settings_get_string(s->instance->settings, FreeRDP_Password))
            forgetSecret(password);
        freerdp_context_free(s->instance);
        freerdp_free(s->instance);
    }
    if (s->wake)
        CloseHandle(s->wake);
    delete s;
}

uint32_t rdp_bridge_get_rtt_ms(rdp_bridge_session *s)
{
    if (!s || !s->instance || !s->instance->context)
        return 0;
    // The server's own measurements, where it sends them, are steadier than the socket's.
    if (const rdpAutoDetect *detect = s->instance->context->autodetect) {
        if (detect->netCharAverageRTT != 0)
            return detect->netCharAverageRTT;
        if (detect->netCharBaseRTT != 0)
            return detect->netCharBaseRTT;
    }
    return s->tcpRttMs.load();
}

// The same measurement for any socket, with the -1 for a descriptor that is no TCP socket turned
// into 0.
uint32_t rdp_bridge_tcp_rtt_ms(int fd)
{
    return uint32_t(std::max<int64_t>(0, tcpRoundTripMs(fd)));
}

// Queues one event and returns its sequence number, or 0 without a session. What a, b and c carry
// depends on the kind, as in the switch of drainInput. It never blocks on the network.
uint64_t rdp_bridge_push_input(rdp_bridge_session *s, uint8_t kind, uint16_t a, uint16_t b, uint16_t c)
{
    if (!s)
        return 0;
    uint64_t seq = 0;
    {
        std::lock_guard lock(s->inputLock);
        const unsigned next = (s->writeIndex + 1) % 256;
        // One slot always stays empty, so that full and empty can be told apart, and the ring
        // holds 255 events. With readIndex 0 and writeIndex 255, next is 0: the event in slot 0 is
        // dropped and marked lost, and readIndex moves to 1. New input thus wins over stale input.
        if (next == s->readIndex) {
            markLost(s, s->ring[s->readIndex].seq);
            s->readIndex = (s->readIndex + 1) % 256;
        }
        // Numbered under the lock, so the numbers rise in the order in which the events are sent.
        seq = s->nextSeq++;
        s->ring[s->writeIndex] = {kind, a, b, c, seq};
        s->writeIndex = next;
    }
    SetEvent(s->wake);
    return seq;
}

// The kind numbers passed by this and the following functions must match the cases in drainInput.
uint64_t rdp_bridge_send_mouse(rdp_bridge_session *s, uint16_t flags, uint16_t x, uint16_t y)
{
    return rdp_bridge_push_input(s, 1, flags, x, y);
}

uint64_t rdp_bridge_send_extended_mouse(rdp_bridge_session *s, uint16_t flags, uint16_t x, uint16_t y)
{
    return rdp_bridge_push_input(s, 2, flags, x, y);
}

uint64_t rdp_bridge_send_key(rdp_bridge_session *s, uint16_t flags, uint16_t scancode)
{
    return rdp_bridge_push_input(s, 3, flags, scancode, 0);
}

// Takes one 16-bit UTF-16 unit, so a character outside the basic plane needs two calls, one for
// each surrogate.
uint64_t rdp_bridge_send_unicode_key(rdp_bridge_session *s, uint16_t flags, uint16_t code)
{
    return rdp_bridge_push_input(s, 4, flags, code, 0);
}

uint64_t rdp_bridge_send_focus_in(rdp_bridge_session *s)
{
    return rdp_bridge_push_input(s, 5, 0, 0, 0);
}

// Returns 1 when all events from first to last were sent, 0 while some are still waiting, and -1
// for a loss or an invalid range.
int32_t rdp_bridge_input_outcome(rdp_bridge_session *s, uint64_t first, uint64_t last)
{
    if (!s || first == 0 || last < first)
        return -1;
    // Only the highest lost number is kept, so the answer is cautious: with lostSeq 20, a question
    // about 10 to 12 gives -1 although those events may have gone out.
    if (s->lostSeq.load() >= first)
        return -1;
    return s->deliveredSeq.load() >= last ? 1 : 0;
}

// Stores the wish only; the worker sends it in sendResize. The pending flag is set after both
// sizes, so a worker that sees it also sees them.
void rdp_bridge_request_resize(rdp_bridge_session *s, uint32_t width, uint32_t height)
{
    if (!s || width == 0 || height == 0)
        return;
    s->wantedWidth.store(width);
    s->wantedHeight.store(height);
    s->resizePending.store(true);
    SetEvent(s->wake);
}

// Fits a size to what a monitor layout accepts: 200 to 8192 on each side, with an even width. 1367
// by 150 becomes 1366 by 200. Both output pointers must be valid.
void rdp_bridge_monitor_layout_size(uint32_t wanted_width, uint32_t wanted_height, uint32_t *width, uint32_t *height)
{
    *width = std::clamp<uint32_t>(wanted_width, 200, 8192) & ~1u;
    *height = std::clamp<uint32_t>(wanted_height, 200, 8192);
}

int rdp_bridge_get_desktop_size(rdp_bridge_session *s, uint32_t *width, uint32_t *height)
{
    if (!s || !s->instance || !s->instance->context)
        return 0;
    uint32_t w = 0, h = 0;
    {
        // The renderer is the worker's: a caller reads its size as the last copy took it, which
        // every paint and every desktop resize refresh.
        std::lock_guard lock(s->stateLock);
        if (s->frameWidth > 0 && s->frameHeight > 0) {
            w = uint32_t(s->frameWidth);
            h = uint32_t(s->frameHeight);
        }
    }
    // Before the first frame, the size in the settings is the best answer, which at first is the
    // requested one.
    if (!w || !h) {
        w = freerdp_settings_get_uint32(s->instance->settings, FreeRDP_DesktopWidth);
        h = freerdp_settings_get_uint32(s->instance->settings, FreeRDP_DesktopHeight);
    }
    if (!w || !h)
        return 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

// Sets the callback for new frames; the one for events is fixed at creation. The worker reads both
// fields without a lock, so set them before the session is started.
void rdp_bridge_set_event_callback(rdp_bridge_session *s, rdp_bridge_frame_fn callback, void *user)
{
    if (!s)
        return;
    s->frameCallback = callback;
    s->frameUser = user;
}

// Looks without taking: neither the damage list nor the notification changes. A caller can compare
// the counter with its last value to see whether anything was painted.
int rdp_bridge_frame_info(rdp_bridge_session *s, uint32_t *width, uint32_t *height, uint32_t *stride,
                          uint64_t *counter)
{
    if (!s)
        return 0;
    std::lock_guard lock(s->stateLock);
    if (s->frameHeight <= 0 || s->frameStride == 0)
        return 0;
    if (width)
        *width = uint32_t(s->frameWidth);
    if (height)
        *height = uint32_t(s->frameHeight);
    if (stride)
        *stride = s->frameStride;
    if (counter)
        *counter = s->frameCounter;
    return 1;
}

// Copies the whole frame and returns its size in bytes. With no frame yet, or too small a buffer,
// it returns 0 and writes nothing. The damage list is left alone, so a reader of damage loses
// nothing.
size_t rdp_bridge_copy_frame(rdp_bridge_session *s, uint8_t *destination, size_t capacity, uint32_t *width,
                             uint32_t *height, uint32_t *stride)
{
    if (!s || !destination)
        return 0;
    std::lock_guard lock(s->stateLock);
    const size_t size = size_t(std::max(0, s->frameHeight)) * s->frameStride;
    if (size == 0 || size > capacity)
        return 0;
    std::memcpy(destination, s->frame.data(), size);
    if (width)
        *width = uint32_t(s->frameWidth);
    if (height)
        *height = uint32_t(s->frameHeight);
    if (stride)
        *stride = s->frameStride;
    // A reader of the whole frame hears of the next paint as well.
    s->frameNotifyArmed.store(true);
    return size;
}

// Brings the caller's buffer up to date by copying only what changed. That buffer must still hold
// the frame from the previous call, in the same stride; a caller with a fresh buffer has to ask
// for the whole frame.
size_t rdp_bridge_copy_frame_damage(rdp_bridge_session *s, uint8_t *destination, size_t capacity, int whole,
                                    uint32_t *width, uint32_t *height, uint32_t *stride, rdp_bridge_rect *rects,
                                    uint32_t max_rects, uint32_t *rect_count)
{
    if (rect_count)
        *rect_count = 0;
    if (!s || !destination)
        return 0;
    size_t size = 0;
    {
        std::lock_guard lock(s->stateLock);
        size = size_t(std::max(0, s->frameHeight)) * s->frameStride;
        // Leaves before the damage is cleared, so after a call with too small a buffer the changes
        // are still there for the next one.
        if (size == 0 || size > capacity)
            return 0;
        std::vector<rdp_bridge_rect> copied;
        // A new size overrides the caller's wish, as the rows in its buffer no longer lie where
        // the rectangles would be written.
        if (whole || s->sizeChanged) {
            std::memcpy(destination, s->frame.data(), size);
            copied.push_back({0, 0, s->frameWidth, s->frameHeight});
        } else {
            for (const auto &r : s->damage)
                copyRect(s->frame.data(), s->frameStride, destination, s->frameStride, r);
            copied = s->damage;
        }
        s->damage.clear();
        s->sizeChanged = false;
        if (width)
            *width = uint32_t(s->frameWidth);
        if (height)
            *height = uint32_t(s->frameHeight);
        if (stride)
            *stride = s->frameStride;
        if (rects && rect_count) {
            // With no damage the count is 0 while the returned size is still that of the frame, so
            // the count tells whether anything changed.
            if (copied.size() <= max_rects) {
                std::copy(copied.begin(), copied.end(), rects);
                *rect_count = uint32_t(copied.size());
            } else if (max_rects > 0) {
                // Too many rectangles for the caller's array are reported as one around them all:
                // {0, 0, 10, 10} and {50, 20, 10, 10} become {0, 0, 60, 30}. Starting right and
                // bottom at 0 works because stored rectangles are clipped and never negative.
                int32_t left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
                for (const auto &r : copied) {
                    left = std::min(left, r.x);
                    top = std::min(top, r.y);
                    right = std::max(right, r.x + r.width);
                    bottom = std::max(bottom, r.y + r.height);
                }
                rects[0] = {left, top, right - left, bottom - top};
                *rect_count = 1;
            }
        }
        // Armed while the lock is still held, so the next paint stored after this copy notifies
        // again.
        s->frameNotifyArmed.store(true);
    }
    return size;
}

// Accepts the fingerprint with or without colons and in either case, as it is normalized when
// compared. Null removes the pin, after which every certificate is refused. Set it before the
// start, since the check happens during the connect.
void rdp_bridge_pin_fingerprint(rdp_bridge_session *s, const char *fingerprint)
{
    if (!s)
        return;
    std::lock_guard lock(s->stateLock);
    s->pin = fingerprint ? fingerprint : "";
}

// Cuts the text to fit and always ends it: "abcdef" in a buffer of 4 becomes "abc". A missing or
// empty buffer is skipped, which makes each text output optional.
static void copyText(const std::string &text, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Reads all fields under one lock, so they describe the same certificate. Returns nonzero once the
// server has presented one, whether or not it was accepted.
int rdp_bridge_get_certificate_info(rdp_bridge_session *s, uint8_t *invoked, uint16_t *port, uint32_t *flags,
                                    char *host, size_t host_size, char *common_name, size_t common_name_size,
                                    char *issuer, size_t issuer_size, char *fingerprint, size_t fingerprint_size)
{
    if (!s)
        return 0;
    std::lock_guard lock(s->stateLock);
    if (invoked)
        *invoked = s->certInvoked;
    if (port)
        *port = s->certPort;
    if (flags)
        *flags = s->certFlags;
    copyText(s->certHost, host, host_size);
    copyText(s->certCommonName, common_name, common_name_size);
    copyText(s->certIssuer, issuer, issuer_size);
    copyText(s->certFingerprint, fingerprint, fingerprint_size);
    return s->certInvoked;
}

// Returns -1 until a connection has come up. The wider signed type keeps that apart from 0, which
// is a real answer and stands for standard RDP security.
int64_t rdp_bridge_selected_protocol(rdp_bridge_session *s)
{
    if (!s)
        return -1;
    std::lock_guard lock(s->stateLock);
    return s->postConnectInvoked ? int64_t(s->selectedProtocol.load()) : -1;
}

// Goes through the virtual key, because the tables map a keycode to a virtual key and that to a
// scan code for keyboard type 4. A key without a mapping gives 0.
uint32_t rdp_bridge_scancode_from_x11_keycode(uint32_t keycode)
{
    const DWORD virtualKey = GetVirtualKeyCodeFromKeycode(keycode, KEYCODE_TYPE_EVDEV);
    if (virtualKey == 0 || virtualKey == VK_NONE)
        return 0;
    return GetVirtualScanCodeFromVirtualKeyCode(virtualKey, 4);
}

// Seconds since the epoch, with 0 for a date that could not be read from the certificate.
void rdp_bridge_get_certificate_validity(rdp_bridge_session *s, int64_t *not_before, int64_t *not_after)
{
    if (!s)
        return;
    std::lock_guard lock(s->stateLock);
    if (not_before)
        *not_before = s->certNotBefore;
    if (not_after)
        *not_after = s->certNotAfter;
}

int rdp_bridge_cert_diagnostics(rdp_bridge_session *s, char *buffer, size_t size)
{
    if (!s || !buffer || size == 0)
        return 0;
    std::lock_guard lock(s->stateLock);
    const int n = std::snprintf(
        buffer, size,
        "certCallbackInvoked=%d host=%s port=%u commonName=%s subject=%s issuer=%s fingerprint=%s flags=0x%08x "
        "authExInvoked=%d authExReason=%d postConnectInvoked=%d",
        int(s->certInvoked), s->certHost.c_str(), unsigned(s->certPort), s->certCommonName.c_str(),
        s->certSubject.c_str(), s->certIssuer.c_str(), s->certFingerprint.c_str(), unsigned(s->certFlags),
        int(s->authInvoked), int(s->authReason), int(s->postConnectInvoked));
    if (n < 0)
        return 0;
    // snprintf returns the length the full text would have had. With a buffer of 100 and a text of
    // 250, the result is 99, the characters really written.
    return std::min<int>(n, int(size) - 1);
}

// Drops colons and white space and lowers the case, so "AB:CD ef" becomes "abcdef". Other
// characters are kept, and a null text gives an empty string.
void rdp_bridge_normalize_fingerprint(const char *text, char *out, size_t out_size)
{
    if (!out || out_size == 0)
        return;
    size_t n = 0;
    // Stops at 255 characters or when only the terminator still fits. The 64 digits of a SHA-256
    // fingerprint are well within that.
    for (const char *p = text; p && *p && n < 255 && n + 1 < out_size; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ':' || std::isspace(c))
            continue;
        out[n++] = char(std::tolower(c));
    }
    out[n] = '\0';
}

} // extern "C"
