#pragma once

#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/model/RunbookResolvedTarget.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>

namespace obre {

// Checks a pipeline before it runs: bash steps parsed by bash with noexec (as "bash -n"), python
// steps with python3's compile (neither runs the script; one checker process per language for
// the whole pipeline), bash steps for a placeholder where no value can go (eval, bash -c, a pipe
// into a shell…), and every step for a driver on every target.
namespace RunbookPreflightLint {

struct Finding {
    QUuid stepId;
    qsizetype stepIndex = 0;
    QString stepTitle; // "Untitled step <n>" when the step has none
    QString reason;

    bool operator==(const Finding &) const = default;
};

struct Checkers {
    QString bash = QStringLiteral("/bin/bash");
    QStringList pythonCandidates{QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/local/bin/python3"),
                                 QStringLiteral("/opt/homebrew/bin/python3")};
    std::chrono::milliseconds timeout{5000};
};

// The findings in step order; a checker that is missing or can't start lets its step pass.
QCoro::Task<QList<Finding>> lint(RunbookPipeline pipeline, QList<RunbookResolvedTarget> targets = {},
                                 Checkers checkers = {});

// The steps whose placeholders the run's values can't fill, on any of the targets: a value that
// is no plain integer where bash evaluates arithmetic, no plain name where it takes a variable's
// name, one beginning with "-" where an option would be read, one holding a NUL, and the like.
// One finding per step (the first found), in step order; placeholders of outputs, which a run
// makes as it goes, are checked when their step runs.
QList<Finding> valueFindings(const RunbookPipeline &pipeline, const QList<RunbookResolvedTarget> &targets,
                             const QMap<QString, QString> &inputs);

} // namespace RunbookPreflightLint
} // namespace obre
