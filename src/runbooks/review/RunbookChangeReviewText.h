#pragma once

#include "runbooks/execution/RunbookChange.h"

#include <QString>
#include <QStringList>

namespace obre::RunbookChangeReviewText {

// A step's script as the review shows it: one final line feed dropped, then an interpreter
// line ("#!" at the very start) dropped with its line feed.
QString commandText(const QString &script);
// The step's title ("step" when empty), a full stop and its runtime's file extension.
QString stepFileName(const RunbookPipelineStep &step);
// "999ms", "1.0s", "59.9s", "1m", "2m 5s", "60m".
QString formatDurationMs(qint64 ms);
// "2 prod · 1 dev · 1 unenv": prod, staging, dev, then targets without environment.
QString environmentBreakdownText(const RunbookBlastRadius &radius);
// "Approval required for dev, prod"; empty when no environment needs approval.
QString approvalNoticeText(const RunbookBlastRadius &radius);
// "unknown (no prior runs)", or "~2m 5s  · medium confidence · 3 prior runs".
QString estimatedDurationText(const RunbookBlastRadius &radius);
// "1 target", "0 targets".
QString countText(qint64 count, const QString &word);
// "TARGET" for fewer than two items, "TARGETS · 3" for more.
QString listLabel(const QString &word, qint64 count);
// The raw names ("dev", "staging", "prod"), one per member, in the set's order.
QStringList environmentRawNames(const EnumSet<EnvironmentID> &set);
// The raw names ("bash", "python", …), one per member, in the set's order.
QStringList runtimeRawNames(RunbookRuntimes runtimes);
// The raw names, sorted and joined with ", ".
QString runtimesText(RunbookRuntimes runtimes);
// The second line of a target row; empty for none.
QString targetSubtitle(const RunbookChangeTarget &target);
// "Draft", "Reviewing blast radius", …, "Executing", "Cancelled".
QString stateDisplayName(RunbookChangeState state);
// The badge of a declared risk: its label and colour.
QString riskLabel(RunbookRiskLevel level);
QString riskColorHex(RunbookRiskLevel level);

} // namespace obre::RunbookChangeReviewText
