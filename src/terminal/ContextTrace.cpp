/*
 * Turns trace events and context stacks into single log lines and hooks that to a coordinator.
 * attach installs two callbacks: each event passes through traceLine, and each stack change goes
 * to the owner first and then through stackLine. The formatters keep no state of their own and
 * sort sets before printing, so equal input reads the same in every run. They pick the fields to
 * read by the event's kind and dereference the optional ones without a test, so whoever builds an
 * event or observation must fill what its kind needs.
 */
#include "terminal/ContextTrace.h"

#include "console/AppLogger.h"
#include "core/Graphemes.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace obre::ContextTrace {

namespace {

// QSet has no fixed iteration order, so the copy is sorted to make equal sets print alike: b and a
// give "{a,b}", an empty set gives "{}".
QString sortedBraced(const QSet<QString> &hosts)
{
    QStringList list(hosts.cbegin(), hosts.cend());
    std::sort(list.begin(), list.end());
    return QLatin1Char('{') + list.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString layerForm(const RuntimeContext &layer)
{
    QString form = layer.kind.displayForm();
    if (!layer.aliases.isEmpty()) {
        QStringList list(layer.aliases.cbegin(), layer.aliases.cend());
        std::sort(list.begin(), list.end());
        form += QStringLiteral(" [aliases=") + list.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return form;
}

// Reads only the field that belongs to the case: layerID for an active layer, candidateHost
// otherwise.
QString mergeTargetSummary(const SshMergeTarget &target)
{
    if (target.kind == SshMergeTarget::Case::activeLayer)
        return QStringLiteral("layer(") + shortId(target.layerID) + QLatin1Char(')');
    return QStringLiteral("candidate(") + target.candidateHost + QLatin1Char(')');
}

QString popReasonSummary(const PopReason &reason)
{
    switch (reason.kind) {
    case PopReason::Case::ptyExit:
        // An exit without a code prints "nil", which keeps it apart from a real code 0:
        // "ptyExit(nil)" against "ptyExit(0)".
        return QStringLiteral("ptyExit(") + (reason.code ? QString::number(*reason.code) : QStringLiteral("nil"))
            + QLatin1Char(')');
    case PopReason::Case::connectionClosedLine:
        return QStringLiteral("closed(") + reason.host + QLatin1Char(')');
    case PopReason::Case::promptFingerprintMatch:
        return QStringLiteral("fp(") + shortId(reason.returnedToLayerID) + QLatin1Char(')');
    case PopReason::Case::shellIntegrationExit:
        return QStringLiteral("133.exit");
    }
    return {};
}

QString seqPart(quint64 seq)
{
    return QStringLiteral("seq=") + QString::number(seq);
}

} // namespace

QString shortId(const QUuid &id)
{
    // The first eight hex digits, enough to follow one id through a log by eye. Two ids can share
    // them, so the result must not serve as a key.
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

QString observationSummary(const ContextObservation &o)
{
    switch (o.kind) {
    case ContextObservation::Kind::windowTitle: {
        // A parsed title without a user keeps its "@", as in "@web1", so it can't be confused with
        // "(unparsed)".
        const QString parsed = o.parsedUserHost
            ? o.parsedUserHost->user.value_or(QString()) + QLatin1Char('@') + o.parsedUserHost->host
            : QStringLiteral("(unparsed)");
        // The raw title follows the parsed part, limited to 64 graphemes because the program in
        // the terminal decides how long it is.
        return QStringLiteral("title[") + parsed + QStringLiteral(" | ") + firstGraphemes(o.text, 64) + QLatin1Char(']');
    }
    case ContextObservation::Kind::osc7:
        return QStringLiteral("osc7[host=") + o.hostnameHint.value_or(QStringLiteral("nil")) + QStringLiteral(" path=")
            + o.text + QLatin1Char(']');
    case ContextObservation::Kind::shellIntegration:
        // Requires a marker to be set. Of the prompt fingerprint only its presence is printed, as
        // yes or no, not its content.
        return QStringLiteral("osc133[") + ShellIntegrationMarker::phaseRaw(o.marker->phase) + QStringLiteral(" id=")
            + (o.marker->identity ? o.marker->identity->host : QStringLiteral("nil")) + QStringLiteral(" fp=")
            + (o.marker->promptFingerprint ? QStringLiteral("yes") : QStringLiteral("no")) + QLatin1Char(']');
    case ContextObservation::Kind::prompty:
        // Requires prompty to be set. In the cases below a missing host prints as nothing for a
        // closed connection but as "nil" for a banner.
        switch (o.prompty->kind) {
        case PromptyKind::Case::connectionClosed:
            return QStringLiteral("prompty[closed host=") + o.prompty->host.value_or(QString()) + QLatin1Char(']');
        case PromptyKind::Case::loginBanner:
            return QStringLiteral("prompty[banner host=") + o.prompty->host.value_or(QStringLiteral("nil"))
                + QLatin1Char(']');
        case PromptyKind::Case::sshCommand:
            return QStringLiteral("prompty[ssh.cmd dest=") + o.prompty->destination + QLatin1Char(']');
        case PromptyKind::Case::logoutLine:
            return QStringLiteral("prompty[logout]");
        }
        return {};
    case ContextObservation::Kind::ptyExit:
        return QStringLiteral("pty.exit[code=") + (o.exitCode ? QString::number(*o.exitCode) : QStringLiteral("nil"))
            + QLatin1Char(']');
    }
    return {};
}

QString traceLine(const TraceEvent &e)
{
    using C = TraceEvent::Case;
    const QString seq = seqPart(e.atSeq);
    switch (e.kind) {
    case C::observationReceived:
        // Takes the number from the observation itself, whereas the other cases that begin with
        // "seq=" use the event's atSeq.
        return seqPart(e.observation->seq) + QStringLiteral(" obs=") + observationSummary(*e.observation);
    case C::candidateOpened:
        return seq + QStringLiteral(" candidate.open kind=") + e.contextKind.displayForm() + QStringLiteral(" signal=")
            + e.signal.traceList();
    case C::candidateCorroborated:
        return seq + QStringLiteral(" candidate.corroborate by=") + e.signal.traceList() + QStringLiteral(" total=")
            + e.totalSignals.traceList();
    case C::candidateAliased:
        return seq + QStringLiteral(" candidate.alias added=") + e.host + QStringLiteral(" known=")
            + sortedBraced(e.hosts);
    case C::candidateContradicted:
        return seq + QStringLiteral(" candidate.contradict by=host=") + e.host + QStringLiteral("/conf=")
            + toString(e.confidence) + QStringLiteral(" dropped=") + e.contextKind.displayForm();
    case C::candidateConfirmedTitleOnlyNested:
        return seq + QStringLiteral(" candidate.confirm.relaxed rule=nestedSshTitleOnly host=") + e.host
            + QStringLiteral(" parent=") + e.parentHost;
    case C::layerConfirmed:
        // This line has no leading "seq=": the position comes last, as atSeq, from the layer's own
        // confirmedAtSeq, with "-" when that is unset.
        return QStringLiteral("layer.confirm id=") + shortId(e.layer->id) + QStringLiteral(" kind=")
            + e.layer->kind.displayForm()
            + (e.layer->aliases.isEmpty() ? QString() : QStringLiteral(" aliases=") + sortedBraced(e.layer->aliases))
            + QStringLiteral(" signals=") + e.layer->signalSet.traceList() + QStringLiteral(" atSeq=")
            + (e.layer->confirmedAtSeq ? QString::number(*e.layer->confirmedAtSeq) : QStringLiteral("-"));
    case C::layerAliasExtended:
        return seq + QStringLiteral(" layer.alias.extend id=") + shortId(e.layerID) + QStringLiteral(" added=") + e.host
            + QStringLiteral(" all=") + sortedBraced(e.hosts);
    case C::sshCommandObserved:
        return seq + QStringLiteral(" ssh.cmd.observed dest=") + e.host;
    case C::sshDestinationMergedAsAlias:
        return seq + QStringLiteral(" ssh.cmd.merge host=") + e.host + QStringLiteral(" \u2192 ")
            + mergeTargetSummary(e.mergeTarget);
    case C::layerPopped:
        return seq + QStringLiteral(" layer.pop reason=") + popReasonSummary(e.popReason) + QStringLiteral(" id=")
            + shortId(e.layer->id) + QStringLiteral(" kind=") + e.layer->kind.displayForm();
    case C::observationIgnored:
        return seq + QStringLiteral(" obs.ignore reason=") + toString(e.ignoreReason);
    }
    return {};
}

QString stackLine(const TerminalContextStack &stack)
{
    // The transport comes first and the nested layers follow in stack order, so the arrows lead
    // from the outermost shell to the innermost.
    QStringList forms{layerForm(stack.transport)};
    for (const RuntimeContext &layer : stack.nested)
        forms << layerForm(layer);
    return QStringLiteral("[ctx ") + shortId(stack.sessionId) + QStringLiteral(" STACK depth=")
        + QString::number(stack.depth()) + QStringLiteral("] ") + forms.join(QStringLiteral(" \u2192 "));
}

void attach(TerminalContextCoordinator &coordinator, std::function<void(const TerminalContextStack &)> owner,
            UserDefaults &defaults)
{
    // Built once and copied into the callback, so the coordinator's sessionId must be final before
    // attach is called.
    const QString tag = QStringLiteral("[ctx ") + shortId(coordinator.sessionId) + QStringLiteral("] ");
    // Holds defaults by reference: it has to outlive the coordinator's use of both callbacks.
    // traceLine runs inside the test, so no text is built while the switch is off.
    coordinator.onTrace = [tag, &defaults](const TraceEvent &event) {
        if (defaults.boolOr(switchKey, false))
            AppLogger::shared().info(tag + traceLine(event), LogSource::system);
    };
    coordinator.onStackChange = [owner = std::move(owner), &defaults](const TerminalContextStack &stack) {
        // The owner is served before the switch is read, so stack changes reach it whether or not
        // tracing is on. An empty owner is allowed and skipped.
        if (owner)
            owner(stack);
        if (defaults.boolOr(switchKey, false))
            AppLogger::shared().info(stackLine(stack), LogSource::system);
    };
}

} // namespace obre::ContextTrace
