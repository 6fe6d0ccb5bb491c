/*
 * Checks the first-generation runbook store and the migration that turns its JSON file into
 * projects, mostly by what ends up on disk. Small builders make runbooks and schedules and pack
 * them into a file. The tests put that file, whole or damaged, into a temporary folder, then open
 * a store on it or run the migration beside it. Results are read back through a new store, after a
 * reload of the project store, or as raw bytes, so a change held only in memory does not pass.
 * Several cases call the migration twice, because the second start has to be as harmless as the
 * first.
 */
#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "runbooks/legacy/RunbookBuiltIns.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/legacy/RunbookV1Migration.h"
#include "runbooks/model/RunbookCoding.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Sets only what every step needs; the other fields keep their defaults until the caller fills
// them in.
RunbookStep v1Step(RunbookStepType type, const QString &title)
{
    RunbookStep s;
    s.type = type;
    s.title = title;
    return s;
}

// Builds a runbook with one parameter and four steps of different types. The order of the steps
// matters: the migration test looks at the result by index, with 0 as the remote command, 2 as the
// manual step and 3 as the confirmation. The id is not set here, so callers that link a schedule
// or a run must take it from the returned object.
Runbook customRunbook(const QString &name, RunbookTargetType targetType = RunbookTargetType::host)
{
    Runbook r;
    r.name = name;
    r.description = u"about "_s + name;
    r.category = RunbookCategory::diagnostics;
    r.targetType = targetType;
    r.riskLevel = RunbookRiskLevel::safe;
    r.environmentPolicy = RunbookEnvironmentPolicy::blockProd;
    RunbookParameter p;
    p.key = u"path"_s;
    p.label = u"Path"_s;
    p.type = RunbookParameterType::path;
    p.defaultValue = u"/"_s;
    r.parameters = {p};
    RunbookStep command = v1Step(RunbookStepType::remoteCommand, u"Run"_s);
    command.command = u"uptime"_s;
    command.timeoutSeconds = 45;
    // No exit codes are given, and the migrated step is expected to list exactly {0}.
    command.expectedExitCodes = {};
    command.optional = true;
    RunbookStep pipeline = v1Step(RunbookStepType::scriptPipeline, u"Pipe"_s);
    pipeline.pipeline = QList<RunbookPipelineCommand>{};
    RunbookPipelineCommand a;
    a.title = u"A"_s;
    a.command = u"false"_s;
    a.optional = true;
    RunbookPipelineCommand b;
    b.title = u"B's"_s;
    b.command = u"echo b"_s;
    pipeline.pipeline = QList<RunbookPipelineCommand>{a, b};
    RunbookStep manual = v1Step(RunbookStepType::manual, u"Check"_s);
    manual.instructionText = u"Look at the graphs"_s;
    RunbookStep gate = v1Step(RunbookStepType::confirmation, u"Gate"_s);
    // Deliberately false: the migrated step must still ask for confirmation, so that has to follow
    // from the step type and not from this flag.
    gate.requiresConfirmation = false;
    r.steps = {command, pipeline, manual, gate};
    return r;
}

// Links the schedule to the runbook by id and also carries the runbook's name along.
RunbookSchedule scheduleOf(const Runbook &runbook)
{
    RunbookSchedule s;
    s.runbookId = runbook.id;
    s.runbookName = runbook.name;
    s.name = u"nightly"_s;
    s.schedule = RunbookScheduleRule::daily(2, 0);
    return s;
}

// Packs the three lists into one compact root object. QJsonObject keeps its keys sorted, so
// history comes before schedules here, while the store itself writes schedules first. Reading
// therefore must not depend on key order.
QByteArray v1File(const QList<Runbook> &runbooks, const QList<RunbookSchedule> &schedules = {},
                  const QList<RunbookRun> &history = {})
{
    return QJsonDocument(QJsonObject{{u"customRunbooks"_s, runbookjson::toArray(runbooks)},
                                     {u"schedules"_s, runbookjson::toArray(schedules)},
                                     {u"history"_s, runbookjson::toArray(history)}})
        .toJson(QJsonDocument::Compact);
}

