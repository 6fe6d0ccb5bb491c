#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

namespace obre {

// One readiness attempt: whether a web server answers at the loopback address. An open port
// is not enough (kubectl listens before the pod takes a connection): a request is sent and
// the answer must begin as an HTTP response. The reply comes once, on the context's thread;
// nothing comes when the context goes first.
void probeWebUIAnswer(const QUrl &url, std::chrono::milliseconds timeout, QObject *context,
                      std::function<void(bool answered)> done);

} // namespace obre
