#include "kubernetes/webui/access/WebUIAnswerProbe.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace obre {

void probeWebUIAnswer(const QUrl &url, std::chrono::milliseconds timeout, QObject *context,
                      std::function<void(bool answered)> done)
{
    auto *socket = new QSslSocket(context);
    auto *timer = new QTimer(socket);
    auto answer = std::make_shared<QByteArray>();
    auto finish = [socket, done = std::move(done)](bool answered) mutable {
        if (!done)
            return;
        auto reply = std::exchange(done, nullptr);
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        reply(answered);
    };
    auto shared = std::make_shared<decltype(finish)>(std::move(finish));
    const auto sendRequest = [socket, url] {
        const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
        socket->write("HEAD " + (path.isEmpty() ? QByteArray("/") : path) + " HTTP/1.1\r\nHost: 127.0.0.1:"
                      + QByteArray::number(url.port()) + "\r\nConnection: close\r\n\r\n");
    };
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, [shared] { (*shared)(false); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [shared] { (*shared)(false); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [shared] { (*shared)(false); });
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, answer, shared] {
        answer->append(socket->readAll());
        if (answer->size() >= 5)
            (*shared)(answer->startsWith("HTTP/"));
    });
    timer->start(timeout);
    if (url.scheme() == u"https") {
        // Only whether something answers is asked here; the page itself goes through the web
        // view, where its certificate is checked and decided on.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(socket, &QSslSocket::encrypted, socket, sendRequest);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(url.port()));
    } else {
        QObject::connect(socket, &QAbstractSocket::connected, socket, sendRequest);
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    }
}

} // namespace obre