// A data folder with a project store under "Runbooks".
struct MigrationFixture {
    // Declared before the project store, so that it is destroyed after it and the folder outlives
    // its user.
    QTemporaryDir dir;
    std::unique_ptr<RunbookProjectStore> projects;

    MigrationFixture()
    {
        // The lambda captures this and works out the path when called, so the fixture must stay
        // where it was constructed.
        projects = std::make_unique<RunbookProjectStore>(
            [this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); });
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    // Passes a fixed UTC time so the marker text can be compared exactly. The result has two
    // layers: an error if the migration failed, otherwise an optional report that is empty when
    // there was nothing to do.
    auto migrate() { return RunbookV1Migration::migrateIfNeeded(*projects, dir.path(),
                                                                QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC)); }
};

} // namespace

// The first-generation store (its file, the cap on runs, a damaged file that is never
// overwritten) and the one-time migration of its runbooks into projects.
class RunbookV1StoreTest : public QObject {
    Q_OBJECT

private slots:
    void storeStartsWithTheBuiltIns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"OBRE/runbooks_v2.json"_s);
        RunbookStore store(path);
        QCOMPARE(store.allRunbooks().size(), 5);
        QVERIFY(store.schedules().isEmpty() && store.history().isEmpty());
        // Opening a store writes nothing; the file and its OBRE folder appear only with the first
        // change.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!store.runbook(QUuid::fromString(u"00000000-0000-0000-0000-000000000003"_s)));

        // A custom runbook that reuses a built-in's id. It is still listed, after the built-ins,
        // but a lookup by that id finds the built-in, so a custom entry cannot take its place.
        Runbook shadow = customRunbook(u"shadow"_s);
        shadow.id = builtInRunbooks().first().id;
        store.setCustomRunbooks({shadow});
        QCOMPARE(store.allRunbooks().last().name, u"shadow"_s);
        QCOMPARE(store.runbook(shadow.id)->name, u"Host Diagnostics"_s);

        // With this run and the 100 from the loop, 101 are recorded. The cap of 100 pushes out
        // "first", which leaves run-99 at the front and run-0 at the end.
        RunbookRun first;
        first.summary = u"first"_s;
        store.recordRun(first);
        for (int i = 0; i < 100; ++i) {
            RunbookRun run;
            run.summary = u"run-%1"_s.arg(i);
            store.recordRun(run);
        }
        // Newest first; the oldest went.
        QCOMPARE(store.history().size(), 100);
        QCOMPARE(store.history().first().summary, u"run-99"_s);
        QCOMPARE(store.history().last().summary, u"run-0"_s);
        // Readable and writable by the owner alone.
        QCOMPARE(modeOf(path), 0600);
        const QByteArray bytes = readFile(path);
        QVERIFY(bytes.startsWith("{\"customRunbooks\":[{"));
        QVERIFY(!bytes.contains('\n'));
        // The three root keys in their order, and no other.
        const QStringList keys = QJsonDocument::fromJson(bytes).object().keys();
        QCOMPARE(keys.size(), 3);
        // QJsonObject returns its keys sorted, so the order in the file shows only in the raw
        // bytes. If the history key were not found, indexOf would give -1 and the comparison would
        // fail too.
        const qsizetype schedulesAt = bytes.indexOf("],\"schedules\":[");
        QVERIFY(schedulesAt > 0 && schedulesAt < bytes.indexOf("],\"history\":["));

        RunbookStore reread(path);
        QVERIFY(!reread.loadError());
        QCOMPARE(reread.history().size(), 100);
        QCOMPARE(reread.history().first().summary, u"run-99"_s);
        QCOMPARE(reread.customRunbooks(), store.customRunbooks());

        // No schedule with that id: nothing written.
        const QDateTime written = QFileInfo(path).lastModified();
        reread.updateSchedule(RunbookSchedule{});
        // A new QFileInfo is made for each reading because an existing one may answer from its
        // cache.
        QCOMPARE(QFileInfo(path).lastModified(), written);

        // Two schedules with one id: the first is replaced, the second stays.
        RunbookSchedule twin = scheduleOf(shadow);
        reread.setSchedules({twin, twin});
        twin.name = u"renamed"_s;
        reread.updateSchedule(twin);
        QCOMPARE(reread.schedules().at(0).name, u"renamed"_s);
        QCOMPARE(reread.schedules().at(1).name, u"nightly"_s);
        // Another store reads the file again, which shows that updateSchedule saved the change
        // without a separate save() call.
        QCOMPARE(RunbookStore(path).schedules().at(0).name, u"renamed"_s);
    }

    // Each row pairs a damaged file with the number of schedules that can still be read from it.
    // Text that is not JSON yields none; damage in another list leaves the one schedule readable.
    void damagedFileIsKeptAndNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("readableSchedules");
        const Runbook good = customRunbook(u"good"_s);
        const QByteArray valid = v1File({good}, {scheduleOf(good)});
        QTest::newRow("not JSON") << QByteArray("{\"customRunbooks\": [") << 0;
        QTest::newRow("one bad runbook")
            << mutated(valid, u"customRunbooks.0.category"_s, "\"readonly\"") << 1;
        QTest::newRow("history not a list") << mutated(valid, u"history"_s, "{}") << 1;
    }

    // After a failed load the store still offers what it could read, but saving is blocked:
    // recording a run leaves the file alone and save() returns false.
    void damagedFileIsKeptAndNeverOverwritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, readableSchedules);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"runbooks_v2.json"_s);
        QVERIFY(writeRunbookFile(path, bytes));
        RunbookStore store(path);
        QVERIFY(store.loadError());
        QVERIFY(!store.isSavingAllowed());
        // Element by element: what did read is there.
        QCOMPARE(store.schedules().size(), readableSchedules);
        store.recordRun(RunbookRun{});
        QVERIFY(!store.save());
        QCOMPARE(readFile(path), bytes);
        // Exactly one copy is expected, even though a change and a save were attempted after
        // loading.
        const QStringList copies = QDir(dir.path()).entryList({u"runbooks_v2.json.unreadable-*"_s});
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(dir.filePath(copies.first())), bytes);
    }

    // In contrast to a list of the wrong type, a missing one raises no load error and does not
    // block saving.
    void missingListsReadAsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"runbooks_v2.json"_s);
        const Runbook good = customRunbook(u"good"_s);
        QVERIFY(writeRunbookFile(path, mutated(v1File({good}), u"history"_s, {})));
        RunbookStore store(path);
        QVERIFY(!store.loadError());
        QCOMPARE(store.customRunbooks().size(), 1);
        QVERIFY(store.save());
    }

    void migrationMakesProjectsAndKeepsTheFile()
    {
        MigrationFixture f;
        const Runbook one = customRunbook(u"One"_s);
        const Runbook two = customRunbook(u"Two"_s, RunbookTargetType::tunnel);
        RunbookRun ran;
        ran.runbookId = one.id;
        ran.runbookName = one.name;
        // Only One has a schedule and a run, so the counts of one below also show that its records
        // reached its own project.
        const QByteArray bytes = v1File({one, two}, {scheduleOf(one)}, {ran});
        QVERIFY(writeRunbookFile(f.file(u"runbooks_v2.json"_s), bytes));

        const auto report = f.migrate();
        QVERIFY2(report, qPrintable(report.error()));
        QVERIFY(report->has_value());
        QCOMPARE((*report)->importedCount, 2);
        QCOMPARE((*report)->failedCount, 0);
        // The marker is compared byte for byte: the time passed by the fixture, then the number of
        // imported runbooks.
        QCOMPARE(readFile(f.file(u"runbooks_v2.json.migrated"_s)),
                 QByteArray("migrated=2026-05-04T03:02:01Z\nimported=2\n"));
        QCOMPARE(modeOf(f.file(u"runbooks_v2.json.migrated"_s)), 0600);
        // The first-generation store still reads its file, schedules and runs included.
        QCOMPARE(readFile(f.file(u"runbooks_v2.json"_s)), bytes);
        QCOMPARE(readFile(f.file(u"runbooks_v2.json.bak"_s)), bytes);
        RunbookStore v1(f.file(u"runbooks_v2.json"_s));
        QCOMPARE(v1.schedules().size(), 1);

        f.projects->reload();
        QCOMPARE(f.projects->projects().size(), 2);
        // Found by name, because the project gets an id of its own and the order of the projects
        // is not assumed.
        const auto project = std::find_if(f.projects->projects().cbegin(), f.projects->projects().cend(),
                                          [](const RunbookProject &p) { return p.metadata.name == u"One"_s; });
        QVERIFY(project != f.projects->projects().cend());
        QCOMPARE(project->metadata.source, RunbookSource::imported);
        QVERIFY(project->id != one.id);
        // Its schedules and runs go with it.
        const QJsonObject records = QJsonDocument::fromJson(readFile(project->filePath(u"v1-records.json"_s))).object();
        QCOMPARE(records.value(u"schedules"_s).toArray().size(), 1);
        QCOMPARE(records.value(u"history"_s).toArray().size(), 1);

        const RunbookPipeline pipeline = f.projects->loadPipeline(*project).value();
        QCOMPARE(pipeline.inputs.size(), 1);
        QCOMPARE(pipeline.inputs[0].kind, RunbookInputVar::Kind::path);
        // The default host target becomes a filter for SSH sessions only.
        QVERIFY(pipeline.targets.sessionTypes == EnumSet<SessionType>{SessionType::ssh});
        QCOMPARE(pipeline.steps.size(), 4);
        const RunbookPipelineStep &command = pipeline.steps[0];
        QCOMPARE(command.timeoutSeconds, 45);
        QCOMPARE(command.expectedExitCodes, QList<qint64>{0});
        // The optional flag of the old step lives on inside the script, which reports the failure
        // itself.
        QVERIFY(command.script.contains(u"uptime"_s) && command.script.contains(u"optional step failed"_s));
        // No step is left to a runtime nothing can run; the operator steps ask for a person.
        for (const RunbookPipelineStep &s : pipeline.steps)
            QCOMPARE(s.runtime, RunbookRuntime::bash);
        QVERIFY(pipeline.steps[2].requiresConfirmation && pipeline.steps[3].requiresConfirmation);
        QCOMPARE(pipeline.steps[2].description, std::optional<QString>(u"Look at the graphs"_s));

        // At the next start nothing happens, also when the file was written again.
        QVERIFY(writeRunbookFile(f.file(u"runbooks_v2.json"_s), v1File({one, two, customRunbook(u"Three"_s)})));
        // A value holding an empty optional: the call succeeded but did nothing. The third runbook
        // is not picked up, since the marker decides and not the content of the file.
        QVERIFY(!f.migrate().value());
        f.projects->reload();
        QCOMPARE(f.projects->projects().size(), 2);
    }

    void pipelineScriptsKeepTheCommandFlags()
    {
        // Run the migrated script: the optional A fails without failing the step, B runs,
        // and a stop-on-failure command ends it with its own status.
        RunbookV1Migration::V1Step step;
        step.type = RunbookStepType::scriptPipeline;
        // The two flags are optional and stop-on-failure, in that order. A has both set and fails
        // with status 1, yet the script goes on, so optional wins. B prints its line, C ends the
        // script with status 7, and D is never reached.
        step.pipeline = QList<RunbookV1Migration::V1PipelineCommand>{
            {QUuid::createUuid(), u"A"_s, u"false"_s, true, true, {}},
            {QUuid::createUuid(), u"B's"_s, u"echo b"_s, false, false, {}},
            {QUuid::createUuid(), u"C"_s, u"exit 7"_s, false, true, {}},
            {QUuid::createUuid(), u"D"_s, u"echo never"_s, false, true, {}}};
        const QString script = RunbookV1Migration::stepScript(step).second;
        QProcess bash;
        bash.start(u"/bin/bash"_s, {u"-c"_s, script});
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 7);
        const QString out = QString::fromUtf8(bash.readAllStandardOutput());
        // The title is printed as a heading before the command's output. The apostrophe in B's
        // would break a carelessly quoted shell string, so it must come through intact. Looking
        // for b on a line of its own separates the output from the heading.
        QVERIFY2(out.contains(u"\u2500\u2500 B's \u2500"_s) && out.contains(u"\nb\n"_s), qPrintable(out));
        QVERIFY(!out.contains(u"never"_s));
        QVERIFY(QString::fromUtf8(bash.readAllStandardError()).contains(u"optional command failed with status 1"_s));
    }

    // Timeouts: -5 becomes 0, and an unset one becomes 300. The risk level is the one passed in by
    // the caller.
    void migrationStepTable()
    {
        RunbookV1Migration::V1Step step;
        step.type = RunbookStepType::remoteCommand;
        step.timeoutSeconds = -5;
        step.requiresConfirmation = true;
        auto s = RunbookV1Migration::pipelineStep(step, RunbookRiskLevel::destructive);
        QCOMPARE(s.timeoutSeconds, 0);
        QVERIFY(s.requiresConfirmation);
        QCOMPARE(s.riskLevel, RunbookRiskLevel::destructive);
        step.timeoutSeconds.reset();
        QCOMPARE(RunbookV1Migration::pipelineStep(step, RunbookRiskLevel::safe).timeoutSeconds, 300);
        step.type = RunbookStepType::scriptPipeline;
        // The step has no commands, which gives an empty script and not one with headings only.
        QCOMPARE(RunbookV1Migration::stepScript(step).second, QString());

        // A tunnel runbook matches no session type; a web one filters nothing and runs here too.
        RunbookV1Migration::V1Runbook runbook;
        runbook.targetType = RunbookTargetType::tunnel;
        const RunbookTargetSpec tunnel = RunbookV1Migration::pipeline(runbook).targets;
        // An empty set and an unset one mean opposite things: the first matches no session, the
        // second does not filter at all.
        QVERIFY(tunnel.sessionTypes == EnumSet<SessionType>{});
        QVERIFY(!tunnel.includeOperatorLocal);
        runbook.targetType = RunbookTargetType::web;
        const RunbookTargetSpec web = RunbookV1Migration::pipeline(runbook).targets;
        QVERIFY(!web.sessionTypes);
        QVERIFY(web.includeOperatorLocal);
    }

    // The expected texts are written out in full, so any change of wording shows up here. Every
    // placeholder ends with success, which means that such a step passes until someone edits it.
    // An app action without a value is named "unknown" in the text.
    void placeholderScriptsAreTheWrittenTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<std::optional<RunbookAppAction>>("action");
        QTest::addColumn<QString>("script");
        using T = RunbookStepType;
        QTest::newRow("health check") << int(T::healthCheck) << std::optional<RunbookAppAction>()
                                      << u"# V1 healthCheck migrated \u2014 edit to invoke your health check tooling\ntrue"_s;
        QTest::newRow("issue scan") << int(T::issueScan) << std::optional<RunbookAppAction>()
                                    << u"# V1 issueScan migrated \u2014 edit to run your scan tooling\ntrue"_s;
        QTest::newRow("app action without one")
            << int(T::appAction) << std::optional<RunbookAppAction>()
            << u"# V1 appAction (unknown) \u2014 no direct V2 equivalent. Edit to script an equivalent operation.\nexit 0"_s;
        QTest::newRow("app action") << int(T::appAction) << std::optional(RunbookAppAction::openMonitoringGPU)
                                    << u"# V1 appAction (openMonitoringGPU) \u2014 no direct V2 equivalent. Edit to script an "
                                       "equivalent operation.\nexit 0"_s;
        QTest::newRow("confirmation")
            << int(T::confirmation) << std::optional<RunbookAppAction>()
            << u"# V1 confirmation step \u2014 will run RunbookPipelineStep.requiresConfirmation=true\nexit 0"_s;
        QTest::newRow("manual") << int(T::manual) << std::optional<RunbookAppAction>()
                                << u"# V1 manual step \u2014 edit to run the instructions programmatically\nexit 0"_s;
    }

    void placeholderScriptsAreTheWrittenTexts()
    {
        QFETCH(int, type);
        QFETCH(std::optional<RunbookAppAction>, action);
        QFETCH(QString, script);
        RunbookV1Migration::V1Step step;
        // The type travels through the data table as an int and is turned back into the enum here.
        step.type = RunbookStepType(type);
        step.appAction = action;
        QCOMPARE(RunbookV1Migration::stepScript(step).second, script);
    }

    void unreadableFileMakesNoProject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("nope");
        QTest::newRow("unknown category")
            << mutated(v1File({customRunbook(u"A"_s)}), u"customRunbooks.0.category"_s, "\"storage\"");
    }

    // One unknown category is enough to refuse the whole file; no partial import takes place.
    void unreadableFileMakesNoProject()
    {
        QFETCH(QByteArray, bytes);
        MigrationFixture f;
        QVERIFY(writeRunbookFile(f.file(u"runbooks_v2.json"_s), bytes));
        // Two passes stand for two starts. A failure leaves no marker, so the second one tries
        // again and must report the error afresh, with the same text in the note beside the file.
        for (int start = 0; start < 2; ++start) {
            const auto report = f.migrate();
            QVERIFY(!report);
            QCOMPARE(QString::fromUtf8(readFile(f.file(u"runbooks_v2.json.migration-invalid"_s))), report.error());
            QVERIFY(!QFileInfo::exists(f.file(u"runbooks_v2.json.migrated"_s)));
            f.projects->reload();
            QVERIFY(f.projects->projects().isEmpty());
        }
        QCOMPARE(readFile(f.file(u"runbooks_v2.json"_s)), bytes);
    }

    // A valid file without runbooks counts as migrated, unlike an unreadable one: the marker is
    // written with a count of 0, and the next start does nothing.
    void emptyFileIsMarked()
    {
        MigrationFixture f;
        QVERIFY(writeRunbookFile(f.file(u"runbooks_v2.json"_s), v1File({})));
        const auto report = f.migrate();
        QCOMPARE(report.value()->importedCount, 0);
        QVERIFY(readFile(f.file(u"runbooks_v2.json.migrated"_s)).endsWith("imported=0\n"));
        QVERIFY(!f.migrate().value());
    }

    // Without a marker the next start would import the same runbooks again. A failed marker write
    // must therefore leave no project behind, on the first start or the second.
    void failedMarkerWriteNeverDuplicates()
    {
        MigrationFixture f;
        QVERIFY(writeRunbookFile(f.file(u"runbooks_v2.json"_s), v1File({customRunbook(u"A"_s)})));
        // A folder in the marker's place: the marker cannot be written.
        QVERIFY(QDir().mkpath(f.file(u"runbooks_v2.json.migrated/x"_s)));
        for (int start = 0; start < 2; ++start) {
            const auto report = f.migrate();
            QVERIFY(!report);
            QVERIFY2(report.error().contains(u"marker"_s), qPrintable(report.error()));
            f.projects->reload();
            QVERIFY(f.projects->projects().isEmpty());
        }
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
OBRE_TEST(RunbookV1StoreTest)

#include "RunbookV1StoreTest.moc"
