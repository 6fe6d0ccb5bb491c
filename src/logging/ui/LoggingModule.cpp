/*
 * Describes a module whose start function installs the console diagnostics and hands back no run
 * object.
 */
#include "logging/ui/LoggingModule.h"

#include "logging/ConsoleDiagnostics.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    installConsoleDiagnostics();
    return nullptr;
}

} // namespace

AppModule loggingModule()
{
    return {"logging", nullptr, &start};
}

} // namespace obre
