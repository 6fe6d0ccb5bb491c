#include "terminal/TerminalContextCoordinator.h"

#include "console/AppLogger.h"

#include <QRegularExpression>

#include <algorithm>

namespace obre {

namespace {

void logSshCommand(const QString &line)
{
    AppLogger::shared().info(line, LogSource::files);
}

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

bool isAddressLike(const QString &name)
{
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]*$"));
    return name.isEmpty() || name.contains(QLatin1Char(':')) || numeric.match(name).hasMatch();
}

TraceEvent event(TraceEvent::Case kind, quint64 seq)
{
    TraceEvent e;
    e.kind = kind;
    e.atSeq = seq;
    return e;
}

} // namespace

QString toString(IgnoreReason reason)
{
    switch (reason) {
    case IgnoreReason::noActionable:
        return QStringLiteral("noActionable");
    case IgnoreReason::identicalToActive:
        return QStringLiteral("identicalToActive");
    case IgnoreReason::lowerConfidenceThanCandidate:
        return QStringLiteral("lowerConfidenceThanCandidate");
    case IgnoreReason::duplicateOfExistingSignal:
        return QStringLiteral("duplicateOfExistingSignal");
    }
    return {};
}

TerminalContextCoordinator::TerminalContextCoordinator(const QUuid &sessionId, RuntimeContext transport)
    : sessionId(sessionId)
    , transport(std::move(transport))
{
    m_lastPrompt.insert(this->transport.id, std::nullopt);
}

QString TerminalContextCoordinator::primaryHost(const QSet<QString> &names, const QString &fallback)
{
    const QStringList sorted = sortedList(names);
    for (const QString &name : sorted)
        if (!isAddressLike(name))
            return name;
    if (names.contains(fallback))
        return fallback;
    return sorted.value(0);
}

void TerminalContextCoordinator::emitEvent(TraceEvent e)
{
    if (onTrace)
        onTrace(e);
}

void TerminalContextCoordinator::ignore(IgnoreReason reason, quint64 seq)
{
    TraceEvent e = event(TraceEvent::Case::observationIgnored, seq);
    e.ignoreReason = reason;
    emitEvent(std::move(e));
}

void TerminalContextCoordinator::publish()
{
    if (onStackChange)
        onStackChange(stack());
}

void TerminalContextCoordinator::ingest(const ContextObservation &observation)
{
    const quint64 seq = observation.seq;
    TraceEvent received = event(TraceEvent::Case::observationReceived, seq);
    received.observation = observation;
    emitEvent(std::move(received));

    switch (observation.kind) {
    case ContextObservation::Kind::windowTitle:
        if (const auto &parsed = observation.parsedUserHost)
            processClaim({parsed->user, parsed->host, IdentityConfidence::heuristic}, seq, SignalSet::title);
        else
            ignore(IgnoreReason::noActionable, seq);
        return;
    case ContextObservation::Kind::osc7: {
        const auto &hint = observation.hostnameHint;
        if (hint && !hint->isEmpty() && *hint != QLatin1String("localhost") && *hint != QLatin1String("(none)"))
            processClaim({std::nullopt, *hint, IdentityConfidence::strong}, seq, SignalSet::osc7);
        else
            ignore(IgnoreReason::noActionable, seq);
        return;
    }
    case ContextObservation::Kind::prompty: {
        const PromptyKind &line = *observation.prompty;
        switch (line.kind) {
        case PromptyKind::Case::loginBanner:
            if (line.host && !line.host->isEmpty())
                processClaim({std::nullopt, *line.host, IdentityConfidence::strong}, seq, SignalSet::banner);
            else
                ignore(IgnoreReason::noActionable, seq);
            return;
        case PromptyKind::Case::sshCommand:
            captureSshCommand(line.destination, seq);
            return;
        case PromptyKind::Case::logoutLine:
            ignore(IgnoreReason::noActionable, seq);
            return;
        case PromptyKind::Case::connectionClosed:
            popToHost(line.host.value_or(QString()), seq);
            return;
        }
        return;
    }
    case ContextObservation::Kind::shellIntegration:
        if (observation.marker->phase == ShellIntegrationMarker::Phase::shellExit)
            popTopLayer(seq);
        else
            handleShellIntegration(*observation.marker, seq);
        return;
    case ContextObservation::Kind::ptyExit:
        popAllNested(observation.exitCode, seq);
        return;
    }
}

