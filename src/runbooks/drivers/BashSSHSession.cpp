#include "runbooks/drivers/BashSSHSession.h"

#include "platform/ProcessRunner.h"
#include "runbooks/drivers/BashSSHDriver.h"
#include "terminal/ConnectivityFailureCause.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace obre {

namespace {

constexpr qsizetype sessionStderrCap = 8192;
constexpr int sessionSshFailureStatus = 255;
// A record's text is read by the remote shell a byte at a time: longer scripts run on their own.
constexpr qsizetype longestScript = 256 * 1024;

QByteArray randomMark()
{
    QByteArray mark = "\x1f" "obre-";
    for (int i = 0; i < 4; ++i)
        mark += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    return mark;
}

} // namespace

class BashSSHSessionRun final : public RunbookDriverRun {
public:
    BashSSHSessionRun(RunbookDriverSink sink, std::weak_ptr<BashSSHSession> session)
        : m_emitter(std::move(sink))
        , m_session(std::move(session))
    {
    }

    void cancel() override
    {
        if (m_emitter.isFinished())
            return;
        m_emitter.finish(std::nullopt, RunbookDriverFailure::cancelled());
        if (auto session = m_session.lock())
            session->cancelRun(this);
    }

    RunbookDriverEmitter m_emitter;

private:
    std::weak_ptr<BashSSHSession> m_session;
};

struct BashSSHSession::Entry {
    QUuid id;
    std::shared_ptr<BashSSHSessionRun> run;
    std::chrono::milliseconds timeout{0};
    QString command; // shown as the step begins
    QTimer *timer = nullptr;
    bool began = false; // on either stream: the command is shown and its time limit runs
    bool outBegan = false;
    bool errBegan = false;
    bool skipped = false;
    bool outEnded = false;
    bool errEnded = false;
    int status = 0;

    bool ended() const { return outEnded && errEnded; }
};

BashSSHSession::BashSSHSession(Launch launch)
    : m_launch(std::move(launch))
    , m_mark(randomMark())
    , m_out(m_mark)
    , m_err(m_mark)
{
}

BashSSHSession::~BashSSHSession()
{
    for (const auto &entry : std::as_const(m_entries))
        delete entry->timer;
    // Deleted later as the last handle may go inside the runner's own signal; its end closes
    // the ssh, and the host ends what still runs there.
    if (m_child) {
        m_child->disconnect(this);
        m_child->setParent(nullptr);
        m_child->deleteLater();
    }
}

QByteArray BashSSHSession::remoteProgram(const QByteArray &mark)
{
    // The left side copies the input to the runner and, when it ends, ends the group of the
    // step running then. The runner reads each record's lengths, flags and expected statuses,
    // then exactly that many bytes (in the C locale, so bytes and characters are one) of
    // variables and script. A step sent ahead is skipped after a failure that stops the target.
    QByteArray quoted = mark;
    quoted.replace('\x1f', "'$'\\x1f''");
    // The running step's group goes to a file of the session's own, made by the shell itself
    // (noclobber: never a file or link that was there before).
    const QByteArray groupFile = "${TMPDIR:-/tmp}/" + QByteArray(mark).replace('\x1f', "") + ".g";
    return "{ _rb_f=" + groupFile + "; set -C; { : >\"$_rb_f\"; } 2>/dev/null || exit 125; set +C; _rb_m='" + quoted
           + "'; { cat; { read -r _rb_g <\"$_rb_f\"; if [ -n \"$_rb_g\" ]; then kill -TERM -- -$_rb_g "
             "&& { sleep 3; kill -KILL -- -$_rb_g; }; fi; } >/dev/null 2>&1; } | { if [ \"${LC_ALL+x}\" ]; then _rb_l=1 "
             "_rb_lv=$LC_ALL; else _rb_l=; fi; LC_ALL=C; _rb_x=0; while IFS=' ' read -r _rb_vl _rb_sl _rb_stop "
             "_rb_ahead _rb_codes; do _rb_v=; _rb_s=; [ \"$_rb_vl\" -gt 0 ] && IFS= read -r -N \"$_rb_vl\" _rb_v; "
             "[ \"$_rb_sl\" -gt 0 ] && IFS= read -r -N \"$_rb_sl\" _rb_s; if [ \"$_rb_ahead\" = 1 ] && "
             "[ \"$_rb_x\" = 1 ]; then printf '%sS\\n' \"$_rb_m\"; printf '%sS\\n' \"$_rb_m\" >&2; continue; fi; "
             "_rb_x=0; printf '%sB\\n' \"$_rb_m\"; printf '%sB\\n' \"$_rb_m\" >&2; set -m; ( set +m; if [ -n \"$_rb_l\" ]; then LC_ALL=$_rb_lv; "
             "else unset LC_ALL; fi; eval \"$_rb_v\"; unset _rb_v; eval \"$_rb_s\" ) </dev/null & _rb_p=$!; set +m; "
             "printf '%s' \"$_rb_p\" >\"$_rb_f\"; wait \"$_rb_p\"; _rb_rc=$?; printf '%sE%s\\n' \"$_rb_m\" "
             "\"$_rb_rc\"; printf '%sE%s\\n' \"$_rb_m\" \"$_rb_rc\" >&2; if [ \"$_rb_stop\" = 1 ]; then case "
             "\",$_rb_codes,\" in *\",$_rb_rc,\"*) ;; *) _rb_x=1;; esac; fi; done; }; rm -f \"$_rb_f\"; }\n";
}

