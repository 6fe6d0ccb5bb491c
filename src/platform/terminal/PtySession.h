#pragma once

#include "platform/PtyProcess.h"
#include "platform/terminal/TerminalEngine.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace obre {

// A terminal without its display: the emulator's engine and the program on its
// pseudo-terminal (or whatever an owner wires to receive() and dataSent()). Views attach to
// show it and type into it; it runs on while none is attached and ends when destroyed (which
// hangs up on the program's process group without waiting for it).
//
// Output arriving in bulk is parsed on a worker thread; engine() and settle() wait for it.
// What the engine says meanwhile (title, modes, replies to the program) takes effect on this
// object's thread, in order, at the next settle, and its signals are emitted from there.
class PtySession : public QObject {
    Q_OBJECT
public:
    explicit PtySession(QObject *parent = nullptr);
    ~PtySession() override;

    // The engine, once it has consumed all output received so far.
    TerminalEngine &engine()
    {
        settle();
        return m_engine;
    }
    const TerminalEngine &engine() const
    {
        settle();
        return m_engine;
    }
    // The engine as it is, for callers that have settled it themselves.
    const TerminalEngine &settledEngine() const { return m_engine; }
    TerminalEngine &settledEngine() { return m_engine; }

    // Runs a program on a pseudo-terminal of the engine's grid size.
    std::expected<void, PtyError> start(const QString &program, const QStringList &arguments,
                                        const QProcessEnvironment &environment, const QString &workingDirectory = {});
    bool isRunning() const { return m_process && m_process->isRunning(); }
    // The program's pid (also its process group), 0 when none runs.
    pid_t processId() const { return m_process ? m_process->pid() : 0; }
    // Hangs up on the program's process group, and kills it after the grace period.
    void terminate(int gracePeriodMs = 500);

    // Output of the program: passes through dataReceived() on its way to the engine.
    void receive(QByteArrayView bytes);
    // Into the engine at once (after what is queued), as if the program had printed it.
    void feed(QByteArrayView bytes);
    // To the program (through sendData()), or held while input is held.
    void write(QByteArrayView bytes);
    // Input written from now on waits until releaseInput(), which sends it.
    void holdInput() { m_holdingInput = true; }
    void releaseInput();

    // The grid of the engine and of the program's terminal.
    void resize(int rows, int columns);

    // Waits for the worker to consume everything received, then lets what the engine said
    // meanwhile take effect.
    void settle() const;
    // The same for painting a frame: the worker stops after the chunk it is parsing, and what
    // is still queued waits for resumeParsing() (the screen is consistent, not necessarily
    // complete). Until then, engine reads are the caller's own.
    void settleForFrame() const;
    // After a frame: the worker goes on with what is queued.
    void resumeParsing() const;

    // Typed input went to the program: for `windowMs` from now, answerParsed() follows the
    // worker's pieces of what arrives after it, the answer (an echo, a prompt) among them.
    void watchForAnswer(int windowMs);

    // Whether output arrived since a view last showed it (see outputShown): while it has,
    // further output is parsed on the worker rather than on this thread.
    void outputShown() { m_outputUnshown = false; }
    // Whether the program set its own cursor style since the last reset.
    bool childSetCursorStyle() const { return m_childCursorStyle; }
    void resetChildCursorStyle() { m_childCursorStyle = false; }

signals:
    // Output reached the engine (or is being parsed): a view repaints.
    void outputArrived();
    // The worker parsed output that came after the input of watchForAnswer.
    void answerParsed();
    void titleChanged(const QString &title);
    void currentDirectoryReported(const QString &url);
    void bell();
    void alternateScreenChanged(bool on);
    void cursorStyleChanged();
    void mouseModeChanged(TerminalMouseMode mode);
    // Every byte sendData() passes on (to the program, when one runs).
    void dataSent(const QByteArray &bytes);
    // From the base processEnded(): the exit code, absent when a signal ended the program.
    void processFinished(std::optional<int> exitCode);

protected:
    // Every chunk of program output; the base parses it. Overrides see the bytes before the
    // parser does and call the base to show them.
    virtual void dataReceived(QByteArrayView bytes);
    // Every byte for the program: keys, pastes, mouse reports, the engine's replies.
    virtual void sendData(QByteArrayView bytes);
    // The program ended, after all its output has been received.
    virtual void processEnded(std::optional<int> exitCode);

private:
    void parse(QByteArrayView bytes);
    void parseOnWorker();
    // Starts the worker on what is queued; the parse mutex is held.
    void startWorker() const;
    // Waits for the worker to stop, then hands out what the engine said; with `pause` the
    // worker stops after its current chunk rather than when the queue is empty.
    std::vector<std::function<void()>> stopWorker(bool pause) const;
    // Reading the child's output resumes once the worker has caught up; the parse mutex is held.
    void resumeReadingSoon() const;
    qsizetype readLimitLocked() const; // with m_parseMutex held
    // Runs an effect of something the engine signalled: at once on this thread, else (from the
    // worker) at the next settle.
    void afterParse(std::function<void()> effect);

    TerminalEngine m_engine;
    PtyProcess *m_process = nullptr;
    QByteArray m_heldInput;
    bool m_holdingInput = false;
    bool m_outputUnshown = false;
    bool m_childCursorStyle = false;

    mutable std::mutex m_parseMutex;
    mutable std::condition_variable m_parseChanged;
    mutable std::deque<QByteArray> m_parseQueue; // output the worker has yet to take
    mutable qsizetype m_queuedBytes = 0;
    mutable qsizetype m_readLimit = 1024 * 1024; // queued bytes at which reading waits, by the worker's pace
    mutable qsizetype m_sliceLimit = 32 * 1024;  // bytes the worker parses at a time, by its pace
    // Bytes given to the parser so far and bytes it has parsed; output after m_answerFrom (until
    // m_answerUntil, on the steady clock) is the answer to typed input.
    qint64 m_receivedTotal = 0;
    mutable qint64 m_parsedTotal = 0;
    qint64 m_answerFrom = 0;
    std::chrono::steady_clock::time_point m_answerUntil{};
    std::chrono::steady_clock::time_point m_typingUntil{}; // the queue is kept short until then
    mutable bool m_answerPosted = false;
    mutable bool m_parsing = false;                          // the worker owns the engine
    mutable bool m_pauseRequested = false;                   // the worker stops after its chunk
    mutable bool m_settlePosted = false;                     // a settle is queued on this thread
    mutable bool m_readingPaused = false;                    // the queue is full: the child waits
    mutable bool m_resumePosted = false;                     // a resume of reading is queued
    mutable std::vector<std::function<void()>> m_afterParse; // see afterParse
};

} // namespace obre
