#pragma once

// The flooding child of the terminal latency benchmarks: it runs on the terminal under test in
// place of a shell, floods it with output and echoes every key it reads on the last row.

#include <QByteArray>
#include <QString>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

namespace obre::bench {

// Runs on the terminal under test in place of a shell: the rows above the last are a scrolling
// region it floods with output as fast as the terminal takes it, and every key it reads is
// echoed on the last row, through the same pty after whatever output is queued ahead of it.
// "yes" floods with `yes`'s own lines; "colour" with typical coloured log lines (the timestamp
// dim, the level coloured, the source in another colour, the message plain, a reset after each
// field, about 120 characters a line), until it is ended: a run of the bench takes far more
// than 50 MB of them.

inline QByteArray floodLines(const QString &kind)
{
    QByteArray lines;
    if (kind == "yes") {
        for (int i = 0; i < 4096; ++i)
            lines += "y\n";
        return lines;
    }
    static const char *const levels[] = {"\x1b[32mINFO \x1b[0m", "\x1b[34mDEBUG\x1b[0m", "\x1b[33mWARN \x1b[0m",
                                         "\x1b[1;31mERROR\x1b[0m"};
    static const char *const paths[] = {"/api/v1/namespaces/default/pods", "/healthz", "/api/v1/nodes/worker-3/status",
                                        "/apis/apps/v1/deployments", "/metrics"};
    std::mt19937 rng(11);
    char line[512];
    for (int i = 0; i < 4096; ++i) {
        const unsigned r = rng();
        const int n = std::snprintf(
            line, sizeof line,
            "\x1b[2m2026-12-28T23:%02u:%02u.%03uZ\x1b[0m %s \x1b[36mworker-%02u\x1b[0m request done method=GET "
            "path=%s status=%u bytes=%u duration=%ums\n",
            r % 60, (r >> 6) % 60, (r >> 12) % 1000, levels[(r >> 20) % 4], (r >> 22) % 16, paths[(r >> 26) % 5],
            (r >> 3) % 7 ? 200u : 503u, r % 90000, (r >> 9) % 900);
        lines.append(line, n);
    }
    return lines;
}

inline bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

inline int runFlooder(const QString &kind)
{
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        mode.c_lflag &= ~tcflag_t(ICANON | ECHO);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    winsize size{};
    ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
    const int rows = size.ws_row > 2 ? size.ws_row : 24;
    const QByteArray lastRow = "\x1b[" + QByteArray::number(rows) + ";1H";
    const QByteArray start = "\x1b[2J\x1b[1;" + QByteArray::number(rows - 1) + "r\x1b[1;1H";
    if (!writeAll(STDOUT_FILENO, start.constData(), size_t(start.size())))
        return 1;
    const QByteArray lines = floodLines(kind);
    constexpr qsizetype kWrite = 4096;
    qsizetype at = 0;
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, POLLOUT, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents & (POLLHUP | POLLERR) || fds[1].revents & (POLLHUP | POLLERR))
            return 0;
        if (fds[0].revents & POLLIN) {
            char keys[64];
            const ssize_t n = ::read(STDIN_FILENO, keys, sizeof keys);
            if (n <= 0)
                return 0;
            QByteArray echo;
            for (ssize_t i = 0; i < n; ++i) {
                // Cursor and attributes saved and restored: the flood goes on where it was.
                echo += "\0337" + lastRow;
                echo += keys[i] == 0x7f || keys[i] == 0x08 ? QByteArray(" ") : QByteArray(1, keys[i]);
                echo += "\0338";
            }
            if (!writeAll(STDOUT_FILENO, echo.constData(), size_t(echo.size())))
                return 0;
        }
        if (fds[1].revents & POLLOUT) {
            const qsizetype n = std::min(kWrite, lines.size() - at);
            if (!writeAll(STDOUT_FILENO, lines.constData() + at, size_t(n)))
                return 0;
            at = (at + n) % lines.size();
        }
    }
}

} // namespace obre::bench
