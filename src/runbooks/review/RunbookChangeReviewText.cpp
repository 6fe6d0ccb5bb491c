/*
 * Turns the data of a runbook change into the short texts and colours a review shows. Each
 * function depends on its arguments and on constant tables alone, so the order of calls does not
 * matter. The raw-name functions keep the set's order, while the texts joined from them are sorted
 * first. Durations, counts and labels are fixed English and take no account of the locale.
 */
#include "runbooks/review/RunbookChangeReviewText.h"

#include "runbooks/model/RunbookRuntimeTraits.h"

namespace obre::RunbookChangeReviewText {

namespace {

const QString middleDot = QStringLiteral(" \u00B7 ");

} // namespace

QString commandText(const QString &script)
{
    QString text = script;
    // Just one line feed goes, so a script ending in two keeps one. "#!/bin/sh\necho hi\n" becomes
    // "echo hi", and a script with nothing but the interpreter line becomes empty.
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.startsWith(QStringLiteral("#!"))) {
        const qsizetype feed = text.indexOf(u'\n');
        text = feed < 0 ? QString() : text.mid(feed + 1);
    }
    return text;
}

QString stepFileName(const RunbookPipelineStep &step)
{
    return (step.title.isEmpty() ? QStringLiteral("step") : step.title) + u'.' + scriptExtension(step.runtime);
}

QString formatDurationMs(qint64 ms)
{
    // Negative values also take this branch and keep their sign, as in "-5ms".
    if (ms <= 999)
        return QString::number(ms) + QStringLiteral("ms");
    const double seconds = double(ms) / 1000.0;
    if (seconds < 60)
        return QString::asprintf("%.1fs", seconds);
    // From one minute on, the fraction of a second is cut, not rounded: 125900 ms gives 125 whole
    // seconds, so "2m 5s". Minutes do not roll over into hours, which is why 3600000 ms reads
    // "60m".
    const qint64 whole = qint64(seconds);
    const qint64 minutes = whole / 60;
    const qint64 rest = whole % 60;
    QString text = QString::number(minutes) + u'm';
    if (rest != 0)
        text += u' ' + QString::number(rest) + u's';
    return text;
}

QString environmentBreakdownText(const RunbookBlastRadius &radius)
{
    QStringList pieces;
    // The written list fixes the order of the pieces, whatever order the map has. An environment
    // missing from the map counts as zero, and zero counts are left out, so a radius without
    // targets gives an empty text.
    for (EnvironmentID environment : {EnvironmentID::prod, EnvironmentID::staging, EnvironmentID::dev}) {
        const qint64 count = radius.environmentBreakdown.value(environment, 0);
        if (count > 0)
            pieces << QString::number(count) + u' ' + environments.toRaw(environment);
    }
    if (radius.unenvironedTargetCount >= 1)
        pieces << QString::number(radius.unenvironedTargetCount) + QStringLiteral(" unenv");
    return pieces.join(middleDot);
}

QString approvalNoticeText(const RunbookBlastRadius &radius)
{
    if (radius.requiresApprovalFor.isEmpty())
        return {};
    QStringList names = environmentRawNames(radius.requiresApprovalFor);
    // Sorting makes the wording independent of the set's order; all three environments read "dev,
    // prod, staging".
    names.sort();
    return QStringLiteral("Approval required for ") + names.join(QStringLiteral(", "));
}

QString estimatedDurationText(const RunbookBlastRadius &radius)
{
    // The missing estimate alone decides this text; the number of prior runs is not consulted.
    if (!radius.estimatedDurationMs)
        return QStringLiteral("unknown (no prior runs)");
    // The first separator has two spaces before its dot, so it is spelled out here instead of
    // using middleDot.
    return u'~' + formatDurationMs(*radius.estimatedDurationMs) + QStringLiteral("  \u00B7 ")
           + durationConfidences.toRaw(radius.durationConfidence) + QStringLiteral(" confidence") + middleDot
           + QString::number(radius.priorSuccessfulRuns) + QStringLiteral(" prior run")
           + (radius.priorSuccessfulRuns == 1 ? QString() : QStringLiteral("s"));
}

QString countText(qint64 count, const QString &word)
{
    // Zero takes the plural too. The word must be one whose plural is formed with a plain "s".
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString listLabel(const QString &word, qint64 count)
{
    // The added "S" is a capital, so the word is expected in capitals. Counts of zero and one both
    // show the bare word without a number.
    return count < 2 ? word : word + QStringLiteral("S") + middleDot + QString::number(count);
}

QStringList environmentRawNames(const EnumSet<EnvironmentID> &set)
{
    QStringList names;
    for (EnvironmentID environment : set.values(environments))
        names << environments.toRaw(environment);
    return names;
}

QStringList runtimeRawNames(RunbookRuntimes runtimes)
{
    QStringList names;
    for (RunbookRuntime runtime : runtimes.values(runbookRuntimes))
        names << runbookRuntimes.toRaw(runtime);
    return names;
}

QString runtimesText(RunbookRuntimes runtimes)
{
    QStringList names = runtimeRawNames(runtimes);
    // The names are sorted as text, so equal sets read the same however the runtime table is
    // ordered.
    names.sort();
    return names.join(QStringLiteral(", "));
}

QString targetSubtitle(const RunbookChangeTarget &target)
{
    // A session without a host summary gives the empty text, the same result as a value outside
    // the enum. There is no default label, so a compiler that warns about unhandled enumerators
    // can point here when a kind is added.
    switch (target.targetKind) {
    case RunbookTargetKind::session:
        return target.hostSummary.value_or(QString());
    case RunbookTargetKind::kubernetesCluster:
        return QStringLiteral("kubernetes cluster");
    case RunbookTargetKind::operatorLocal:
        return QStringLiteral("local operator machine");
    }
    return {};
}

QString stateDisplayName(RunbookChangeState state)
{
    switch (state) {
    case RunbookChangeState::draft:
        return QStringLiteral("Draft");
    case RunbookChangeState::blastRadius:
        return QStringLiteral("Reviewing blast radius");
    case RunbookChangeState::pendingApproval:
        return QStringLiteral("Pending approval");
    case RunbookChangeState::approved:
        return QStringLiteral("Approved");
    case RunbookChangeState::executing:
        return QStringLiteral("Executing");
    case RunbookChangeState::completed:
        return QStringLiteral("Completed");
    case RunbookChangeState::failed:
        return QStringLiteral("Failed");
    case RunbookChangeState::cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

QString riskLabel(RunbookRiskLevel level)
{
    switch (level) {
    case RunbookRiskLevel::readOnly:
        return QStringLiteral("Read Only");
    case RunbookRiskLevel::safe:
        return QStringLiteral("Safe");
    case RunbookRiskLevel::disruptive:
        return QStringLiteral("Disruptive");
    case RunbookRiskLevel::destructive:
        return QStringLiteral("Destructive");
    }
    return {};
}

QString riskColorHex(RunbookRiskLevel level)
{
    // A level added to the enum needs a case here as well as in riskLabel; without one the colour
    // is an empty string, which is no valid colour name.
    switch (level) {
    case RunbookRiskLevel::readOnly:
        return QStringLiteral("#4ADE80");
    case RunbookRiskLevel::safe:
        return QStringLiteral("#64B5F6");
    case RunbookRiskLevel::disruptive:
        return QStringLiteral("#F59E0B");
    case RunbookRiskLevel::destructive:
        return QStringLiteral("#F87171");
    }
    return {};
}

} // namespace obre::RunbookChangeReviewText
