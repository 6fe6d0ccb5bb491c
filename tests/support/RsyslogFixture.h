#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>

namespace obre::test {

// A private rsyslogd on 127.0.0.1 for syslog tests: its own configuration, work folder,
// pid file and output file, never the system instance. It accepts RFC 5424 over TCP
// (octet-counted or newline framing) and writes every received message unchanged
// (%rawmsg%) as one line of output(). Stopped by pid in stop() and the destructor.
//
//     RsyslogFixture collector;
//     QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
//     ... send to collector.port() ...
//     QVERIFY(collector.waitForMessages(3));
class RsyslogFixture {
public:
    enum Mode { Tcp, Tls, MutualTls };

    struct TlsFiles {
        QString caCertificate; // trusted issuer of client certificates
        QString serverCertificate;
        QString serverKey;
    };

    RsyslogFixture();
    ~RsyslogFixture();
    RsyslogFixture(const RsyslogFixture &) = delete;
    RsyslogFixture &operator=(const RsyslogFixture &) = delete;

    // Starts rsyslogd and waits until it accepts connections and has its output file open.
    // Port 0 picks a free one; a restart may pass the previous port. False with the reason in log().
    bool start(Mode mode, quint16 port = 0, const TlsFiles &tls = {});
    void stop();
    // Stops rsyslogd from running (SIGSTOP): it accepts nothing more, and what is sent meanwhile
    // waits unread in the kernel's buffers.
    void freeze();
    // Kills rsyslogd at once, as a crash would: what it had not read or not written is gone.
    void crash();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    // Each received message, in order of arrival.
    QList<QByteArray> messages() const;
    // Waits until at least `count` messages arrived (events processed meanwhile).
    bool waitForMessages(int count, int timeoutMs = 15000) const;
    // rsyslogd's own diagnostics and the reason a start failed.
    QString log() const;

private:
    QString m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_problem;
};

} // namespace obre::test
