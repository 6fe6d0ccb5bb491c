#include "terminal/TerminalSession.h"

#include <QStringDecoder>

#include <cstring>

namespace obre {

TerminalSession::TerminalSession(QObject *parent)
    : PtySession(parent)
{
}

TerminalSession::~TerminalSession()
{
    releaseVaultAskpass();
}

void TerminalSession::releaseVaultAskpass()
{
    if (!m_vaultAskpass)
        return;
    m_vaultAskpass->cleanup(vaultAskpassTag);
    m_vaultAskpass.reset();
}

// ---- child output and exit ----

void TerminalSession::dataReceived(QByteArrayView bytes)
{
    PtySession::dataReceived(bytes);
    if (m_contextDetector && !bytes.isEmpty())
        m_contextDetector->feed(bytes);
    if (m_onPtyBytesObserved)
        m_onPtyBytesObserved(bytes);

    // A chunk that is not valid UTF-8 on its own (a character split between chunks) takes no
    // part in the text-based steps. Most chunks need no text at all: no prompt handler, and
    // nothing that could begin or continue a working-directory report.
    // While a runbook drives the tab the handler still sees the output (it decides nothing
    // then), so a prompt left on screen is classified once the runbook lets go.
    const bool wantsPrompts = bool(m_promptHandler);
    const bool wantsOsc7 = m_onPwdChange && mayHoldWorkingDirectory(bytes);
    const bool alternate = alternateScreenAfter(bytes, m_alternateScreen);
    if (!wantsPrompts && !wantsOsc7 && alternate == m_alternateScreen) {
        m_osc7.clear(); // what it kept cannot start a report: it holds no escape character
        return;
    }
    // The switch is plain ASCII: it counts whatever the chunk's text holds.
    m_alternateScreen = alternate;
    if (!bytes.isValidUtf8())
        return;
    if (!wantsPrompts && !wantsOsc7) {
        m_osc7.clear();
        return;
    }
    // Prompt handling reads only the last characters of the output; without a report to parse,
    // the chunk's end is all the text needed.
    const QString &text = decoded(wantsOsc7 ? bytes : promptTail(bytes));
    if (wantsPrompts)
        m_promptHandler(text.size() > promptTailBytes ? text.right(promptTailBytes) : text);
    if (m_onPwdChange)
        handleOsc7(text);
}

QByteArrayView TerminalSession::promptTail(QByteArrayView bytes)
{
    if (bytes.size() <= promptTailBytes)
        return bytes;
    qsizetype from = bytes.size() - promptTailBytes;
    while (from < bytes.size() && (quint8(bytes[from]) & 0xc0) == 0x80)
        ++from; // a character's first byte
    return bytes.sliced(from);
}

const QString &TerminalSession::decoded(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    m_decoded.resize(bytes.size());
    QChar *end = decoder.appendToBuffer(m_decoded.data(), bytes);
    m_decoded.truncate(end - m_decoded.constData());
    return m_decoded;
}

bool TerminalSession::mayHoldWorkingDirectory(QByteArrayView bytes) const
{
    // A report starts with its opener: one in the chunk; one across the chunk's start and the
    // text the parser kept (which holds a report still waiting for its end); or one begun by
    // the chunk's last bytes, for the next chunk to complete. An escape sequence of any other
    // kind at either end (coloured output is full of them) needs no text.
    static constexpr QByteArrayView opener("\x1b]7;");
    if (indexOfByRareByte(bytes, opener, 1) >= 0)
        return true;
    for (qsizetype length = 1; length < opener.size() && length <= bytes.size(); ++length)
        if (bytes.last(length) == opener.first(length))
            return true;
    const QString &kept = m_osc7.buffer();
    if (!kept.contains(QChar(0x1b)))
        return false;
    QByteArray junction = kept.toUtf8();
    junction.append(bytes.first(std::min<qsizetype>(bytes.size(), opener.size() - 1)));
    return junction.contains(opener);
}

void TerminalSession::handleOsc7(const QString &text)
{
    const QList<WorkingDirectoryReport> reports = m_osc7.feed(text);
    for (const WorkingDirectoryReport &report : reports) {
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                if (m_onPwdChange)
                    m_onPwdChange(report.path);
                if (m_contextDetector) {
                    const quint64 seq = m_contextDetector->takeSeq();
                    m_contextDetector->emitObservation(Observation::osc7(seq, report.host, report.path));
                }
            },
            Qt::QueuedConnection);
    }
}

void TerminalSession::processEnded(std::optional<int> exitCode)
{
    const std::optional<qint32> code = exitCode ? std::optional<qint32>(qint32(*exitCode)) : std::nullopt;
    if (m_contextDetector) {
        const quint64 seq = m_contextDetector->takeSeq();
        m_contextDetector->emitObservation(Observation::ptyExit(seq, code));
    }
    releaseVaultAskpass();
    if (m_onPtyExitObserved)
        m_onPtyExitObserved(code);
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
    if (!m_viewHasSize || m_viewHasSize()) {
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
