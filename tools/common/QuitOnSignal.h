#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace obre::tools {

// SIGTERM and SIGINT end the event loop cleanly (the handler only writes a byte to a pipe,
// the loop reads it and quits), so servers close their sockets and files on the way out.
inline void quitOnSignal(QCoreApplication &app)
{
    static int signalPipe[2];
    if (::pipe(signalPipe) != 0)
        return;
    const auto onSignal = [](int) {
        const char byte = 1;
        (void)::write(signalPipe[1], &byte, 1);
    };
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}

} // namespace obre::tools
