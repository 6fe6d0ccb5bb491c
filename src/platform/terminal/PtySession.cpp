#include "platform/terminal/PtySession.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>

namespace obre {

namespace {

// Output chunks from this size on go to the worker; typed echoes and prompts are parsed at once.
constexpr qsizetype kBackgroundChunk = 16 * 1024;
// The reader waits while this much is queued, so a flood can't pile up in memory.
constexpr qsizetype kQueueLimit = 1024 * 1024;
// The echo of a key comes after whatever output is queued: reading waits once the queue holds
// about this long of parsing, as the worker's pace shows (never less than kMinQueueLimit).
constexpr qint64 kQueueBudgetNs = 4'000'000;
constexpr qsizetype kMinQueueLimit = 16 * 1024;
// Output is queued in pieces of at most this size; the worker parses about this long of it at
// a time (at least kMinSlice), so a frame waits a millisecond or so for the worker to stop.
constexpr qsizetype kWorkerChunk = 32 * 1024;
constexpr qint64 kSliceNs = 1'000'000;
constexpr qsizetype kMinSlice = 2 * 1024;
// How long after a key the queue stays short: the keys of one burst of typing.
constexpr std::chrono::milliseconds kTypingSpell{2000};

QThreadPool &parserPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}

} // namespace

PtySession::PtySession(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<std::optional<int>>();
    // The engine speaks from the worker too: what it says takes effect on this thread.
    m_engine.setOutputHandler(
        [this](QByteArrayView bytes) { afterParse([this, reply = bytes.toByteArray()] { write(reply); }); });
    const auto direct = Qt::DirectConnection;
    connect(
        &m_engine, &TerminalEngine::titleChanged, this,
        [this](const QString &title) { afterParse([this, title] { emit titleChanged(title); }); }, direct);
    connect(
        &m_engine, &TerminalEngine::currentDirectoryReported, this,
        [this](const QString &url) { afterParse([this, url] { emit currentDirectoryReported(url); }); }, direct);
    connect(
        &m_engine, &TerminalEngine::bell, this, [this] { afterParse([this] { emit bell(); }); }, direct);
    connect(
        &m_engine, &TerminalEngine::cursorStyleChanged, this,
        [this] {
            afterParse([this] {
                m_childCursorStyle = true;
                emit cursorStyleChanged();
            });
        },
        direct);
    connect(
        &m_engine, &TerminalEngine::mouseModeChanged, this,
        [this](TerminalMouseMode mode) { afterParse([this, mode] { emit mouseModeChanged(mode); }); }, direct);
    connect(
        &m_engine, &TerminalEngine::alternateScreenChanged, this,
        [this](bool on) { afterParse([this, on] { emit alternateScreenChanged(on); }); }, direct);
}

PtySession::~PtySession()
{
    // The worker stops first; what the engine said meanwhile is moot now.
    stopWorker(true);
    // The program goes next, while the engine its last output would reach still exists.
    if (m_process) {
        m_process->disconnect(this);
        delete m_process;
    }
}

std::expected<void, PtyError> PtySession::start(const QString &program, const QStringList &arguments,
                                                const QProcessEnvironment &environment, const QString &workingDirectory)
{
    if (!m_process) {
        m_process = new PtyProcess(this);
        connect(m_process, &PtyProcess::dataReceived, this, [this](const QByteArray &bytes) { receive(bytes); });
        connect(m_process, &PtyProcess::finished, this, [this](int exitCode, int exitSignal) {
            processEnded(exitSignal != 0 ? std::nullopt : std::optional<int>(exitCode));
        });
    }
    settle();
    const auto started =
        m_process->start(program, arguments, environment, QSize(m_engine.columns(), m_engine.rows()), workingDirectory);
    releaseInput();
    return started;
}

void PtySession::terminate(int gracePeriodMs)
{
    settle();
    if (m_process)
        m_process->stop(gracePeriodMs);
}

void PtySession::processEnded(std::optional<int> exitCode)
{
    emit processFinished(exitCode);
}

void PtySession::receive(QByteArrayView bytes)
{
    dataReceived(bytes);
}

