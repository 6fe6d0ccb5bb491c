#include "runbooks/legacy/RunbookV1Migration.h"

#include "core/JsonDocument.h"
#include "core/ShellQuoting.h"
#include "console/AppLogger.h"
#include "runbooks/model/RunbookCoding.h"
#include "runbooks/store/RunbookProjectIO.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "terminal/TerminalContext.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace obre::RunbookV1Migration {

V1PipelineCommand V1PipelineCommand::read(json::ObjectReader &r)
{
    V1PipelineCommand c;
    c.id = runbookjson::uuid(r, "id");
    c.title = r.requiredText("title");
    c.command = r.requiredText("command");
    c.optional = r.requiredBoolean("optional");
    c.stopOnFailure = r.requiredBoolean("stopOnFailure");
    c.timeoutSeconds = r.integer("timeoutSeconds");
    return c;
}

V1Step V1Step::read(json::ObjectReader &r)
{
    V1Step s;
    s.id = runbookjson::uuid(r, "id");
    s.title = r.requiredText("title");
    s.type = runbookjson::enumValue(r, "type", runbookStepTypes);
    s.stopOnFailure = r.requiredBoolean("stopOnFailure");
    s.requiresConfirmation = r.requiredBoolean("requiresConfirmation");
    s.expectedExitCodes = runbookjson::integerList(r, "expectedExitCodes");
    s.description = r.text("description");
    s.command = r.text("command");
    s.pipeline = r.recordList<V1PipelineCommand>("pipeline");
    s.appAction = r.enumeration("appAction", runbookAppActions);
    s.timeoutSeconds = r.integer("timeoutSeconds");
    s.optional = r.boolean("optional").value_or(false);
    s.instructionText = r.text("instructionText");
    return s;
}

V1Parameter V1Parameter::read(json::ObjectReader &r)
{
    V1Parameter p;
    p.id = runbookjson::uuid(r, "id");
    p.key = r.requiredText("key");
    p.label = r.requiredText("label");
    p.type = runbookjson::enumValue(r, "type", runbookParameterTypes);
    p.required = r.requiredBoolean("required");
    p.options = runbookjson::textList(r, "options");
    p.defaultValue = r.text("defaultValue");
    p.help = r.text("help");
    return p;
}

V1Runbook V1Runbook::read(json::ObjectReader &r)
{
    V1Runbook b;
    b.id = runbookjson::uuid(r, "id");
    b.name = r.requiredText("name");
    b.description = r.requiredText("description");
    b.category = runbookjson::enumValue(r, "category", runbookCategories);
    b.targetType = runbookjson::enumValue(r, "targetType", runbookTargetTypes);
    b.riskLevel = runbookjson::enumValue(r, "riskLevel", runbookRiskLevels);
    b.environmentPolicy = runbookjson::enumValue(r, "environmentPolicy", runbookEnvironmentPolicies);
    b.parameters = runbookjson::recordList<V1Parameter>(r, "parameters");
    b.steps = runbookjson::recordList<V1Step>(r, "steps");
    return b;
}

V1PersistedData V1PersistedData::read(json::ObjectReader &r)
{
    return {runbookjson::recordList<V1Runbook>(r, "customRunbooks")};
}

namespace {

const QString rule = QStringLiteral("\u2500");

QString header(const QString &title)
{
    return QStringLiteral("echo ") + shellQuoted(rule.repeated(2) + u' ' + title + u' ' + rule.repeated(9));
}

// A failing optional script tells why on standard error and lets the run go on.
QString optionalScript(const QString &script)
{
    return QStringLiteral("(\n") + script
           + QStringLiteral("\n) || { s=$?; echo \"optional step failed with status $s\" >&2; }");
}

QString pipelineScript(const QList<V1PipelineCommand> &commands)
{
    if (commands.isEmpty())
        return {};
    QStringList blocks;
    for (const V1PipelineCommand &c : commands) {
        QString onFailure;
        if (c.optional)
            onFailure = QStringLiteral("echo \"optional command failed with status $s\" >&2");
        else if (c.stopOnFailure)
            onFailure = QStringLiteral("exit $s");
        else
            onFailure = QStringLiteral("rc=$s");
        blocks << header(c.title) + QStringLiteral("\n(\n") + c.command + QStringLiteral("\n) || { s=$?; ") + onFailure
                      + QStringLiteral("; }");
    }
    return QStringLiteral("rc=0\n\n") + blocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nexit \"$rc\"");
}

