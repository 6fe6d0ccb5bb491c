#include "TestRegistry.h"

#include "runbooks/legacy/RunbookBuiltIns.h"
#include "runbooks/legacy/RunbookSchedule.h"
#include "runbooks/legacy/RunbookTemplateText.h"
#include "runbooks/model/RunbookCoding.h"
#include "runbooks/model/ScriptFileIcon.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

template<typename T>
std::expected<T, json::DecodeError> decodeText(const char *json)
{
    return runbookjson::decode<T>(QByteArray(json));
}

const char *stepJson = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"t","description":"d","type":"remoteCommand",
"optional":false,"stopOnFailure":true,"requiresConfirmation":false,"timeoutSeconds":30,"expectedExitCodes":[0]})";

QByteArray without(const char *json, const char *key)
{
    QJsonObject o = QJsonDocument::fromJson(json).object();
    o.remove(QLatin1StringView(key));
    return QJsonDocument(o).toJson();
}

QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Berlin"));
}

} // namespace

Q_DECLARE_METATYPE(obre::RunbookScheduleRule)

// The first-generation records: strict JSON, the schedule rule and its next run time in a
// fixed zone with DST, the template and redaction texts, the built-ins and the script icons.
class RunbookV1RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void stepsAndRunbooksDecodeStrictly()
    {
        auto step = decodeText<RunbookStep>(stepJson);
        QVERIFY(step);
        QVERIFY(!step->command && !step->pipeline && !step->appAction && !step->instructionText);
        const QJsonObject written = step->toJson();
        for (const char *key : {"command", "pipeline", "appAction", "instructionText"})
            QVERIFY(!written.contains(QLatin1StringView(key)));
        QCOMPARE(runbookjson::decode<RunbookStep>(QJsonDocument(written).toJson()).value(), *step);

        QVERIFY(!runbookjson::decode<RunbookStep>(without(stepJson, "timeoutSeconds")));
        QVERIFY(!runbookjson::decode<RunbookStep>(without(stepJson, "expectedExitCodes")));
        QVERIFY(runbookAppActions.fromRaw(u"openMonitoringGPU"));
        QVERIFY(!runbookAppActions.fromRaw(u"openMonitoringGpu"));
        QCOMPARE(allRunbookStepTypes.front(), RunbookStepType::manual);
        // The step types as the stored file names them, in their order.
        QStringList typeNames;
        for (RunbookStepType type : allRunbookStepTypes) {
            RunbookStep typed = *step;
            typed.type = type;
            typeNames << typed.toJson().value(u"type"_s).toString();
        }
        QCOMPARE(typeNames, (QStringList{u"manual"_s, u"remoteCommand"_s, u"scriptPipeline"_s, u"healthCheck"_s,
                                         u"issueScan"_s, u"appAction"_s, u"confirmation"_s}));
        QJsonObject pipelineStep = QJsonDocument::fromJson(stepJson).object();
        pipelineStep.insert(u"type"_s, u"scriptPipeline"_s);
        QCOMPARE(runbookjson::decode<RunbookStep>(QJsonDocument(pipelineStep).toJson()).value().type,
                 RunbookStepType::scriptPipeline);

        Runbook a = builtInRunbooks().first();
        const QByteArray bytes = QJsonDocument(a.toJson()).toJson();
        auto back = runbookjson::decode<Runbook>(bytes);
        QVERIFY(back);
        QCOMPARE(back->steps, a.steps);
        Runbook b = a;
        b.updatedAt = a.updatedAt.addSecs(1);
        QVERIFY(a != b);
        QVERIFY(!runbookjson::decode<Runbook>(without(bytes.constData(), "isEnabled")));
        QVERIFY(!runbookjson::decode<Runbook>(without(bytes.constData(), "suggestedForIssues")));
        QCOMPARE(written.value(u"id"_s).toString(), u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s);
        for (const QString &risk : {u"readonly"_s, u"ReadOnly"_s}) {
            QJsonObject odd = a.toJson();
            odd.insert(u"riskLevel"_s, risk);
            QVERIFY2(!runbookjson::decode<Runbook>(QJsonDocument(odd).toJson()), qPrintable(risk));
        }
    }

    // A null optional reads as absent and unknown keys are skipped; one bad element of a list,
    // however deep, fails the whole record.
    void nullsUnknownKeysAndBadListElements()
    {
        QJsonObject step = QJsonDocument::fromJson(stepJson).object();
        for (const char *key : {"command", "pipeline", "appAction", "instructionText"})
            step.insert(QLatin1StringView(key), QJsonValue::Null);
        step.insert(u"addedLater"_s, u"x"_s);
        auto nulls = runbookjson::decode<RunbookStep>(QJsonDocument(step).toJson());
        QVERIFY(nulls);
        QVERIFY(!nulls->command && !nulls->pipeline && !nulls->appAction && !nulls->instructionText);

        const QJsonObject command{{u"id"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964FE"_s}, {u"title"_s, u"t"_s},
                                  {u"command"_s, u"uptime"_s}, {u"timeoutSeconds"_s, 5},
                                  {u"optional"_s, false}, {u"stopOnFailure"_s, true}};
        step.insert(u"pipeline"_s, QJsonArray{command});
        QCOMPARE(runbookjson::decode<RunbookStep>(QJsonDocument(step).toJson()).value().pipeline->size(), 1);
        QJsonObject badCommand = command;
        badCommand.insert(u"timeoutSeconds"_s, u"5"_s);
        step.insert(u"pipeline"_s, QJsonArray{command, badCommand});
        QVERIFY(!runbookjson::decode<RunbookStep>(QJsonDocument(step).toJson()));
        step.insert(u"pipeline"_s, QJsonValue::Null);
        step.insert(u"expectedExitCodes"_s, QJsonArray{0, u"1"_s});
        QVERIFY(!runbookjson::decode<RunbookStep>(QJsonDocument(step).toJson()));
        step.insert(u"expectedExitCodes"_s, QJsonArray{0});
        step.insert(u"appAction"_s, u"openMonitoringGpu"_s);
        QVERIFY(!runbookjson::decode<RunbookStep>(QJsonDocument(step).toJson()));

        const QJsonObject parameter{{u"id"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964FD"_s}, {u"key"_s, u"ns"_s},
                                    {u"label"_s, u"Namespace"_s}, {u"type"_s, u"choice"_s},
                                    {u"defaultValue"_s, QJsonValue::Null}, {u"required"_s, true},
                                    {u"options"_s, QJsonArray{u"a"_s, u"b"_s}}};
        auto read = runbookjson::decode<RunbookParameter>(QJsonDocument(parameter).toJson());
        QVERIFY(read);
        QCOMPARE(read->options, (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(!read->defaultValue && !read->toJson().contains(u"defaultValue"_s));
        QJsonObject badOptions = parameter;
        badOptions.insert(u"options"_s, QJsonArray{u"a"_s, 2});
        QVERIFY(!runbookjson::decode<RunbookParameter>(QJsonDocument(badOptions).toJson()));
        QJsonObject badId = parameter;
        badId.insert(u"id"_s, u"not-a-uuid"_s);
        QVERIFY(!runbookjson::decode<RunbookParameter>(QJsonDocument(badId).toJson()));

        QJsonObject runbook = builtInRunbooks().first().toJson();
        QJsonArray steps = runbook.value(u"steps"_s).toArray();
        QJsonObject brokenStep = steps.first().toObject();
        brokenStep.remove(u"requiresConfirmation"_s);
        steps.append(brokenStep);
        runbook.insert(u"steps"_s, steps);
        QVERIFY(!runbookjson::decode<Runbook>(QJsonDocument(runbook).toJson()));
    }

    // A run's target is named by the session's name, the tunnel's label, or "Global" with no id.
    void executionTargetNamesAndIds()
    {
        Session session;
        session.name = u"db-1"_s;
        TunnelConfig tunnel;
        tunnel.label = u"grafana"_s;
        tunnel.destinationAddress = u"10.0.0.9"_s;
        QCOMPARE(RunbookExecutionTarget::host(session).displayName(), u"db-1"_s);
        QCOMPARE(RunbookExecutionTarget::host(session).targetId(), std::optional(session.id));
        QCOMPARE(RunbookExecutionTarget::tunnel(tunnel).displayName(), u"grafana"_s);
        QCOMPARE(RunbookExecutionTarget::tunnel(tunnel).targetId(), std::optional(tunnel.id));
        QCOMPARE(RunbookExecutionTarget::global().displayName(), u"Global"_s);
        QCOMPARE(RunbookExecutionTarget::global().targetId(), std::nullopt);
    }

    void scheduleRuleJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("error");
        QTest::newRow("hourly") << QByteArray(R"({"hourly":{}})") << true << QString();
        QTest::newRow("launch with content") << QByteArray(R"({"onAppLaunch":{"x":1}})") << true << QString();
        QTest::newRow("hourly not an object") << QByteArray(R"({"hourly":true})") << false << QString();
        QTest::newRow("empty") << QByteArray("{}") << false << QStringLiteral("Invalid number of keys found, expected one.");
        QTest::newRow("two cases") << QByteArray(R"({"daily":{"hour":1,"minute":2},"weekly":{"weekday":1,"hour":1,"minute":2}})")
                                   << false << QStringLiteral("Invalid number of keys found, expected one.");
        QTest::newRow("daily and unknown") << QByteArray(R"({"daily":{"hour":9,"minute":30},"x":1})") << true << QString();
        QTest::newRow("hourly content of any type") << QByteArray(R"({"hourly":{"hour":"nine","_0":[]}})") << true
                                                    << QString();
        QTest::newRow("daily with a foreign key") << QByteArray(R"({"daily":{"hour":9,"minute":30,"_0":"x"}})") << true
                                                  << QString();
        QTest::newRow("daily minute text") << QByteArray(R"({"daily":{"hour":9,"minute":"30"}})") << false << QString();
        QTest::newRow("interval label") << QByteArray(R"({"intervalMinutes":{"minutes":15}})") << false << QString();
    }

    void scheduleRuleJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QString, error);
        const auto rule = runbookjson::decode<RunbookScheduleRule>(json);
        QCOMPARE(bool(rule), reads);
        if (!error.isEmpty())
            QVERIFY2(rule.error().description().contains(error), qPrintable(rule.error().description()));
        QCOMPARE(QJsonDocument(RunbookScheduleRule::interval(15).toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"intervalMinutes":{"_0":15}})"));
    }

    void schedulesAndRunsRoundTrip()
    {
        RunbookSchedule schedule;
        schedule.runbookId = QUuid::createUuid();
        schedule.schedule = RunbookScheduleRule::weekly(1, 9, 30);
        schedule.parameters = {{QStringLiteral("path"), QStringLiteral("/var")}};
        const QJsonObject bare = schedule.toJson();
        for (const char *key : {"targetId", "lastRunAt", "nextRunAt", "lastStatus"})
            QVERIFY(!bare.contains(QLatin1StringView(key)));
        schedule.lastRunAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 250), Qt::UTC);
        schedule.lastStatus = RunbookRunStatus::waitingForUser;
        const QByteArray bytes = QJsonDocument(schedule.toJson()).toJson();
        QCOMPARE(runbookjson::decode<RunbookSchedule>(bytes).value(), schedule);
        for (const char *key : {"parameters", "notifyOn", "isEnabled"})
            QVERIFY(!runbookjson::decode<RunbookSchedule>(without(bytes.constData(), key)));
        QJsonObject lower = schedule.toJson();
        lower.insert(QStringLiteral("lastStatus"), QStringLiteral("waitingforuser"));
        QVERIFY(!runbookjson::decode<RunbookSchedule>(QJsonDocument(lower).toJson()));
        lower.insert(QStringLiteral("lastStatus"), QStringLiteral("success")); // a step word
        QVERIFY(!runbookjson::decode<RunbookSchedule>(QJsonDocument(lower).toJson()));

        RunbookRun run;
        run.stepResults = {RunbookStepResult{}};
        run.stepResults[0].subResults = {RunbookCommandResult{}};
        run.stepResults[0].subResults[0].stdErr = QStringLiteral("e");
        const QByteArray runBytes = QJsonDocument(run.toJson()).toJson();
        QVERIFY(runBytes.contains("\"stderr\""));
        QCOMPARE(runbookjson::decode<RunbookRun>(runBytes).value().stepResults, run.stepResults);
        QVERIFY(!runbookjson::decode<RunbookRun>(without(runBytes.constData(), "summary")));
        QVERIFY(!runbookjson::decode<RunbookRun>(without(runBytes.constData(), "stepResults")));
    }

    void nextRunDate_data()
    {
        using R = RunbookScheduleRule;
        QTest::addColumn<RunbookScheduleRule>("rule");
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        QTest::newRow("daily at the time") << R::daily(9, 30) << berlin(2026, 6, 10, 9, 30) << berlin(2026, 6, 11, 9, 30);
        QTest::newRow("daily before") << R::daily(9, 30) << berlin(2026, 6, 10, 9, 29) << berlin(2026, 6, 10, 9, 30);
        // 29 March 2026: clocks go from 02:00 to 03:00; the wall time stays 09:30.
        QTest::newRow("daily over spring DST") << R::daily(9, 30) << berlin(2026, 3, 28, 10, 0) << berlin(2026, 3, 29, 9, 30);
        QTest::newRow("daily over autumn DST") << R::daily(9, 30) << berlin(2026, 10, 24, 10, 0) << berlin(2026, 10, 25, 9, 30);
        QTest::newRow("weekly same weekday") << R::weekly(3, 23, 0) << berlin(2026, 6, 10, 8, 0) << berlin(2026, 6, 17, 23, 0);
        QTest::newRow("weekly Sunday from Saturday") << R::weekly(0, 8, 0) << berlin(2026, 6, 13, 12, 0) << berlin(2026, 6, 14, 8, 0);
        QTest::newRow("weekly over DST") << R::weekly(1, 9, 0) << berlin(2026, 3, 27, 12, 0) << berlin(2026, 3, 30, 9, 0);
        QTest::newRow("hourly") << R::hourlyRule() << berlin(2026, 6, 10, 10, 17, 42) << berlin(2026, 6, 10, 11, 17, 42);
        QTest::newRow("interval across DST is elapsed time")
            << R::interval(60) << berlin(2026, 3, 29, 1, 30) << berlin(2026, 3, 29, 3, 30);
        QTest::newRow("launch") << R::onAppLaunch() << berlin(2026, 6, 10, 9, 0) << QDateTime();
        QTest::newRow("hour out of range") << R::daily(25, 0) << berlin(2026, 6, 10, 9, 0) << QDateTime();
    }

    void nextRunDate()
    {
        QFETCH(RunbookScheduleRule, rule);
        QFETCH(QDateTime, reference);
        QFETCH(QDateTime, expected);
        const auto next = rule.nextRunDate(reference.toUTC(), QTimeZone("Europe/Berlin"));
        QCOMPARE(next.has_value(), expected.isValid());
        if (next)
            QCOMPARE(next->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    // Records compare and hash by every field, nested records included, so that any one change
    // makes a second entry of a set; a rule by its case and the values that case carries.
    void recordsHashByEveryField()
    {
        const auto differ = [](const auto &base, const auto &changed, const char *what) {
            QVERIFY2(base != changed, what);
            QVERIFY2(qHash(base) != qHash(changed), what);
            QCOMPARE(qHash(base), qHash(std::decay_t<decltype(base)>(base)));
            QCOMPARE(QSet({base, changed}).size(), 2);
        };
        using RunbookChange = std::function<void(Runbook &)>;
        const Runbook runbook = builtInRunbooks().first();
        const std::pair<const char *, RunbookChange> runbookChanges[] = {
            {"id", [](Runbook &r) { r.id = QUuid::createUuid(); }},
            {"name", [](Runbook &r) { r.name += u"x"_s; }},
            {"description", [](Runbook &r) { r.description += u"x"_s; }},
            {"category", [](Runbook &r) { r.category = r.category == RunbookCategory::gpu ? RunbookCategory::disk : RunbookCategory::gpu; }},
            {"targetType", [](Runbook &r) { r.targetType = r.targetType == RunbookTargetType::web ? RunbookTargetType::file : RunbookTargetType::web; }},
            {"source", [](Runbook &r) { r.source = r.source == RunbookSource::imported ? RunbookSource::custom : RunbookSource::imported; }},
            {"riskLevel", [](Runbook &r) { r.riskLevel = r.riskLevel == RunbookRiskLevel::destructive ? RunbookRiskLevel::safe : RunbookRiskLevel::destructive; }},
            {"environmentPolicy", [](Runbook &r) { r.environmentPolicy = r.environmentPolicy == RunbookEnvironmentPolicy::blockProd ? RunbookEnvironmentPolicy::requireProdAuth : RunbookEnvironmentPolicy::blockProd; }},
            {"parameter", [](Runbook &r) { r.parameters.append(RunbookParameter{}); }},
            {"step title", [](Runbook &r) { r.steps[0].title += u"x"_s; }},
            {"step exit codes", [](Runbook &r) { r.steps[0].expectedExitCodes.append(2); }},
            {"step command", [](Runbook &r) { r.steps[0].command = r.steps[0].command ? std::nullopt : std::optional(u"x"_s); }},
            {"pipeline command", [](Runbook &r) { r.steps[0].pipeline = QList<RunbookPipelineCommand>{{}}; }},
            {"step app action", [](Runbook &r) { r.steps[0].appAction = r.steps[0].appAction ? std::nullopt : std::optional(RunbookAppAction::openIssues); }},
            {"createdAt", [](Runbook &r) { r.createdAt = r.createdAt.addSecs(1); }},
            {"updatedAt", [](Runbook &r) { r.updatedAt = r.updatedAt.addSecs(1); }},
            {"isEnabled", [](Runbook &r) { r.isEnabled = !r.isEnabled; }},
            {"suggestedForIssues", [](Runbook &r) { r.suggestedForIssues.append(u"disk-full"_s); }},
        };
        for (const auto &[what, change] : runbookChanges) {
            Runbook changed = runbook;
            change(changed);
            differ(runbook, changed, what);
        }

        RunbookRun run;
        run.stepResults = {RunbookStepResult{}};
        run.stepResults[0].subResults = {RunbookCommandResult{}};
        using RunChange = std::function<void(RunbookRun &)>;
        const std::pair<const char *, RunChange> runChanges[] = {
            {"endedAt", [](RunbookRun &r) { r.endedAt = r.startedAt; }},
            {"status", [](RunbookRun &r) { r.status = RunbookRunStatus::failed; }},
            {"summary", [](RunbookRun &r) { r.summary = u"x"_s; }},
            {"parameter value", [](RunbookRun &r) { r.parameterValues.insert(u"path"_s, u"/"_s); }},
            {"triggeredBy", [](RunbookRun &r) { r.triggeredBy = RunbookTrigger::schedule; }},
            {"step output", [](RunbookRun &r) { r.stepResults[0].output = u""_s; }},
            {"command stderr", [](RunbookRun &r) { r.stepResults[0].subResults[0].stdErr = u"e"_s; }},
            {"command exit code", [](RunbookRun &r) { r.stepResults[0].subResults[0].exitCode = 0; }},
        };
        for (const auto &[what, change] : runChanges) {
            RunbookRun changed = run;
            change(changed);
            differ(run, changed, what);
        }

        RunbookSchedule schedule;
        using ScheduleChange = std::function<void(RunbookSchedule &)>;
        const std::pair<const char *, ScheduleChange> scheduleChanges[] = {
            {"targetId", [](RunbookSchedule &s) { s.targetId = QUuid::createUuid(); }},
            {"rule", [](RunbookSchedule &s) { s.schedule = RunbookScheduleRule::daily(9, 30); }},
            {"parameters", [](RunbookSchedule &s) { s.parameters.insert(u"path"_s, u"/"_s); }},
            {"lastStatus", [](RunbookSchedule &s) { s.lastStatus = RunbookRunStatus::completed; }},
            {"notifyOn", [](RunbookSchedule &s) { s.notifyOn = RunbookNotifyPolicy::always; }},
        };
        for (const auto &[what, change] : scheduleChanges) {
            RunbookSchedule changed = schedule;
            change(changed);
            differ(schedule, changed, what);
        }

        // A rule's values outside its case neither compare nor hash.
        RunbookScheduleRule hourly = RunbookScheduleRule::hourlyRule();
        RunbookScheduleRule stray = hourly;
        stray.minutes = 15;
        stray.hour = 3;
        QCOMPARE(stray, hourly);
        QCOMPARE(qHash(stray), qHash(hourly));
        differ(RunbookScheduleRule::weekly(1, 9, 30), RunbookScheduleRule::weekly(2, 9, 30), "weekday");
        differ(RunbookScheduleRule::daily(9, 30), RunbookScheduleRule::weekly(0, 9, 30), "case");
        differ(RunbookScheduleRule::interval(15), RunbookScheduleRule::interval(16), "minutes");
    }

    void durationText()
    {
        RunbookRun run;
        QCOMPARE(run.durationText(), QStringLiteral("Running\u2026"));
        for (auto [ms, text] : {std::pair{59900, "59s"}, {60000, "1m 0s"}, {3725000, "62m 5s"}}) {
            run.endedAt = run.startedAt.addMSecs(ms);
            QCOMPARE(run.durationText(), QLatin1StringView(text));
        }
    }

    void substitution_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host values") << QStringLiteral("p={{host.port}} e={{host.environment}} n={{host.name}}")
                                     << QStringLiteral("export OBRE_V_1='2222'\nexport OBRE_V_2='staging'\n"
                                                       "export OBRE_V_3='web '\\''1'\\'''\n"
                                                       "p=\"${OBRE_V_1}\" e=\"${OBRE_V_2}\" n=\"${OBRE_V_3}\"");
        QTest::newRow("both parameter forms") << QStringLiteral("echo {{param.note}} {{note}} {{ note}}")
                                              << QStringLiteral("export OBRE_V_1='it'\\''s'\nexport OBRE_V_2='it'\\''s'\n"
                                                                "echo \"${OBRE_V_1}\" \"${OBRE_V_2}\" {{ note}}");
        QTest::newRow("other target and unknown") << QStringLiteral("{{tunnel.label}} {{nope}}")
                                                  << QStringLiteral("{{tunnel.label}} {{nope}}");
        QTest::newRow("values are not expanded again") << QStringLiteral("echo {{param.evil}}")
                                                       << QStringLiteral("export OBRE_V_1='{{note}} $(touch x)'\n"
                                                                         "echo \"${OBRE_V_1}\"");
        QTest::newRow("empty value") << QStringLiteral("echo [{{empty}}]")
                                     << QStringLiteral("export OBRE_V_1=''\necho [\"${OBRE_V_1}\"]");
        QTest::newRow("quoted and in a comment") << QStringLiteral("echo '{{note}}' # {{note}}")
                                                 << QStringLiteral("export OBRE_V_1='it'\\''s'\n"
                                                                   "echo ''\"${OBRE_V_1}\"'' # ${OBRE_V_1}");
    }

    void substitution()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Session session;
        session.name = QStringLiteral("web '1'");
        session.host = QStringLiteral("10.0.0.5");
        session.username = QStringLiteral("ops");
        session.port = 2222;
        session.environment = EnvironmentID::staging;
        const QMap<QString, QString> params{{QStringLiteral("note"), QStringLiteral("it's")},
                                            {QStringLiteral("evil"), QStringLiteral("{{note}} $(touch x)")},
                                            {QStringLiteral("empty"), QString()}};
        QCOMPARE(substituteVariables(RunbookExecutionTarget::host(session), text, params).value(), expected);
    }

    void substitutionRefusesHostileHosts()
    {
        Session session;
        session.host = QStringLiteral("-oProxyCommand=touch /tmp/x");
        session.username = QStringLiteral("ops");
        QVERIFY(!substituteVariables(RunbookExecutionTarget::host(session), QStringLiteral("{{host.hostname}}"), {}));
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("cam");
        tunnel.localPort = QStringLiteral("8554");
        QCOMPARE(substituteVariables(RunbookExecutionTarget::tunnel(tunnel),
                                     QStringLiteral("echo {{tunnel.label}}:{{tunnel.localPort}} {{host.name}}"), {})
                     .value(),
                 QStringLiteral("export OBRE_V_1='cam'\nexport OBRE_V_2='8554'\necho \"${OBRE_V_1}\":\"${OBRE_V_2}\" {{host.name}}"));
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("words") << QStringLiteral("ok\nMy Password: x\nTOKENIZER\nfine") << QStringLiteral("ok\n[redacted]\n[redacted]\nfine");
        QTest::newRow("clean") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("trailing newline") << QStringLiteral("cookie=1\n") << QStringLiteral("[redacted]\n");
        QTest::newRow("crlf") << QStringLiteral("token\r\nok\r\n") << QStringLiteral("[redacted]\nok\r\n");
        QTest::newRow("private key block")
            << QStringLiteral("before\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\nQUJDREVGR0g=\n"
                              "-----END OPENSSH PRIVATE KEY-----\nafter")
            << QStringLiteral("before\n[redacted]\n[redacted]\n[redacted]\n[redacted]\nafter");
        QTest::newRow("unterminated key block") << QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nrest")
                                                << QStringLiteral("[redacted]\n[redacted]\n[redacted]");
        QTest::newRow("rtsp") << QStringLiteral("rtsp://admin:pw@cam/live") << QStringLiteral("rtsp://[redacted]@cam/live");
        QTest::newRow("rtsp capitals") << QStringLiteral("RTSP://admin:pw@cam") << QStringLiteral("RTSP://admin:pw@cam");
        QTest::newRow("rtsp across lines") << QStringLiteral("rtsp://cam:554/x\nmail a@b")
                                           << QStringLiteral("rtsp://[redacted]@b");
    }

    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(redactSensitiveOutput(text), expected);
    }

    void builtIns()
    {
        const QList<Runbook> &all = builtInRunbooks();
        QStringList ids;
        for (const Runbook &r : all)
            ids << r.id.toString(QUuid::WithoutBraces).right(2);
        QCOMPARE(ids, QStringList({u"01"_s, u"02"_s, u"04"_s, u"05"_s, u"06"_s}));
        QCOMPARE(&builtInRunbooks(), &all);
        // Each built-in's risk and environment policy, then its pipeline commands' timeouts in
        // seconds; every step itself has 30.
        QStringList policies;
        for (const Runbook &r : all) {
            QStringList timeouts;
            for (const RunbookStep &step : r.steps) {
                QCOMPARE(step.timeoutSeconds, qint64(30));
                for (const RunbookPipelineCommand &command : step.pipeline.value_or(QList<RunbookPipelineCommand>()))
                    timeouts << command.title + u'=' + QString::number(command.timeoutSeconds);
            }
            policies << r.name + u": "_s + runbookRiskLevels.toRaw(r.riskLevel) + u", "_s
                    + runbookEnvironmentPolicies.toRaw(r.environmentPolicy) + u"; "_s + timeouts.join(u", "_s);
        }
        QCOMPARE(policies,
                 QStringList({u"Host Diagnostics: readOnly, allowedEverywhere; Uptime=10, Hostname=5, Disk Usage=15, "
                              u"Block Devices=15, Memory=10, CPU Info=10, Top CPU Procs=10, Top Mem Procs=10, "
                              u"GPU Detection=10, nvidia-smi=15"_s,
                              u"Disk Investigation: readOnly, requireConfirmation; Disk Space=15, Block Devices=15, "
                              u"Inode Usage=10, Large Dirs=60, Docker FS=20"_s,
                              u"Tunnel Recovery: safe, allowedEverywhere; "_s,
                              u"GPU Diagnostics: readOnly, allowedEverywhere; PCI GPU Scan=10, nvidia-smi=15, "
                              u"GPU Metrics CSV=15, GPU Processes=10, Driver Version=5"_s,
                              u"PROD Safety Checklist: safe, requireProdAuth; Who Am I=5, Hostname=5, Working Dir=5, "
                              u"OS Release=5, Uptime=5"_s}));
        QCOMPARE(all[0].steps[1].pipeline->size(), 10);
        QCOMPARE(all[1].parameters[2].key, QStringLiteral("timeout"));
        // Every question is followed by a step that acts on it.
        for (const Runbook &r : all) {
            for (qsizetype i = 0; i < r.steps.size(); ++i) {
                if (r.steps[i].type == RunbookStepType::confirmation)
                    QVERIFY2(i + 1 < r.steps.size(), qPrintable(r.name));
            }
        }
        QCOMPARE(all[2].name, QStringLiteral("Tunnel Recovery"));
        QVERIFY(std::none_of(all[2].steps.cbegin(), all[2].steps.cend(),
                             [](const RunbookStep &s) { return s.type == RunbookStepType::confirmation; }));
        const QString largeDirs = all[1].steps[1].pipeline->at(3).command;
        QCOMPARE(substituteVariables(RunbookExecutionTarget::global(), largeDirs,
                                     {{QStringLiteral("depth"), QStringLiteral("1")},
                                      {QStringLiteral("path"), QStringLiteral("/srv/it's")}})
                     .value(),
                 QStringLiteral("export OBRE_V_1='1'\nexport OBRE_V_2='/srv/it'\\''s'\n"
                                "du -xhd\"${OBRE_V_1}\" \"${OBRE_V_2}\" 2>/dev/null | sort -rh | head -20"));
    }

    void scriptIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("tint");
        QTest::newRow("readme beats py") << "README" << "py" << "rbfile_markdown" << "text.book.closed.fill" << "#519ABA";
        QTest::newRow("makefile") << "Makefile" << "sh" << "" << "hammer.fill" << "#F87171";
        QTest::newRow("DOCKERFILE.PROD") << "DOCKERFILE.PROD" << "" << "rbfile_docker" << "shippingbox.fill" << "#2496ED";
        QTest::newRow("x.dockerfile") << "x.dockerfile" << "" << "rbfile_docker" << "shippingbox.fill" << "#2496ED";
        QTest::newRow("composer") << "composer" << "" << "rbfile_docker" << "shippingbox.fill" << "#EF6D6D";
        QTest::newRow("hosts-prod") << "hosts-prod" << "yml" << "" << "doc.text.fill" << "#845EC2";
        QTest::newRow("inventory-x") << "inventory-x" << "" << "" << "list.bullet.rectangle.fill" << "#A0A0A0";
        QTest::newRow("PY") << "x" << "PY" << "rbfile_python" << "chevron.left.forwardslash.chevron.right" << "#3776AB";
        QTest::newRow("python ext") << "x" << "python" << "" << "fallback" << "#000000";
        QTest::newRow("tfstate") << "x" << "tfstate" << "rbfile_terraform" << "cube.transparent.fill" << "#844FBA";
        QTest::newRow("lock") << "x" << "lock" << "" << "lock.fill" << "#A0A0A0";
        QTest::newRow("empty") << "" << "" << "" << "fallback" << "#000000";
    }

    void scriptIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, asset);
        QFETCH(QString, symbol);
        QFETCH(QString, tint);
        const ScriptFileIcon icon = scriptFileIcon(name, extension, QStringLiteral("fallback"), QStringLiteral("#000000"));
        QCOMPARE(icon.assetName.value_or(QString()), asset);
        QCOMPARE(icon.symbolName, symbol);
        QCOMPARE(icon.tintHex, tint);
    }

    void runtimesOfExtensions()
    {
        QVERIFY(runtimeForFileExtension(u"python"_s) == RunbookRuntime::python);
        QVERIFY(runtimeForFileExtension(u"yaml"_s) == RunbookRuntime::ansible);
        QVERIFY(runtimeForFileExtension(u"hcl"_s) == RunbookRuntime::terraform);
        QVERIFY(!runtimeForFileExtension(u"PY"_s));
        QVERIFY(!runtimeForFileExtension(u"tfstate"_s));
        QVERIFY(!runtimeForFileExtension(QString()));
    }
};

OBRE_TEST(RunbookV1RecordsTest)

#include "RunbookV1RecordsTest.moc"
