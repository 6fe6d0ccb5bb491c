#include "terminal/TerminalSession.h"

#include <QStringDecoder>

#include <cstring>

namespace obre {

TerminalSession::TerminalSession(QObject *parent)
    : PtySession(parent)
{
}

TerminalSession::~TerminalSession() = default;

// ---- child output and exit ----

void TerminalSession::dataReceived(QByteArrayView bytes)
{
    PtySession::dataReceived(bytes);
    if (contextDetector && !bytes.isEmpty()) {
        for (char byte : bytes)
            contextDetector->feed(quint8(byte));
    }
    if (onPtyBytesObserved)
        onPtyBytesObserved(bytes);

    // A chunk that is not valid UTF-8 on its own (a character split between chunks) takes no
    // part in the text-based steps. Most chunks need no text at all: no prompt handler, and
    // nothing that could begin or continue a working-directory report.
    const bool wantsPrompts = promptHandler && !isRunbookDriving;
    const bool wantsOsc7 = onPwdChange && mayHoldWorkingDirectory(bytes);
    const bool alternate = alternateScreenAfter(bytes, isAlternateScreen);
    if (!wantsPrompts && !wantsOsc7 && alternate == isAlternateScreen) {
        m_osc7.clear(); // what it kept cannot start a report: it holds no escape character
        return;
    }
    if (!bytes.isValidUtf8())
        return;
    isAlternateScreen = alternate;
    if (!wantsPrompts && !wantsOsc7) {
        m_osc7.clear();
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    m_decoded.resize(bytes.size());
    QChar *end = decoder.appendToBuffer(m_decoded.data(), bytes);
    m_decoded.truncate(end - m_decoded.constData());
    const QString &text = m_decoded;
    if (wantsPrompts)
        promptHandler(text);
    if (onPwdChange)
        handleOsc7(text);
}

bool TerminalSession::mayHoldWorkingDirectory(QByteArrayView bytes) const
{
    // A report starts with ESC: one in the chunk's last bytes may open a report that the next
    // chunk completes, and one kept from before may be waiting for its end.
    static constexpr char opener[] = "\x1b]7;";
    const QByteArrayView end = bytes.last(std::min<qsizetype>(bytes.size(), 3));
    return m_osc7.buffer().contains(QChar(0x1b)) || end.contains('\x1b')
        || memmem(bytes.data(), size_t(bytes.size()), opener, 4) != nullptr;
}

void TerminalSession::handleOsc7(const QString &text)
{
    const QList<WorkingDirectoryReport> reports = m_osc7.feed(text);
    for (const WorkingDirectoryReport &report : reports) {
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                if (onPwdChange)
                    onPwdChange(report.path);
                if (contextDetector) {
                    const quint64 seq = contextDetector->takeSeq();
                    contextDetector->emitObservation(Observation::osc7(seq, report.host, report.path));
                }
            },
            Qt::QueuedConnection);
    }
}

void TerminalSession::processEnded(std::optional<int> exitCode)
{
    const std::optional<qint32> code = exitCode ? std::optional<qint32>(qint32(*exitCode)) : std::nullopt;
    if (contextDetector) {
        const quint64 seq = contextDetector->takeSeq();
        contextDetector->emitObservation(Observation::ptyExit(seq, code));
    }
    if (vaultAskpass) {
        vaultAskpass->cleanup(QStringLiteral("ssh-vault"));
        vaultAskpass.reset();
    }
    if (onPtyExitObserved)
        onPtyExitObserved(code);
    PtySession::processEnded(exitCode);
}

// ---- start ----

void TerminalSession::setLaunch(Launch launch)
{
    if (launch == m_launch)
        return;
    m_launch = launch;
    emit launchChanged(launch);
}

void TerminalSession::startWhenPlaced(std::function<void()> start)
{
    if (!viewHasSize || viewHasSize()) {
        start();
        return;
    }
    m_pendingStart = std::move(start);
    holdInput();
    emit startDeferred();
}

void TerminalSession::runPendingStart()
{
    if (!m_pendingStart)
        return;
    const auto start = std::exchange(m_pendingStart, nullptr);
    start();
    releaseInput();
}

void TerminalSession::clearScreenAndScrollback()
{
    PtySession::feed(QByteArrayView("\x1b[3J\x1b[H\x1b[2J"));
}

} // namespace obre

#include "moc_TerminalSession.cpp"
