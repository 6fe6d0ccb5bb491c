#pragma once

#include "SshdFixture.h"
#include "model/Session.h"
#include "platform/PtyProcess.h"
#include "platform/terminal/TerminalEngine.h"
#include "terminal/SessionTerminal.h"

#include <QObject>

#include <expected>
#include <memory>

namespace obre::test {

// A terminal session for tests: a child on a real pty, its output drawn by the real engine.
// SSH sessions start with the tab's own command line (rc file, control master) against the
// sshd fixture; the fixture's key and known hosts come first.
class PtyTerminal : public QObject, public SessionTerminal {
    Q_OBJECT
public:
    PtyTerminal();
    ~PtyTerminal() override;

    std::expected<void, QString> startSSH(const Session &session, const SshdFixture &sshd);
    std::expected<void, QString> startProgram(const QString &program, const QStringList &arguments);

    QString screenText() const;
    QByteArray output() const { return m_output; }
    QStringList sentToChild() const { return m_sent; }
    bool runbookDriving() const { return m_driving; }
    PtyProcess &pty() { return m_pty; }
    TerminalEngine &engine() { return m_engine; }
    // Ends the master connection the ssh child left behind.
    static void endMaster(const Session &session, const SshdFixture &sshd);

    void sendToChild(const QByteArray &bytes) override;
    QString lastScreenLine() const override;
    std::optional<QString> remoteSessionId() const override { return m_remoteSessionId; }
    void setRunbookDriving(bool driving) override { m_driving = driving; }
    bool isRunbookDriving() const override { return m_driving; }
    bool isAlternateScreen() const override { return m_engine.isAlternateScreen(); }
    void setStepObservers(std::function<void(const QByteArray &)> output,
                          std::function<void(std::optional<qint32>)> exit) override;
    QObject *lifetime() override { return this; }

    std::function<void(const QByteArray &)> onOutput; // every chunk, after the engine drew it
    // Writes an answer from the test itself (not counted as sent by the code under test).
    void type(const QByteArray &bytes) { m_pty.write(bytes); }

private:
    PtyProcess m_pty;
    TerminalEngine m_engine{24, 100};
    QByteArray m_output;
    QStringList m_sent;
    std::optional<QString> m_remoteSessionId;
    bool m_driving = false;
    std::function<void(const QByteArray &)> m_stepOutput;
    std::function<void(std::optional<qint32>)> m_stepExit;
};

} // namespace obre::test