void writeReport(const QString &path, const QString &text)
{
    (void)RunbookProjectIO::writeProtected(text.toUtf8(), path);
}

QByteArray markerText(const QDateTime &now, qsizetype imported)
{
    return QStringLiteral("migrated=%1\nimported=%2\n").arg(runbookjson::dateText(now)).arg(imported).toUtf8();
}

// The raw schedules and runs of one runbook, as the first-generation file holds them.
QJsonObject recordsOf(const QJsonObject &file, const QUuid &id)
{
    const QString idText = runbookjson::uuidText(id);
    const auto pick = [&](const QString &key) {
        QJsonArray picked;
        for (const QJsonValue &value : file.value(key).toArray())
            if (value.toObject().value(QStringLiteral("runbookId")).toString().compare(idText, Qt::CaseInsensitive) == 0)
                picked.append(value);
        return picked;
    };
    return {{QStringLiteral("sourceRunbookId"), idText},
            {QStringLiteral("schedules"), pick(QStringLiteral("schedules"))},
            {QStringLiteral("history"), pick(QStringLiteral("history"))}};
}

} // namespace

std::pair<RunbookRuntime, QString> stepScript(const V1Step &step)
{
    switch (step.type) {
    case RunbookStepType::remoteCommand:
        return {RunbookRuntime::bash, step.command.value_or(QString())};
    case RunbookStepType::scriptPipeline:
        return {RunbookRuntime::bash, pipelineScript(step.pipeline.value_or(QList<V1PipelineCommand>()))};
    case RunbookStepType::healthCheck:
        return {RunbookRuntime::bash,
                QStringLiteral("# V1 healthCheck migrated \u2014 edit to invoke your health check tooling\ntrue")};
    case RunbookStepType::issueScan:
        return {RunbookRuntime::bash, QStringLiteral("# V1 issueScan migrated \u2014 edit to run your scan tooling\ntrue")};
    // The steps that needed the operator ask for a confirmation and then run nothing.
    case RunbookStepType::appAction:
        return {RunbookRuntime::bash,
                QStringLiteral("# V1 appAction (%1) \u2014 no direct V2 equivalent. Edit to script an equivalent operation.\nexit 0")
                    .arg(step.appAction ? runbookAppActions.toRaw(*step.appAction) : QStringLiteral("unknown"))};
    case RunbookStepType::confirmation:
        return {RunbookRuntime::bash,
                QStringLiteral("# V1 confirmation step \u2014 will run RunbookPipelineStep.requiresConfirmation=true\nexit 0")};
    case RunbookStepType::manual:
        return {RunbookRuntime::bash,
                QStringLiteral("# V1 manual step \u2014 edit to run the instructions programmatically\nexit 0")};
    }
    return {RunbookRuntime::bash, QString()};
}

RunbookPipelineStep pipelineStep(const V1Step &step, RunbookRiskLevel riskLevel)
{
    const bool asksPerson = step.type == RunbookStepType::manual || step.type == RunbookStepType::confirmation
                            || step.type == RunbookStepType::appAction;
    auto [runtime, script] = stepScript(step);
    RunbookPipelineStep s;
    s.id = step.id;
    s.title = step.title;
    s.description = step.description;
    if (step.type == RunbookStepType::manual && step.instructionText)
        s.description = step.instructionText;
    s.runtime = runtime;
    s.script = step.optional && !asksPerson && !script.isEmpty() ? optionalScript(script) : script;
    s.timeoutSeconds = step.timeoutSeconds ? std::max<qint64>(0, *step.timeoutSeconds) : 300;
    s.retries = 0;
    s.retryBackoffSeconds = 5;
    s.stopOnFailure = step.stopOnFailure;
    s.expectedExitCodes = step.expectedExitCodes.isEmpty() ? QList<qint64>{0} : step.expectedExitCodes;
    s.condition = RunbookCondition::always();
    s.requiresConfirmation = asksPerson || step.requiresConfirmation;
    s.evidenceCapture = false;
    s.riskLevel = riskLevel;
    return s;
}

