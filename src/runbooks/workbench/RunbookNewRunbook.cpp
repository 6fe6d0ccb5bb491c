#include "runbooks/workbench/RunbookNewRunbook.h"

#include "core/BlankText.h"

using namespace Qt::StringLiterals;

namespace obre {

const QList<RunbookRuntime> &RunbookNewRunbook::offeredRuntimes()
{
    using R = RunbookRuntime;
    static const QList<RunbookRuntime> runtimes{R::bash,    R::python, R::powershell, R::terraform, R::ansible,
                                                R::go,      R::kubectl, R::helm,      R::local};
    return runtimes;
}

QString RunbookNewRunbook::starterScript(RunbookRuntime runtime)
{
    switch (runtime) {
    case RunbookRuntime::bash:
    case RunbookRuntime::local:
        return u"#!/usr/bin/env bash\nset -euo pipefail\n"_s;
    case RunbookRuntime::python:
        return u"#!/usr/bin/env python3\n"_s;
    case RunbookRuntime::powershell:
        return u"# PowerShell script\n$ErrorActionPreference = 'Stop'\n"_s;
    case RunbookRuntime::terraform:
        return u"terraform {\n  required_version = \">= 1.0\"\n}\n"_s;
    case RunbookRuntime::ansible:
        return u"- hosts: all\n  tasks:\n"_s;
    case RunbookRuntime::kubectl:
        return u"apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: example\n"_s;
    case RunbookRuntime::helm:
        return u"# Helm values overrides\n"_s;
    case RunbookRuntime::go:
        return u"package main\n\nimport \"fmt\"\n\nfunc main() {\n    fmt.Println(\"hello\")\n}\n"_s;
    }
    return {};
}

bool RunbookNewRunbook::canCreate(const QString &name)
{
    return !trimBlanks(name).isEmpty();
}

std::expected<RunbookProject, QString> RunbookNewRunbook::create(const QString &name, const QString &firstStepName,
                                                                 RunbookRuntime runtime)
{
    const QString trimmedName = trimBlanks(name);
    if (trimmedName.isEmpty())
        return std::unexpected(QString());
    RunbookProject project;
    if (m_unsaved) {
        project = *m_unsaved;
    } else {
        auto made = m_store.createProject(trimmedName, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                          RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        if (!made)
            return std::unexpected(made.error().description());
        project = *made;
    }
    QString stepTitle = trimBlanks(firstStepName);
    if (stepTitle.isEmpty())
        stepTitle = defaultFirstStep.toString();
    RunbookPipeline pipeline;
    pipeline.steps << RunbookPipelineStep::make(stepTitle, runtime, starterScript(runtime));
    if (auto saved = m_store.savePipeline(pipeline, project); !saved) {
        m_unsaved = project;
        return std::unexpected(saved.error().description());
    }
    m_unsaved.reset();
    return project;
}

} // namespace obre
