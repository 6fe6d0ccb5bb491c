#pragma once

#include "runbooks/execution/RunbookExecutionState.h"

#include <QString>

#include <optional>

namespace obre {

// What most likely went wrong on a target, read from what it wrote to stderr.
struct StderrDiagnosis {
    QString title;
    QString detail;
    std::optional<QString> remediation;

    bool operator==(const StderrDiagnosis &) const = default;
};

// The lines a target wrote to stderr, oldest first, joined by line feeds.
QString stderrText(const QList<RunbookStreamLine> &lines);
// Classifies the messages by which ssh and sudo report their usual failures; "Step failed" for
// anything else, the empty text included.
StderrDiagnosis diagnoseStderr(const QString &text);
// A run refused before dispatch ran no step: it is told by its refusal, whole, never as a
// step that failed.
StderrDiagnosis refusalDiagnosis(const RunbookRunRefusal &refusal);
// The first sentence of a text, ending in "."; "." for the empty text.
QString firstSentence(const QString &text);
// The one-click remedy the failure card offers for a diagnosis title, if any.
std::optional<QString> failureActionLabel(const QString &title);
// Whether the remedy hands the failed target to the SSH pane (a retry context is left for it).
bool failureActionLeavesRetry(const QString &label);

} // namespace obre
