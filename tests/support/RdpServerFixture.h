#pragma once

#include <QProcess>
#include <QString>

#include <expected>
#include <memory>

namespace obre::test {

// A real RDP server on 127.0.0.1: FreeRDP's shadow server showing an Xvfb display of its own
// (the display number Xvfb picks free), with its certificate kept in the fixture's folder so a
// restart presents the same one. With a user, NLA is required and only that user's password
// (from an NTLM SAM file) logs in. Both processes are stopped by pid, and die with the test.
class RdpServerFixture {
public:
    struct Options {
        QString user;     // empty: no NLA, anyone may connect
        QString password;
        int width = 1920;
        int height = 1080;
    };

    RdpServerFixture()
        : RdpServerFixture(Options{})
    {
    }
    explicit RdpServerFixture(Options options);
    ~RdpServerFixture();
    RdpServerFixture(const RdpServerFixture &) = delete;
    RdpServerFixture &operator=(const RdpServerFixture &) = delete;

    // Starts Xvfb (once) and the server, and waits until the server listens. A restart keeps
    // the port, the display and the certificate.
    std::expected<void, QString> start();
    void stopServer();
    void stop();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString display() const { return m_display; }
    QString directory() const { return m_dir; }
    QString log() const;
    // The SHA-256 fingerprint of the server's certificate (after the first start).
    QString fingerprint() const;
    // A program started on the fixture's display (killed by pid with the fixture).
    std::expected<void, QString> startClient(const QString &program, const QStringList &arguments);
    // A terminal at the top left of the screen whose shell writes the first line typed into it
    // to a file; the file's path. The terminal closes after that line.
    std::expected<QString, QString> startLineReader();
    // What a line reader wrote (empty until it did).
    static QByteArray linesRead(const QString &path);

    // Starts the Xvfb alone (once), for a client that needs a real X display and no server.
    std::expected<void, QString> startDisplay();

private:
    std::unique_ptr<QProcess> spawn(const QString &program, const QStringList &arguments, const QString &logName);
    static void end(std::unique_ptr<QProcess> &process);

    Options m_options;
    QString m_dir;
    QString m_display;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_server;
    std::vector<std::unique_ptr<QProcess>> m_clients;
};

} // namespace obre::test
