/*
 * Fills the throwaway home through StorageManager and RunbookProjectStore, the program's own
 * stores, so both the session and the runbook are in the form it reads. The session goes first,
 * then the project, then the project's pipeline. The first failure is reported and returns 1,
 * leaving in place what was already written.
 */
#include "RunbookSeed.h"

#include "model/AppSavedData.h"
#include "model/StorageManager.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <cstdio>

namespace obre::bench {

int seedRunbookHome(const QString &session, quint16 port, const QString &user, const QString &runbook, int steps)
{
    AppSavedData saved;
    Session host;
    host.name = session;
    host.type = SessionType::ssh;
    host.host = QStringLiteral("127.0.0.1");
    host.port = port;
    host.username = user;
    host.group = QStringLiteral("DEV");
    host.environment = EnvironmentID::dev;
    saved.sessions << host;
    if (!StorageManager().save(saved)) {
        std::fprintf(stderr, "seed: the saved sessions were not written\n");
        return 1;
    }

    RunbookProjectStore store;
    const auto project = store.createProject(runbook, QStringLiteral("Prints where each step runs"),
                                             RunbookCategory::diagnostics, RunbookRiskLevel::readOnly,
                                             RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
    if (!project) {
        std::fprintf(stderr, "seed: %s\n", qPrintable(project.error().description()));
        return 1;
    }
    RunbookPipeline pipeline;
    // Names count from 1 while the index counts from 0: with steps = 2 the loop makes "step 1" and
    // "step 2", whose scripts echo the same numbers. With 0 an empty pipeline goes to
    // savePipeline.
    for (int i = 0; i < steps; ++i)
        pipeline.steps << RunbookPipelineStep::make(QStringLiteral("step %1").arg(i + 1), RunbookRuntime::bash,
                                                    runbookStepScript(i));
    if (const auto written = store.savePipeline(pipeline, *project); !written) {
        std::fprintf(stderr, "seed: %s\n", qPrintable(written.error().description()));
        return 1;
    }
    return 0;
}

} // namespace obre::bench
