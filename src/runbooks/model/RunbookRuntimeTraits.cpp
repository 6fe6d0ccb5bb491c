/*
 * Maps each runtime to the text a new script begins with; bash and local share one shell header.
 */
#include "runbooks/model/RunbookRuntimeTraits.h"

namespace obre {

QString starterScript(RunbookRuntime runtime)
{
    switch (runtime) {
    case RunbookRuntime::bash:
    case RunbookRuntime::local:
        // The options end the script at a failing command or an unset variable, and let a pipeline
        // fail when any part of it does.
        return QStringLiteral("#!/usr/bin/env bash\nset -euo pipefail\n");
    case RunbookRuntime::python:
        return QStringLiteral("#!/usr/bin/env python3\n");
    case RunbookRuntime::powershell:
        return QStringLiteral("# PowerShell script\n$ErrorActionPreference = 'Stop'\n");
    case RunbookRuntime::terraform:
        return QStringLiteral("terraform {\n  required_version = \">= 1.0\"\n}\n");
    case RunbookRuntime::ansible:
        return QStringLiteral("- hosts: all\n  tasks:\n");
    case RunbookRuntime::kubectl:
        return QStringLiteral("apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: example\n");
    case RunbookRuntime::helm:
        return QStringLiteral("# Helm values overrides\n");
    case RunbookRuntime::go:
        return QStringLiteral("package main\n\nimport \"fmt\"\n\nfunc main() {\n    fmt.Println(\"hello\")\n}\n");
    }
    // Reached only by a value outside the enumeration; without a default label the compiler can
    // warn of an unhandled runtime.
    return {};
}

} // namespace obre