void PtySession::dataReceived(QByteArrayView bytes)
{
    parse(bytes);
}

void PtySession::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    settle();
    m_engine.feed(bytes);
    m_outputUnshown = true;
    emit outputArrived();
}

void PtySession::write(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_holdingInput) {
        m_heldInput += bytes;
        return;
    }
    sendData(bytes);
}

void PtySession::releaseInput()
{
    m_holdingInput = false;
    if (!m_heldInput.isEmpty())
        sendData(std::exchange(m_heldInput, {}));
}

void PtySession::sendData(QByteArrayView bytes)
{
    const QByteArray data = bytes.toByteArray();
    if (isRunning())
        m_process->write(data);
    emit dataSent(data);
}

void PtySession::resize(int rows, int columns)
{
    settle();
    if (rows == m_engine.rows() && columns == m_engine.columns())
        return;
    m_engine.resize(rows, columns);
    if (isRunning())
        m_process->resize(QSize(columns, rows));
}

void PtySession::watchForAnswer(int windowMs)
{
    std::lock_guard lock(m_parseMutex);
    m_answerFrom = m_receivedTotal;
    m_answerUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(windowMs);
    m_typingUntil = std::chrono::steady_clock::now() + kTypingSpell;
}

qsizetype PtySession::readLimitLocked() const
{
    // A short queue only while the user types: otherwise a flood reads in big pieces, as fast
    // as it can.
    return std::chrono::steady_clock::now() < m_typingUntil ? m_readLimit : kQueueLimit;
}

void PtySession::parse(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    {
        std::unique_lock lock(m_parseMutex);
        m_receivedTotal += bytes.size();
        // While output streams in (what came before is not shown yet, or still queued) every
        // chunk goes to the worker, after what is queued.
        if (m_parsing || !m_parseQueue.empty() || m_outputUnshown || bytes.size() >= kBackgroundChunk) {
            m_queuedBytes += bytes.size();
            // In pieces of kWorkerChunk at most, however much one read brought.
            for (QByteArrayView rest = bytes; !rest.isEmpty();) {
                if (m_parseQueue.empty() || m_parseQueue.back().size() >= kWorkerChunk)
                    m_parseQueue.emplace_back();
                QByteArray &piece = m_parseQueue.back();
                const qsizetype take = std::min(rest.size(), kWorkerChunk - piece.size());
                piece.append(rest.data(), take);
                rest = rest.sliced(take);
            }
            if (!m_parsing)
                startWorker();
            if (m_queuedBytes >= kQueueLimit || (isRunning() && m_queuedBytes >= readLimitLocked())) {
                if (isRunning()) {
                    // A flood: stop reading until the worker catches up, rather than holding
                    // this thread (and the keys, the window) while it does.
                    m_readingPaused = true;
                    m_process->setReadingPaused(true);
                } else {
                    m_parseChanged.wait(lock, [this] { return m_queuedBytes < kQueueLimit; });
                }
            }
            lock.unlock();
            m_outputUnshown = true;
            emit outputArrived();
            return;
        }
    }
    settle(); // effects of earlier output first
    m_engine.feed(bytes);
    {
        std::lock_guard lock(m_parseMutex);
        m_parsedTotal = m_receivedTotal;
    }
    m_outputUnshown = true;
    emit outputArrived();
}

void PtySession::startWorker() const
{
    m_parsing = true;
    parserPool().start([self = const_cast<PtySession *>(this)] { self->parseOnWorker(); });
}

