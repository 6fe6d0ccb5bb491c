#include "SingleInstance.h"

#include "AppPaths.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace obre {

namespace {
constexpr qint64 kMaxMessageBytes = 1 << 20;
const QByteArray kAcknowledgement = "ok\n";

// The socket already sits in a 0700 folder; this also refuses any peer of another user.
bool peerIsThisUser(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}
} // namespace

SingleInstance::SingleInstance(const QString &directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory.isEmpty() ? AppPaths::runtimeDirectory() : directory)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::socketPath() const
{
    return m_directory + QStringLiteral("/obre.sock");
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments, int timeoutMs)
{
    if (m_server)
        return Role::Primary;
    if (!AppPaths::ensurePrivateDirectory(m_directory)) {
        m_errorText = QStringLiteral("Cannot use the folder %1").arg(m_directory);
        return Role::Failed;
    }
    m_lock = std::make_unique<QLockFile>(m_directory + QStringLiteral("/obre.lock"));
    m_lock->setStaleLockTime(0); // held for the whole run; only a dead holder makes it stale
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return forward(arguments, timeoutMs);
        m_errorText = QStringLiteral("Cannot create the lock file in %1").arg(m_directory);
        return Role::Failed;
    }

    // The lock makes this the only listener; a socket file left by a crash is removed.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        m_errorText = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        m_lock->unlock();
        return Role::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::Primary;
}

SingleInstance::Role SingleInstance::forward(const QStringList &arguments, int timeoutMs)
{
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << arguments;
    }

    const QDeadlineTimer deadline(timeoutMs);
    // The running instance may hold the lock a moment before it listens.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            QThread::msleep(50);
            continue;
        }
        QDataStream out(&socket);
        out << quint32(message.size());
        socket.write(message);
        QByteArray reply;
        while (reply.size() < kAcknowledgement.size() && !deadline.hasExpired()) {
            if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            reply += socket.readAll();
        }
        if (reply == kAcknowledgement)
            return Role::Forwarded;
        break;
    }
    m_errorText = QStringLiteral("The running instance did not answer");
    return Role::Failed;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    quint32 length = 0;
    QDataStream(socket->peek(sizeof(quint32))) >> length;
    if (length > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + length)
        return;
    socket->skip(sizeof(quint32));
    QStringList arguments;
    QDataStream in(socket->read(length));
    in >> arguments;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->write(kAcknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    emit argumentsReceived(arguments);
}

} // namespace obre

#include "moc_SingleInstance.cpp"