std::expected<QByteArray, QString> BashSSHSession::record(const RunbookDriverRequest &request, bool ahead)
{
    auto variables = BashSSHDriver::exports(request);
    if (!variables)
        return std::unexpected(variables.error());
    const QByteArray script = request.scriptBody.toUtf8();
    QByteArrayList codes;
    for (const qint32 code : request.step.expectedExitCodes)
        codes << QByteArray::number(code);
    // An empty list accepts no status, as the executor judges it: a word no status matches.
    if (codes.isEmpty())
        codes << "-";
    return QByteArray::number(variables->size()) + ' ' + QByteArray::number(script.size()) + ' '
           + (request.step.stopOnFailure ? '1' : '0') + ' ' + (ahead ? '1' : '0') + ' ' + codes.join(',') + '\n'
           + *variables + script;
}

bool BashSSHSession::accepts(const RunbookDriverRequest &request) const
{
    if (m_ended || request.target.kind != RunbookResolvedTarget::Kind::session || request.commandWords)
        return false;
    for (const ResolvedCredential &credential : request.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::sshAskpass)
            return false;
    }
    // No shell variable holds a NUL byte.
    const QByteArray script = request.scriptBody.toUtf8();
    return script.size() <= longestScript && !script.contains('\0');
}

bool BashSSHSession::neverBegan(const QUuid &correlationId) const
{
    return m_neverBegan.contains(correlationId);
}

void BashSSHSession::openLogin()
{
    if (!m_child && !m_ended)
        start();
}

std::shared_ptr<RunbookDriverRun> BashSSHSession::send(const RunbookDriverRequest &request, bool ahead,
                                                       RunbookDriverSink sink)
{
    auto run = std::make_shared<BashSSHSessionRun>(std::move(sink), weak_from_this());
    auto bytes = record(request, ahead);
    if (!bytes) {
        run->m_emitter.finish(std::nullopt, RunbookDriverFailure::launchFailed(bytes.error()));
        return run;
    }
    if (m_ended || !accepts(request)) {
        m_neverBegan.insert(request.correlationId);
        run->m_emitter.finish(std::nullopt, RunbookDriverFailure::launchFailed(
                                                QStringLiteral("the shared login ended before the step began")));
        return run;
    }
    auto entry = std::make_shared<Entry>();
    entry->id = request.correlationId;
    entry->run = run;
    entry->command = BashSSHDriver::commandText(request);
    entry->timeout = std::chrono::seconds(std::max<qint64>(1, request.step.timeoutSeconds));
    m_entries << entry;
    if (!m_child)
        start();
    if (m_child)
        m_child->write(*bytes);
    return run;
}

void BashSSHSession::start()
{
    ProcessSpec spec;
    spec.program = m_launch.program;
    spec.arguments = m_launch.arguments;
    spec.environment = m_launch.environment;
    spec.input = remoteProgram(m_mark);
    spec.holdInputOpen = true;
    spec.killGrace = m_launch.killGrace;
    spec.keepOutput = false;
    m_child = new ProcessRunner(std::move(spec), this);
    connect(m_child, &ProcessRunner::standardOutputReady, this,
            [this](const QByteArray &chunk) { sawOutput(chunk, true); });
    connect(m_child, &ProcessRunner::standardErrorReady, this, [this](const QByteArray &chunk) {
        m_stderrTail += chunk;
        if (m_stderrTail.size() > sessionStderrCap)
            m_stderrTail = m_stderrTail.right(sessionStderrCap);
        sawOutput(chunk, false);
    });
    connect(m_child, &ProcessRunner::finished, this, [this](const ProcessResult &result) {
        processEnded(result.exitCode, result.exit == ProcessExit::exited);
    });
    m_child->start();
}

