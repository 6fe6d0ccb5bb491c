#pragma once

// The remote-desktop engine bridge: a flat C interface over FreeRDP 2. One opaque handle is one
// connection, run on a worker thread of its own; callbacks come on that thread (or on whatever
// thread the engine logs from) and never while the bridge holds one of its locks. Texts are
// NUL-terminated UTF-8, valid only during the call that hands them over.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rdp_bridge_session rdp_bridge_session;

typedef struct rdp_bridge_config {
    const char *host;
    const char *username;
    const char *domain;
    uint16_t port;
    uint32_t security_mode; // 0 any, 1 NLA, 2 TLS, 3 standard RDP security; larger: any
    // Standard RDP security has no certificate to pin: it is offered only when this is set
    // (the user allowed it for this host).
    uint8_t allow_rdp_security;
    uint32_t width;
    uint32_t height;
    const char *drive_path;
    const char *drive_name;
    // Remote clipboard files land in a private folder made below this one (the system's
    // temporary folder when null), each file at most this many bytes (0: no limit).
    const char *download_parent;
    uint64_t download_limit;
} rdp_bridge_config;

// Event kinds.
enum {
    OBRE_RDP_CONNECTING = 1,
    OBRE_RDP_CONNECTED = 2,
    OBRE_RDP_DISCONNECTED = 3,
    OBRE_RDP_FAILED = 4,
    OBRE_RDP_NEGOTIATING = 5,
    OBRE_RDP_AUTHENTICATING = 6,
    OBRE_RDP_STARTING_DESKTOP = 7,
    OBRE_RDP_RECONNECTING = 8,
};

// Failure categories (a of OBRE_RDP_FAILED).
enum {
    OBRE_RDP_FAIL_DNS = 2,
    OBRE_RDP_FAIL_TCP = 3,
    OBRE_RDP_FAIL_AUTH = 4,
    OBRE_RDP_FAIL_TLS = 5,
    OBRE_RDP_FAIL_CERTIFICATE = 6,
    OBRE_RDP_FAIL_PROTOCOL = 7,
    OBRE_RDP_FAIL_REMOTE = 8,
    OBRE_RDP_FAIL_CANCELLED = 9,
    OBRE_RDP_FAIL_UNKNOWN = 10,
};

typedef void (*rdp_bridge_event_fn)(void *user, uint32_t kind, int32_t a, int32_t b, const char *text1,
                                    const char *text2);
typedef void (*rdp_bridge_frame_fn)(void *user);
typedef void (*rdp_bridge_text_fn)(void *user, const char *text);
typedef void (*rdp_bridge_files_fn)(void *user, const char *const *paths, uint32_t count);
// phase 0 started, 1 complete, 2 failed; direction 0 upload, 1 download.
typedef void (*rdp_bridge_transfer_fn)(void *user, int32_t phase, int32_t direction, const char *name,
                                       uint64_t size, int32_t size_known, const char *error);
typedef void (*rdp_bridge_log_fn)(const char *line);

// Process-wide, before the first handle.
void rdp_bridge_set_log_sink(rdp_bridge_log_fn sink);
void rdp_bridge_install_wlog_appender(void);
void rdp_bridge_load_legacy_crypto(void);

rdp_bridge_session *rdp_bridge_session_new(const rdp_bridge_config *config, rdp_bridge_event_fn callback,
                                           void *user);
// 0 runs; -1 no handle; -2 already started; -3 a setting was refused; -4 no thread.
int32_t rdp_bridge_session_start(rdp_bridge_session *session, const char *password);
void rdp_bridge_disconnect(rdp_bridge_session *session);
void rdp_bridge_reconnect_now(rdp_bridge_session *session);
// Stops and joins the worker; never from inside one of the handle's callbacks.
void rdp_bridge_session_free(rdp_bridge_session *session);
uint32_t rdp_bridge_get_rtt_ms(rdp_bridge_session *session);

// Input. Every event gets a sequence number (0: not queued); an event is delivered once the
// engine took it while connected, and lost when it was dropped or the engine refused it.
uint64_t rdp_bridge_push_input(rdp_bridge_session *session, uint8_t kind, uint16_t a, uint16_t b, uint16_t c);
uint64_t rdp_bridge_send_mouse(rdp_bridge_session *session, uint16_t flags, uint16_t x, uint16_t y);
uint64_t rdp_bridge_send_extended_mouse(rdp_bridge_session *session, uint16_t flags, uint16_t x, uint16_t y);
uint64_t rdp_bridge_send_key(rdp_bridge_session *session, uint16_t flags, uint16_t scancode);
uint64_t rdp_bridge_send_unicode_key(rdp_bridge_session *session, uint16_t flags, uint16_t code);
uint64_t rdp_bridge_send_focus_in(rdp_bridge_session *session);
// 0 still queued, 1 delivered, -1 lost. Events [first, last] are delivered when all are.
int32_t rdp_bridge_input_outcome(rdp_bridge_session *session, uint64_t first, uint64_t last);

