#pragma once

#include "terminal/ContextObservation.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

struct PopReason {
    enum class Case { ptyExit, connectionClosedLine, promptFingerprintMatch, shellIntegrationExit };

    Case kind = Case::ptyExit;
    std::optional<qint32> code; // ptyExit
    QString host;               // connectionClosedLine
    QUuid returnedToLayerID;    // promptFingerprintMatch

    bool operator==(const PopReason &) const = default;
};

// Where a typed ssh destination was attached; the coordinator attaches destinations only to the
// candidate.
struct SshMergeTarget {
    enum class Case { candidate, activeLayer };

    Case kind = Case::candidate;
    QString candidateHost; // candidate
    QUuid layerID;         // activeLayer

    static SshMergeTarget candidate(const QString &host) { return {Case::candidate, host, {}}; }
    static SshMergeTarget activeLayer(const QUuid &id) { return {Case::activeLayer, {}, id}; }

    bool operator==(const SshMergeTarget &) const = default;
};

enum class IgnoreReason { noActionable, identicalToActive, lowerConfidenceThanCandidate, duplicateOfExistingSignal };

QString toString(IgnoreReason reason);

// One decision of the coordinator, for the context trace.
struct TraceEvent {
    enum class Case {
        observationReceived,
        candidateOpened,
        candidateCorroborated,
        candidateAliased,
        candidateContradicted,
        candidateConfirmedTitleOnlyNested,
        layerConfirmed,
        layerAliasExtended,
        sshCommandObserved,
        sshDestinationMergedAsAlias,
        layerPopped,
        observationIgnored,
    };

    Case kind = Case::observationReceived;
    quint64 atSeq = 0;
    std::optional<ContextObservation> observation; // observationReceived
    RuntimeContextKind contextKind;                // candidateOpened
    SignalSet signal;                              // firstSignal, by
    SignalSet totalSignals;                        // candidateCorroborated
    QString host;                        // addedHost, confirmed-relaxed host, destination, merged host, alias added
    QString parentHost;                  // candidateConfirmedTitleOnlyNested
    IdentityConfidence confidence = IdentityConfidence::cosmetic; // candidateContradicted: the claim's
    QSet<QString> hosts;                 // allKnownHosts, allAliases
    std::optional<RuntimeContext> layer; // layerConfirmed, layerPopped
    QUuid layerID;                       // layerAliasExtended
    SshMergeTarget mergeTarget;          // sshDestinationMergedAsAlias
    PopReason popReason;                 // layerPopped
    IgnoreReason ignoreReason = IgnoreReason::noActionable;

    bool operator==(const TraceEvent &) const = default;
};

// Decides, for one terminal tab, which machine the operator is on, from the tab's observations
// in order. A host named by the output is a candidate until two kinds of evidence (or one
// authoritative) confirm it; layers leave on the child's exit, a "Connection to … closed" line,
// a shell-exit mark or a prompt seen before at a lower layer. The stack it keeps is a display
// hint: it never decides which credential is typed or where a command goes.
class TerminalContextCoordinator {
public:
    TerminalContextCoordinator(const QUuid &sessionId, RuntimeContext transport);

    const QUuid sessionId;
    const RuntimeContext transport;
    const QList<RuntimeContext> &nested() const { return m_nested; }
    TerminalContextStack stack() const { return {sessionId, transport, m_nested}; }
    bool hasCandidate() const { return m_candidate.has_value(); }
    std::optional<QString> pendingSshDestination() const { return m_pendingSshDestination; }

    std::function<void(const TerminalContextStack &)> onStackChange;
    std::function<void(const TraceEvent &)> onTrace;

    void ingest(const ContextObservation &observation);
    void ingest(const Observation &observation) { ingest(ContextObservation::from(observation)); }

    // The first name that is no address literal, in string order; else the fallback when it is
    // among the names; else the first name.
    static QString primaryHost(const QSet<QString> &names, const QString &fallback);

private:
    struct Candidate {
        RuntimeContextKind kind;
        QString host;
        std::optional<QString> user;
        QSet<QString> aliases;
        SignalSet signalSet;
        IdentityConfidence highestConfidence = IdentityConfidence::cosmetic;
        std::optional<PromptFingerprint> pendingFingerprint;
        quint64 openedAtSeq = 0;
    };

    const RuntimeContext &activeLayer() const { return m_nested.isEmpty() ? transport : m_nested.last(); }
    QList<RuntimeContext> ancestors() const { return stack().ancestors(); }
    void emitEvent(TraceEvent event);
    void ignore(IgnoreReason reason, quint64 seq);
    void publish();

    void processClaim(const IdentityClaim &claim, quint64 seq, SignalSet signal);
    void addEvidence(const IdentityClaim &claim, SignalSet signal);
    void openCandidate(const IdentityClaim &claim, SignalSet signal, quint64 seq);
    void tryConfirmCandidate(quint64 seq);
    void confirmCandidate(quint64 seq);
    void extendActiveLayerAlias(const QString &host, quint64 seq);
    void captureSshCommand(const QString &destination, quint64 seq);
    void mergePendingSshDestination(quint64 seq);

    void handleShellIntegration(const ShellIntegrationMarker &marker, quint64 seq);
    void popLayer(const PopReason &reason, quint64 seq);
    void popTopLayer(quint64 seq);
    void popToHost(const QString &host, quint64 seq);
    void popAllNested(std::optional<qint32> code, quint64 seq);
    void popAbove(qsizetype index, const PopReason &reason, quint64 seq);
    std::optional<qsizetype> uniqueAncestorIndex(const PromptFingerprint &fingerprint) const;

    QList<RuntimeContext> m_nested;
    std::optional<Candidate> m_candidate;
    QHash<QUuid, std::optional<PromptFingerprint>> m_lastPrompt; // per layer id
    std::optional<QString> m_pendingSshDestination;
};

} // namespace obre