void BashSSHSession::sawOutput(const QByteArray &chunk, bool isStdout)
{
    using Kind = StepStreamSplitter::Piece::Kind;
    // Keeps the session alive through a sink that lets the last handle go.
    const auto keep = shared_from_this();
    const QList<StepStreamSplitter::Piece> pieces = (isStdout ? m_out : m_err).take(chunk);
    for (const StepStreamSplitter::Piece &piece : pieces) {
        const auto current = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const auto &entry) {
            return isStdout ? !entry->outEnded : !entry->errEnded;
        });
        if (current == m_entries.cend())
            continue; // nothing runs: a left-over background process of an ended step
        Entry &entry = **current;
        switch (piece.kind) {
        case Kind::output:
            // What a stream carries before its own begin mark is a left-over of an ended step.
            if (isStdout ? entry.outBegan : entry.errBegan)
                entry.run->m_emitter.emitEvent(isStdout ? RunbookDriverEvent::stdOut(piece.bytes)
                                                        : RunbookDriverEvent::stdErr(piece.bytes));
            break;
        case Kind::began:
            // The two streams come through two pipes: either mark may be read first.
            (isStdout ? entry.outBegan : entry.errBegan) = true;
            if (!entry.began) {
                entry.began = true;
                entry.run->m_emitter.emitEvent(RunbookDriverEvent::command(entry.command));
                entry.timer = new QTimer;
                entry.timer->setSingleShot(true);
                const QUuid id = entry.id;
                connect(entry.timer, &QTimer::timeout, this, [this, id] { timedOut(id); });
                entry.timer->start(entry.timeout);
            }
            break;
        case Kind::ended:
            entry.status = piece.status;
            (isStdout ? entry.outEnded : entry.errEnded) = true;
            break;
        case Kind::skipped:
            entry.skipped = true;
            (isStdout ? entry.outEnded : entry.errEnded) = true;
            break;
        }
    }
    settle();
}

// Hands out, in order, the steps whose two streams have both ended.
void BashSSHSession::settle()
{
    while (!m_entries.isEmpty() && m_entries.first()->ended()) {
        const std::shared_ptr<Entry> entry = m_entries.takeFirst();
        delete std::exchange(entry->timer, nullptr);
        if (entry->skipped)
            entry->run->m_emitter.finish(std::nullopt, RunbookDriverFailure::cancelled());
        else
            entry->run->m_emitter.finish(entry->status, std::nullopt);
    }
}

void BashSSHSession::endAll(std::optional<RunbookDriverFailure> how)
{
    m_ended = true;
    const QList<std::shared_ptr<Entry>> entries = std::exchange(m_entries, {});
    for (const auto &entry : entries) {
        delete std::exchange(entry->timer, nullptr);
        if (entry->began) {
            entry->run->m_emitter.finish(std::nullopt, how.value_or(RunbookDriverFailure::cancelled()));
        } else {
            m_neverBegan.insert(entry->id);
            entry->run->m_emitter.finish(std::nullopt, RunbookDriverFailure::launchFailed(
                                                           QStringLiteral("the shared login ended before the step began")));
        }
    }
    if (m_child && m_child->isRunning())
        m_child->cancel();
}

// The remote shell can't be told to pass over one step: a cancel ends the session.
void BashSSHSession::cancelRun(const BashSSHSessionRun *run)
{
    const auto keep = shared_from_this();
    if (std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const auto &entry) { return entry->run.get() == run; }))
        endAll(RunbookDriverFailure::cancelled());
}

void BashSSHSession::timedOut(const QUuid &id)
{
    const auto keep = shared_from_this();
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->id == id && entry->began) {
            entry->run->m_emitter.finish(std::nullopt, RunbookDriverFailure::timedOut());
            break;
        }
    }
    endAll(RunbookDriverFailure::timedOut());
}

void BashSSHSession::processEnded(int exitStatus, bool exited)
{
    const auto keep = shared_from_this();
    m_ended = true;
    std::optional<RunbookDriverFailure> how;
    const qint32 status = exited ? exitStatus : -1;
    if (status == sessionSshFailureStatus) {
        const auto classified = classifyConnectivityFailure(QString::fromUtf8(m_stderrTail), status,
                                                            QStringLiteral("runbook:ssh:") + m_launch.host);
        if (classified.cause != ConnectivityFailureCause::unknown)
            how = RunbookDriverFailure::connectionFailed(classified.message, classified.cause);
    }
    if (!how)
        how = RunbookDriverFailure::launchFailed(
            QStringLiteral("the shared login ended during the step (status %1)").arg(status));
    endAll(how);
}

} // namespace obre