void TerminalContextCoordinator::addEvidence(const IdentityClaim &claim, SignalSet signal)
{
    m_candidate->signalSet = m_candidate->signalSet | signal;
    if (claim.confidence > m_candidate->highestConfidence) {
        m_candidate->highestConfidence = claim.confidence;
        if (!m_candidate->user)
            m_candidate->user = claim.user;
    }
}

void TerminalContextCoordinator::processClaim(const IdentityClaim &claim, quint64 seq, SignalSet signal)
{
    if (activeLayer().matches(claim.host)) {
        ignore(IgnoreReason::identicalToActive, seq);
        return;
    }
    if (!claim.host.isEmpty()) {
        for (const RuntimeContext &ancestor : ancestors())
            if (ancestor.matches(claim.host)) {
                ignore(IgnoreReason::noActionable, seq);
                return;
            }
    }
    if (m_candidate) {
        if (claim.host == m_candidate->host || m_candidate->aliases.contains(claim.host)) {
            if (m_candidate->signalSet.contains(signal)) {
                ignore(IgnoreReason::duplicateOfExistingSignal, seq);
                return;
            }
            addEvidence(claim, signal);
            TraceEvent e = event(TraceEvent::Case::candidateCorroborated, seq);
            e.signal = signal;
            e.totalSignals = m_candidate->signalSet;
            emitEvent(std::move(e));
        } else {
            m_candidate->aliases.insert(claim.host);
            addEvidence(claim, signal);
            TraceEvent e = event(TraceEvent::Case::candidateAliased, seq);
            e.host = claim.host;
            e.hosts = m_candidate->aliases + QSet<QString>{m_candidate->host};
            emitEvent(std::move(e));
        }
        tryConfirmCandidate(seq);
        return;
    }
    if (signal != SignalSet(SignalSet::title) && signal != SignalSet(SignalSet::osc133Id) && !m_nested.isEmpty())
        extendActiveLayerAlias(claim.host, seq);
    else
        openCandidate(claim, signal, seq);
}

void TerminalContextCoordinator::openCandidate(const IdentityClaim &claim, SignalSet signal, quint64 seq)
{
    Candidate candidate;
    candidate.kind = RuntimeContextKind::sshHost(claim.host, claim.user);
    candidate.host = claim.host;
    candidate.user = claim.user;
    candidate.signalSet = claim.confidence == IdentityConfidence::authoritative ? signal | SignalSet::osc133Id : signal;
    candidate.highestConfidence = claim.confidence;
    candidate.openedAtSeq = seq;
    m_candidate = candidate;
    TraceEvent e = event(TraceEvent::Case::candidateOpened, seq);
    e.contextKind = candidate.kind;
    e.signal = candidate.signalSet;
    emitEvent(std::move(e));
    if (m_pendingSshDestination)
        mergePendingSshDestination(seq);
    tryConfirmCandidate(seq);
}

void TerminalContextCoordinator::tryConfirmCandidate(quint64 seq)
{
    const SignalSet signals_ = m_candidate->signalSet;
    const int independent = int(signals_.contains(SignalSet::title)) + int(signals_.contains(SignalSet::osc7))
        + int(signals_.contains(SignalSet::banner));
    if (signals_.contains(SignalSet::osc133Id) || independent >= 2) {
        confirmCandidate(seq);
        return;
    }
    if (activeLayer().kind.kind == RuntimeContextKind::Case::sshHost && signals_.contains(SignalSet::title)) {
        TraceEvent e = event(TraceEvent::Case::candidateConfirmedTitleOnlyNested, seq);
        e.host = m_candidate->host;
        e.parentHost = activeLayer().kind.hostKey();
        emitEvent(std::move(e));
        confirmCandidate(seq);
    }
}