void rdp_bridge_request_resize(rdp_bridge_session *session, uint32_t width, uint32_t height);
// The monitor layout a wanted size is sent as: each side within 200…8192, the width even.
void rdp_bridge_monitor_layout_size(uint32_t wanted_width, uint32_t wanted_height, uint32_t *width, uint32_t *height);
int rdp_bridge_get_desktop_size(rdp_bridge_session *session, uint32_t *width, uint32_t *height);

// Frames. The frame callback is called once per batch of paints: after it, the bridge calls it
// again only once the caller copied the frame (rdp_bridge_copy_frame or _damage).
void rdp_bridge_set_event_callback(rdp_bridge_session *session, rdp_bridge_frame_fn callback, void *user);
int rdp_bridge_frame_info(rdp_bridge_session *session, uint32_t *width, uint32_t *height, uint32_t *stride,
                          uint64_t *counter);
size_t rdp_bridge_copy_frame(rdp_bridge_session *session, uint8_t *destination, size_t capacity, uint32_t *width,
                             uint32_t *height, uint32_t *stride);

typedef struct rdp_bridge_rect {
    int32_t x, y, width, height;
} rdp_bridge_rect;

// Brings the caller's copy (destination, kept between calls) up to date: copies only what was
// painted since the caller's last call, or the whole frame when `whole` is set or the size
// changed. Writes the painted rectangles (at most max_rects; a bounding rectangle when there
// are more) and their count. Returns height × stride, or 0 with nothing copied.
size_t rdp_bridge_copy_frame_damage(rdp_bridge_session *session, uint8_t *destination, size_t capacity, int whole,
                                    uint32_t *width, uint32_t *height, uint32_t *stride, rdp_bridge_rect *rects,
                                    uint32_t max_rects, uint32_t *rect_count);

// Certificates.
void rdp_bridge_pin_fingerprint(rdp_bridge_session *session, const char *fingerprint);
int rdp_bridge_get_certificate_info(rdp_bridge_session *session, uint8_t *invoked, uint16_t *port, uint32_t *flags,
                                    char *host, size_t host_size, char *common_name, size_t common_name_size,
                                    char *issuer, size_t issuer_size, char *fingerprint, size_t fingerprint_size);
// The security the connection negotiated: 0 standard RDP, 1 TLS, 2 NLA (CredSSP), 8 NLA extended;
// -1 before the first connect completed.
int64_t rdp_bridge_selected_protocol(rdp_bridge_session *session);
// The set-1 scancode of an X11 key code (evdev rules), with 0x100 for the extended ones; 0 for none.
uint32_t rdp_bridge_scancode_from_x11_keycode(uint32_t keycode);
// The presented certificate's validity as seconds since 1970 (0 when unknown).
void rdp_bridge_get_certificate_validity(rdp_bridge_session *session, int64_t *not_before, int64_t *not_after);
int rdp_bridge_cert_diagnostics(rdp_bridge_session *session, char *buffer, size_t size);
// Lower-case, without ':' and blanks, at most 255 characters.
void rdp_bridge_normalize_fingerprint(const char *text, char *out, size_t out_size);

// Clipboard.
void rdp_bridge_set_clipboard_text_callback(rdp_bridge_session *session, rdp_bridge_text_fn callback, void *user);
void rdp_bridge_set_file_list_callback(rdp_bridge_session *session, rdp_bridge_files_fn callback, void *user);
void rdp_bridge_set_transfer_callback(rdp_bridge_session *session, rdp_bridge_transfer_fn callback, void *user);
void rdp_bridge_set_local_clipboard_text(rdp_bridge_session *session, const char *text);
void rdp_bridge_set_local_file_list(rdp_bridge_session *session, const char *const *paths, uint32_t count);
// The private folder remote files are downloaded into (empty before the first download).
int rdp_bridge_download_folder(rdp_bridge_session *session, char *buffer, size_t size);

// The round trip a socket of the connection reports, in milliseconds: 0 before it measured one
// or when the descriptor is no TCP socket.
uint32_t rdp_bridge_tcp_rtt_ms(int fd);

// The failure category of an engine error code.
int32_t rdp_bridge_failure_category(uint32_t code);

#ifdef __cplusplus
}
#endif
