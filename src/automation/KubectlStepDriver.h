#pragma once

#include "runbooks/drivers/RunbookDriver.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace obre {

// Runs a kubectl step on a saved cluster, with that cluster's own kubeconfig copy and context
// and the target's namespace, never the user's current context. The step is one "kubectl …"
// line; its words are split as a program's arguments (no shell) and run as that command, with
// the placeholders' values inside their words as the executor filled them.
class KubectlStepDriver final : public RunbookRuntimeDriver {
public:
    struct Options {
        std::function<std::optional<QString>()> kubectlPath;        // the PATH search when none
        std::function<QString(const QUuid &clusterId)> kubeconfigPath; // the cluster's snapshot when none
        std::chrono::milliseconds killGrace{3000};
    };

    KubectlStepDriver();
    explicit KubectlStepDriver(Options options);

    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const override;
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) override;

    // The words after "kubectl" of a one-line command step; none for any other script. An
    // empty list for a line that names kubectl and nothing else.
    static std::optional<QStringList> commandWords(const QString &script);
    // A command step's script for these words, quoted so that commandWords() gives them back.
    static QString commandScript(const QStringList &words);

private:
    Options m_options;
};

} // namespace obre