void PtySession::parseOnWorker()
{
    for (;;) {
        QByteArray batch;
        {
            std::lock_guard guard(m_parseMutex);
            if (m_parseQueue.empty() || m_pauseRequested) {
                m_parsing = false;
                // What the engine said (replies to the program above all) takes effect soon,
                // whether or not a view comes to settle it.
                if (!m_afterParse.empty() && !m_settlePosted) {
                    m_settlePosted = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            {
                                std::lock_guard posted(m_parseMutex);
                                m_settlePosted = false;
                            }
                            settle();
                        },
                        Qt::QueuedConnection);
                }
                m_parseChanged.notify_all();
                return;
            }
            QByteArray &front = m_parseQueue.front();
            if (front.size() > m_sliceLimit) {
                batch = front.first(m_sliceLimit);
                front.remove(0, m_sliceLimit);
            } else {
                batch = std::move(front);
                m_parseQueue.pop_front();
            }
            m_queuedBytes -= batch.size();
            if (m_readingPaused && m_queuedBytes < readLimitLocked() / 2)
                resumeReadingSoon();
            m_parseChanged.notify_all();
        }
        const auto started = std::chrono::steady_clock::now();
        m_engine.feed(batch);
        const auto parsed = std::chrono::steady_clock::now();
        std::lock_guard guard(m_parseMutex);
        if (batch.size() >= kMinSlice) {
            // The pace of this output sets how much may wait ahead of the next key's echo, and
            // how much the worker takes at a time.
            const double ns = double(
                std::max<qint64>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(parsed - started).count()));
            const double bytesPerNs = double(batch.size()) / ns;
            m_readLimit =
                std::clamp<qsizetype>(qsizetype(bytesPerNs * double(kQueueBudgetNs)), kMinQueueLimit, kQueueLimit);
            m_sliceLimit = std::clamp<qsizetype>(qsizetype(bytesPerNs * double(kSliceNs)), kMinSlice, kWorkerChunk);
        }
        m_parsedTotal += batch.size();
        if (m_parsedTotal > m_answerFrom && parsed < m_answerUntil && !m_answerPosted) {
            m_answerPosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    {
                        std::lock_guard posted(m_parseMutex);
                        m_answerPosted = false;
                    }
                    emit answerParsed();
                },
                Qt::QueuedConnection);
        }
    }
}

void PtySession::resumeReadingSoon() const
{
    if (m_resumePosted)
        return;
    m_resumePosted = true;
    QMetaObject::invokeMethod(
        const_cast<PtySession *>(this),
        [this] {
            bool resume = false;
            {
                std::lock_guard lock(m_parseMutex);
                m_resumePosted = false;
                resume = m_readingPaused && m_queuedBytes < readLimitLocked();
                if (resume)
                    m_readingPaused = false;
            }
            if (resume && m_process)
                m_process->setReadingPaused(false);
        },
        Qt::QueuedConnection);
}

void PtySession::afterParse(std::function<void()> effect)
{
    if (QThread::currentThread() == thread()) {
        effect();
        return;
    }
    std::lock_guard lock(m_parseMutex);
    m_afterParse.push_back(std::move(effect));
}

std::vector<std::function<void()>> PtySession::stopWorker(bool pause) const
{
    std::vector<std::function<void()>> effects;
    std::unique_lock lock(m_parseMutex);
    m_pauseRequested = pause;
    m_parseChanged.wait(lock, [this] { return !m_parsing; });
    m_pauseRequested = false;
    effects.swap(m_afterParse);
    return effects;
}

void PtySession::settle() const
{
    // What the engine said from the worker (title, modes, replies to the program) takes effect
    // now, in order, as if the output had been parsed here; then what a frame left queued.
    for (const auto &effect : stopWorker(false))
        effect();
    std::deque<QByteArray> rest;
    {
        std::lock_guard lock(m_parseMutex);
        rest.swap(m_parseQueue);
        m_queuedBytes = 0;
        if (m_readingPaused)
            resumeReadingSoon();
        m_parseChanged.notify_all();
    }
    for (const QByteArray &chunk : rest)
        const_cast<TerminalEngine &>(m_engine).feed(chunk);
    std::lock_guard lock(m_parseMutex);
    m_parsedTotal = m_receivedTotal;
}

void PtySession::settleForFrame() const
{
    for (const auto &effect : stopWorker(true))
        effect();
}

void PtySession::resumeParsing() const
{
    std::lock_guard lock(m_parseMutex);
    if (!m_parsing && !m_parseQueue.empty())
        startWorker();
}

} // namespace obre

#include "moc_PtySession.cpp"
