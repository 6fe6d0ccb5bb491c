#include "terminal/TerminalContextDetector.h"

#include "platform/terminal/TerminalUtf8.h"
#include "terminal/ContextObservation.h"
#include "terminal/ShellPrompts.h"

#include <QStringDecoder>

namespace obre {

namespace {

constexpr quint8 esc = 0x1b;
constexpr quint8 bel = 0x07;

// The bytes as text, or nothing when they are not valid UTF-8.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The line without colour and cursor sequences and blanks at its end.
QByteArrayView withoutTrailingSequences(QByteArrayView line)
{
    for (;;) {
        while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        // A CSI sequence ends in a byte 0x40…0x7E after ESC "[" and parameter bytes.
        if (line.isEmpty() || quint8(line.back()) < 0x40 || quint8(line.back()) > 0x7e)
            return line;
        qsizetype i = line.size() - 2;
        while (i >= 0 && quint8(line[i]) >= 0x20 && quint8(line[i]) <= 0x3f)
            --i;
        if (i < 1 || line[i] != '[' || quint8(line[i - 1]) != esc)
            return line;
        line.truncate(i - 1);
    }
}

} // namespace

TerminalContextDetector::TerminalContextDetector(const QUuid &sessionId, ShellPrompts *prompts)
    : sessionId(sessionId)
    , m_prompts(prompts)
{
    m_oscPayload.reserve(maxOscPayload);
    m_lineTail.reserve(maxLine);
    m_promptCapture.reserve(maxPrompt);
    if (m_prompts)
        m_prompts->attach(sessionId, this);
}

TerminalContextDetector::~TerminalContextDetector()
{
    if (m_prompts)
        m_prompts->detach(sessionId, this);
}

void TerminalContextDetector::feed(QByteArrayView chunk)
{
    const char *at = chunk.data();
    const char *const end = at + chunk.size();
    while (at < end) {
        if (m_oscState != OscState::idle) {
            step(quint8(*at++));
            continue;
        }
        // Outside sequences, a run up to the next line end or OSC opener is plain text of the
        // line (an ESC before anything else is kept with what follows it, as step would keep
        // them): taken at once rather than byte by byte (most of a flood of output). The
        // controls among it are looked for a word at a time.
        const char *run = at;
        const size_t size = size_t(end - run);
        size_t i = 0;
        for (;; ++i) {
            i = utf8::controlAt(run, i, size);
            if (i == size || run[i] == '\n' || run[i] == '\r')
                break;
            if (run[i] == char(esc) && (i + 1 == size || run[i + 1] == ']'))
                break;
        }
        at = run + i;
        if (at > run)
            appendToLine(QByteArrayView(run, at - run));
        if (at < end)
            step(quint8(*at++));
    }
}

void TerminalContextDetector::appendToLine(QByteArrayView text)
{
    if (m_capturingPrompt && m_promptCapture.size() < maxPrompt)
        m_promptCapture.append(text.first(std::min(text.size(), maxPrompt - m_promptCapture.size())));
    if (m_lineTail.size() < maxLine)
        m_lineTail.append(text.first(std::min(text.size(), maxLine - m_lineTail.size())));
}

void TerminalContextDetector::step(quint8 byte)
{
    switch (m_oscState) {
    case OscState::idle:
        if (byte == esc)
            m_oscState = OscState::sawEsc;
        else
            lineStep(byte);
        return;
    case OscState::sawEsc:
        if (byte == ']') {
            m_oscPayload.resize(0);
            m_oscState = OscState::insideOsc;
        } else if (byte == esc) {
            lineStep(esc); // a second ESC starts the sequence afresh, as a terminal reads it
        } else {
            lineStep(esc);
            lineStep(byte);
            m_oscState = OscState::idle;
        }
        return;
    case OscState::insideOsc:
        if (byte == esc) {
            m_oscState = OscState::sawEscInOsc;
        } else if (byte == bel) {
            dispatchOsc();
            m_oscPayload.resize(0);
            m_oscState = OscState::idle;
        } else if (m_oscPayload.size() < maxOscPayload) {
            m_oscPayload.append(char(byte));
        } else {
            m_oscPayload.resize(0);
            m_oscState = OscState::idle;
        }
        return;
    case OscState::sawEscInOsc:
        if (byte == '\\') {
            dispatchOsc();
            m_oscPayload.resize(0);
            m_oscState = OscState::idle;
        } else if (m_oscPayload.size() <= maxOscPayload - 2) {
            m_oscPayload.append(char(esc));
            m_oscPayload.append(char(byte));
            m_oscState = OscState::insideOsc;
        } else {
            m_oscPayload.resize(0);
            m_oscState = OscState::idle;
        }
        return;
    }
}

void TerminalContextDetector::lineStep(quint8 byte)
{
    if (m_capturingPrompt && m_promptCapture.size() < maxPrompt)
        m_promptCapture.append(char(byte));
    if (byte == '\r')
        return;
    if (byte == '\n') {
        analyzeLine();
        m_lineTail.resize(0);
        return;
    }
    if (m_lineTail.size() < maxLine)
        m_lineTail.append(char(byte));
}

void TerminalContextDetector::dispatchOsc()
{
    int code = 0;
    qsizetype i = 0;
    for (;; ++i) {
        if (i == m_oscPayload.size())
            return; // no ";"
        const char c = m_oscPayload[i];
        if (c == ';')
            break;
        if (c < '0' || c > '9')
            return;
        code = code * 10 + (c - '0');
        if (code >= 100000)
            return;
    }
    const QByteArrayView parameters = QByteArrayView(m_oscPayload).sliced(i + 1);
    if (code == 0 || code == 1 || code == 2) {
        std::optional<QString> title = decodeUtf8(parameters);
        if (!title)
            return;
        std::optional<Observation::ParsedUserHost> parsed = parseUserHost(*title);
        emitKind(Observation::windowTitle(0, std::move(*title), std::move(parsed)));
    } else if (code == 133) {
        handleShellIntegration(parameters);
    }
}

void TerminalContextDetector::handleShellIntegration(QByteArrayView parameters)
{
    if (parameters.isEmpty())
        return;
    const char mark = parameters[0];
    const QByteArrayView argument =
        parameters.size() >= 3 && parameters[1] == ';' ? parameters.sliced(2) : QByteArrayView();
    std::optional<QString> payload = argument.isEmpty() ? std::optional<QString>(QString()) : decodeUtf8(argument);

    ShellIntegrationMarker marker;
    switch (mark) {
    case 'A':
        marker.phase = ShellIntegrationMarker::Phase::promptStart;
        m_capturingPrompt = true;
        m_promptCapture.resize(0);
        m_marks = MarkState::prompt;
        break;
    case 'B':
        marker.phase = ShellIntegrationMarker::Phase::commandStart;
        if (m_capturingPrompt && !m_promptCapture.isEmpty())
            marker.promptFingerprint =
                PromptFingerprint{QByteArray(m_promptCapture.constData(), m_promptCapture.size())};
        m_capturingPrompt = false;
        m_promptCapture.resize(0);
        m_marks = MarkState::prompt;
        break;
    case 'C':
    case 'D':
        marker.phase =
            mark == 'C' ? ShellIntegrationMarker::Phase::commandEnd : ShellIntegrationMarker::Phase::shellExit;
        m_capturingPrompt = false;
        m_promptCapture.resize(0);
        m_marks = mark == 'C' ? MarkState::command : MarkState::ended;
        break;
    default:
        return;
    }
    if (payload)
        if (const std::optional<Observation::ParsedUserHost> parsed = parseUserHost(*payload))
            marker.identity = IdentityClaim{parsed->user, parsed->host, IdentityConfidence::authoritative};
    marker.payload = std::move(payload);
    emitKind(Observation::shellIntegration(0, std::move(marker)));
}

void TerminalContextDetector::analyzeLine()
{
    if (!mayBePromptyLine(m_lineTail))
        return;
    if (const std::optional<QString> line = decodeUtf8(m_lineTail))
        if (std::optional<PromptyKind> kind = promptyKindOfLine(*line))
            emitKind(Observation::promptyLine(0, std::move(*kind)));
}

bool TerminalContextDetector::showsShellPrompt() const
{
    if (m_marks == MarkState::prompt)
        return true;
    if (m_marks == MarkState::command)
        return false;
    // While an OSC sequence is being read the line is not settled.
    if (m_oscState != OscState::idle)
        return false;
    const QByteArrayView line = withoutTrailingSequences(m_lineTail);
    if (line.isEmpty())
        return false;
    const char last = line.back();
    return last == '$' || last == '#' || last == '%' || last == '>';
}

void TerminalContextDetector::emitKind(Observation observation)
{
    observation.seq = takeSeq();
    emitObservation(observation);
}

} // namespace obre
