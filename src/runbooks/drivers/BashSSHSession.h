#pragma once

#include "runbooks/drivers/RunbookDriver.h"
#include "runbooks/drivers/StepStreamSplitter.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>

namespace obre {

class ProcessRunner;
class BashSSHSessionRun;

// The bash steps of one target through one ssh ("bash -s") and one remote shell. That shell
// reads the steps as framed records on its standard input and runs each in a subshell of a
// process group of its own with no input, its variables set only there; it prints a mark on
// both streams as each step ends, with the step's status, so output and status stay per step.
// When this side's ssh goes away the step running on the host gets SIGTERM, then SIGKILL.
class BashSSHSession final : public QObject,
                             public RunbookDriverSession,
                             public std::enable_shared_from_this<BashSSHSession> {
public:
    struct Launch {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
        std::chrono::milliseconds killGrace{3000};
        QString host; // for the classification of ssh's own failures
    };

    explicit BashSSHSession(Launch launch);
    ~BashSSHSession() override;

    bool accepts(const RunbookDriverRequest &request) const override;
    std::shared_ptr<RunbookDriverRun> send(const RunbookDriverRequest &request, bool ahead,
                                           RunbookDriverSink sink) override;
    bool neverBegan(const QUuid &correlationId) const override;
    void openLogin() override;

    // The remote shell's program: what ssh's standard input carries first. `mark` is the
    // session's random word.
    static QByteArray remoteProgram(const QByteArray &mark);
    // One step's record for that program; refuses a variable name that is not a shell name.
    static std::expected<QByteArray, QString> record(const RunbookDriverRequest &request, bool ahead);

private:
    friend class BashSSHSessionRun;
    struct Entry;

    void start();
    void sawOutput(const QByteArray &chunk, bool isStdout);
    void settle();
    // Ends the ssh: the running step ends as `how`, the ones not begun never ran.
    void endAll(std::optional<RunbookDriverFailure> how);
    void cancelRun(const BashSSHSessionRun *run);
    void timedOut(const QUuid &id);
    void processEnded(int exitStatus, bool exited);

    Launch m_launch;
    QByteArray m_mark;
    StepStreamSplitter m_out;
    StepStreamSplitter m_err;
    QPointer<ProcessRunner> m_child;
    QList<std::shared_ptr<Entry>> m_entries;
    QSet<QUuid> m_neverBegan;
    QByteArray m_stderrTail;
    bool m_ended = false;
};

} // namespace obre