void TerminalContextCoordinator::confirmCandidate(quint64 seq)
{
    if (!m_candidate)
        return;
    if (m_pendingSshDestination)
        mergePendingSshDestination(seq);
    QSet<QString> names = m_candidate->aliases;
    names.insert(m_candidate->host);
    const QString primary = primaryHost(names, m_candidate->host);
    names.remove(primary);

    RuntimeContext layer;
    layer.kind = RuntimeContextKind::sshHost(primary, m_candidate->user);
    layer.aliases = names;
    layer.signalSet = m_candidate->signalSet;
    layer.confirmedAtSeq = seq;
    m_nested.append(layer);
    m_lastPrompt.insert(layer.id, m_candidate->pendingFingerprint);
    m_candidate.reset();
    m_pendingSshDestination.reset();

    TraceEvent e = event(TraceEvent::Case::layerConfirmed, seq);
    e.layer = layer;
    emitEvent(std::move(e));
    publish();
}

void TerminalContextCoordinator::extendActiveLayerAlias(const QString &host, quint64 seq)
{
    RuntimeContext &top = m_nested.last();
    if (top.matches(host))
        return;
    top.aliases.insert(host);
    TraceEvent e = event(TraceEvent::Case::layerAliasExtended, seq);
    e.layerID = top.id;
    e.host = host;
    e.hosts = top.aliases;
    emitEvent(std::move(e));
    publish();
}

void TerminalContextCoordinator::captureSshCommand(const QString &destination, quint64 seq)
{
    const qsizetype at = destination.indexOf(QLatin1Char('@'));
    const QString host = at < 0 || at + 1 >= destination.size() ? destination : destination.mid(at + 1);
    // "ssh -p 2222 db" is seen as the destination "-p": an option word never names a host, and
    // taken as one it would name the nested layer (and the files offered for it).
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return;
    m_pendingSshDestination = host;
    TraceEvent e = event(TraceEvent::Case::sshCommandObserved, seq);
    e.host = host;
    emitEvent(std::move(e));
    logSshCommand(QStringLiteral("[ssh.cmd] captured raw='") + destination + QStringLiteral("' normalized='") + host
                  + QStringLiteral("' (buffered for next candidate, or merged now if candidate is open)"));
    if (m_candidate)
        mergePendingSshDestination(seq);
}

void TerminalContextCoordinator::mergePendingSshDestination(quint64 seq)
{
    if (!m_pendingSshDestination || !m_candidate) {
        logSshCommand(QStringLiteral("[ssh.cmd.merge] skipped: pending=")
                      + m_pendingSshDestination.value_or(QStringLiteral("nil")) + QStringLiteral(" candidate=")
                      + (m_candidate ? m_candidate->host : QStringLiteral("nil")));
        return;
    }
    const QString dest = *m_pendingSshDestination;
    if (dest == m_candidate->host) {
        logSshCommand(QStringLiteral("[ssh.cmd.merge] skipped: dest='") + dest
                      + QStringLiteral("' == candidate.host (same identity, no alias to add)"));
        return;
    }
    if (m_candidate->aliases.contains(dest)) {
        logSshCommand(QStringLiteral("[ssh.cmd.merge] skipped: dest='") + dest
                      + QStringLiteral("' already in candidate.aliases"));
        return;
    }
    if (!dest.isEmpty()) {
        for (const RuntimeContext &ancestor : ancestors())
            if (ancestor.matches(dest)) {
                logSshCommand(QStringLiteral("[ssh.cmd.merge] skipped: dest='") + dest
                              + QStringLiteral("' matches ancestor (") + ancestor.kind.hostKey() + QLatin1Char(')'));
                return;
            }
    }
    m_candidate->aliases.insert(dest);
    TraceEvent e = event(TraceEvent::Case::sshDestinationMergedAsAlias, seq);
    e.host = dest;
    e.mergeTarget = SshMergeTarget::candidate(m_candidate->host);
    emitEvent(std::move(e));
    QStringList quoted;
    for (const QString &alias : sortedList(m_candidate->aliases))
        quoted << QLatin1Char('"') + alias + QLatin1Char('"');
    logSshCommand(QStringLiteral("[ssh.cmd.merge] merged dest='") + dest + QStringLiteral("' into candidate '")
                  + m_candidate->host + QStringLiteral("' \u2192 aliases=[") + quoted.join(QStringLiteral(", "))
                  + QLatin1Char(']'));
}