RunbookPipeline pipeline(const V1Runbook &runbook)
{
    RunbookPipeline p;
    p.version = 1;
    for (const V1Parameter &param : runbook.parameters) {
        RunbookInputVar input;
        input.id = param.id;
        input.key = param.key;
        input.label = param.label;
        input.kind = *runbookInputKinds.fromRaw(runbookParameterTypes.toRaw(param.type));
        input.required = param.required;
        input.defaultValue = param.defaultValue;
        input.help = param.help;
        input.options = param.options;
        p.inputs << input;
    }
    switch (runbook.targetType) {
    case RunbookTargetType::host:
        p.targets.sessionTypes = EnumSet<SessionType>{SessionType::ssh};
        break;
    case RunbookTargetType::tunnel:
        p.targets.sessionTypes = EnumSet<SessionType>{};
        break;
    case RunbookTargetType::file:
    case RunbookTargetType::web:
    case RunbookTargetType::global:
        p.targets.includeOperatorLocal = true;
        break;
    }
    p.runPolicy = RunbookRunPolicy::sequential();
    for (const V1Step &step : runbook.steps)
        p.steps << pipelineStep(step, runbook.riskLevel);
    return p;
}

std::expected<std::optional<Report>, QString> migrateIfNeeded(RunbookProjectStore &store, const QString &folder,
                                                              const QDateTime &now)
{
    const QString input = folder + u'/' + legacyFileName;
    const QString marker = folder + u'/' + markerFileName;
    // Only a file is a marker; anything else in its place is tried (and fails) as a write.
    if (!QFileInfo::exists(input) || QFileInfo(marker).isFile())
        return std::optional<Report>();

    QFile file(input);
    QByteArray bytes;
    std::optional<QString> problem;
    if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    else
        bytes = file.readAll();
    auto decoded = problem ? std::expected<V1PersistedData, json::DecodeError>()
                           : runbookjson::decode<V1PersistedData>(bytes);
    if (!problem && !decoded)
        problem = decoded.error().description();
    if (problem) {
        writeReport(folder + u'/' + invalidFileName, *problem);
        return std::unexpected(*problem);
    }
    if (const auto written = RunbookProjectIO::writeProtected(markerText(now, 0), marker); !written)
        return std::unexpected(QStringLiteral("the marker %1 could not be written (%2); nothing was migrated")
                                   .arg(markerFileName, written.error().description()));

    const QJsonObject raw = QJsonDocument::fromJson(bytes).object();
    Report report;
    for (const V1Runbook &runbook : decoded->customRunbooks) {
        auto project = store.createProject(runbook.name, runbook.description, runbook.category, runbook.riskLevel,
                                           runbook.environmentPolicy, RunbookSource::imported);
        if (!project || !store.savePipeline(pipeline(runbook), *project)) {
            ++report.failedCount;
            continue;
        }
        ++report.importedCount;
        const auto kept = RunbookProjectIO::writeProtected(runbookjson::encode(recordsOf(raw, runbook.id)),
                                                           project->filePath(recordsFileName));
        if (!kept)
            AppLogger::shared().warning(QStringLiteral("The schedules and runs of '%1' could not be kept with its "
                                                       "project: %2")
                                            .arg(runbook.name, kept.error().description()),
                                        LogSource::runbooks);
    }
    // A copy: the first-generation store and scheduler still read the file.
    (void)RunbookProjectIO::removeIfPresent(folder + u'/' + backupFileName);
    QFile::copy(input, folder + u'/' + backupFileName);
    // The marker is already there; a failure here only leaves its count at 0.
    (void)RunbookProjectIO::writeProtected(markerText(now, report.importedCount), marker);
    return std::optional<Report>(report);
}

} // namespace obre::RunbookV1Migration
