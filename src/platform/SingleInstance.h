#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace obre {

// One running program per user. The first start holds a lock and listens on a local socket
// in the user's private runtime folder; a later start hands its arguments to it and leaves.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process is the running instance and now listens
        Forwarded, // another instance runs and has taken the arguments
        Failed,    // neither: the lock or the socket could not be used
    };

    // directory: where the lock and socket live (by default AppPaths::runtimeDirectory()).
    explicit SingleInstance(const QString &directory = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance, or sends arguments to the one that runs (waiting at
    // most timeoutMs for it to confirm).
    Role start(const QStringList &arguments, int timeoutMs = 3000);

    QString socketPath() const;
    QString errorText() const { return m_errorText; }

signals:
    // A later start sent these arguments (its command line without the program name).
    void argumentsReceived(const QStringList &arguments);

private:
    Role forward(const QStringList &arguments, int timeoutMs);
    void accept();
    void readFrom(QLocalSocket *socket);

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_errorText;
};

} // namespace obre