void TerminalContextCoordinator::popLayer(const PopReason &reason, quint64 seq)
{
    const RuntimeContext popped = m_nested.takeLast();
    m_lastPrompt.remove(popped.id);
    TraceEvent e = event(TraceEvent::Case::layerPopped, seq);
    e.popReason = reason;
    e.layer = popped;
    emitEvent(std::move(e));
}

void TerminalContextCoordinator::popTopLayer(quint64 seq)
{
    if (m_nested.isEmpty())
        return;
    m_candidate.reset();
    m_pendingSshDestination.reset();
    popLayer({PopReason::Case::shellIntegrationExit, {}, {}, {}}, seq);
    publish();
}

void TerminalContextCoordinator::popToHost(const QString &host, quint64 seq)
{
    if (m_nested.isEmpty() || host.isEmpty())
        return;
    qsizetype found = -1;
    for (qsizetype i = m_nested.size() - 1; i >= 0; --i)
        if (m_nested[i].matches(host)) {
            found = i;
            break;
        }
    if (found < 0)
        return;
    m_candidate.reset();
    m_pendingSshDestination.reset();
    while (m_nested.size() > found)
        popLayer({PopReason::Case::connectionClosedLine, {}, host, {}}, seq);
    publish();
}

void TerminalContextCoordinator::popAllNested(std::optional<qint32> code, quint64 seq)
{
    m_candidate.reset();
    m_pendingSshDestination.reset();
    if (m_nested.isEmpty())
        return;
    while (!m_nested.isEmpty())
        popLayer({PopReason::Case::ptyExit, code, {}, {}}, seq);
    publish();
}

std::optional<qsizetype> TerminalContextCoordinator::uniqueAncestorIndex(const PromptFingerprint &fingerprint) const
{
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i + 1 < m_nested.size(); ++i) {
        const auto recorded = m_lastPrompt.value(m_nested[i].id);
        if (recorded && *recorded == fingerprint) {
            if (found)
                return std::nullopt; // the same prompt twice: ambiguous
            found = i;
        }
    }
    return found;
}

void TerminalContextCoordinator::popAbove(qsizetype index, const PopReason &reason, quint64 seq)
{
    if (index < 0 || index >= m_nested.size())
        return;
    m_candidate.reset();
    m_pendingSshDestination.reset();
    while (m_nested.size() > index + 1)
        popLayer(reason, seq);
    publish();
}

void TerminalContextCoordinator::handleShellIntegration(const ShellIntegrationMarker &marker, quint64 seq)
{
    using Phase = ShellIntegrationMarker::Phase;
    if (marker.phase == Phase::commandStart && marker.promptFingerprint) {
        if (const auto index = uniqueAncestorIndex(*marker.promptFingerprint)) {
            popAbove(*index, {PopReason::Case::promptFingerprintMatch, {}, {}, m_nested[*index].id}, seq);
            return;
        }
        const QUuid active = activeLayer().id;
        if (m_lastPrompt.contains(active))
            m_lastPrompt[active] = marker.promptFingerprint;
        if (m_candidate)
            m_candidate->pendingFingerprint = marker.promptFingerprint;
    } else if (marker.phase == Phase::promptStart) {
        if (marker.identity) {
            processClaim(*marker.identity, seq, SignalSet::osc133Id);
            return;
        }
        if (!m_candidate) {
            ignore(IgnoreReason::noActionable, seq);
            return;
        }
        m_candidate->signalSet = m_candidate->signalSet | SignalSet::osc133B;
        TraceEvent e = event(TraceEvent::Case::candidateCorroborated, seq);
        e.signal = SignalSet::osc133B;
        e.totalSignals = m_candidate->signalSet;
        emitEvent(std::move(e));
        return;
    }
    ignore(IgnoreReason::noActionable, seq);
}

} // namespace obre
