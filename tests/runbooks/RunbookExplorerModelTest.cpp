/*
 * Drives a runbook explorer model against a real project store in a temporary folder and compares
 * what the model shows with what is on disk. Before each test, and before each data row, a fresh
 * store, workspace state and model are built in that order around one two-step runbook, which is
 * then opened; afterwards they are dropped in reverse and the folder is emptied. Tests steer the
 * model through two shared members: a map that says which runbooks have live work, and a list that
 * collects the store's audit records. Failed saves are provoked with real files and directories.
 */
#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "runbooks/explorer/RunbookExplorerModel.h"
#include "runbooks/model/RunbookRuntimeTraits.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Has to equal the text the model takes for an untouched bash starter: one extra command after it,
// as in the "edited script stays" row, already counts as an edit.
const QString bashStarter = u"#!/usr/bin/env bash\nset -euo pipefail\n"_s;

} // namespace

class RunbookExplorerModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunbookProjectStore> m_store;
    std::unique_ptr<RunbookWorkspaceState> m_workspace;
    std::unique_ptr<RunbookExplorerModel> m_model;
    // Read through the callback given to the model in init(), so a test can change the answer
    // between two calls. An id without an entry counts as LiveWork::none.
    QMap<QUuid, RunbookExplorerModel::LiveWork> m_live;
    // Filled by the store's audit hook. init() empties it after creating the fixture runbook, so a
    // test counts only the records it causes itself.
    QList<RunbookProjectAuditRecord> m_audited;
    RunbookProject m_project;

    // Works on the store alone, so the new runbook is not opened in the model. Failures end the
    // program with qFatal because QVERIFY leaves by a plain return, which a function with a result
    // cannot use. The result is looked up again by id, so it shows the record as it stands after
    // the pipeline was saved.
    RunbookProject create(const QString &name, const QString &description, QList<RunbookPipelineStep> steps)
    {
        auto project = m_store->createProject(name, description, RunbookCategory::custom, RunbookRiskLevel::safe,
                                              RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        if (!project)
            qFatal("createProject failed");
        RunbookPipeline pipeline;
        pipeline.steps = std::move(steps);
        if (!m_store->savePipeline(pipeline, *project))
            qFatal("savePipeline failed");
        return *m_store->project(project->id);
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &step : m_model->pipeline().steps)
            out << step.title;
        return out;
    }
    // Reads the pipeline through the store instead of the model. A pipeline that cannot be loaded
    // yields an empty list, which then differs from titles() as long as the model shows any step.
    QStringList savedTitles() const
    {
        QStringList out;
        for (const auto &step : m_store->loadPipeline(m_project).value_or(RunbookPipeline{}).steps)
            out << step.title;
        return out;
    }
    // An index refers to the list as it is now, so it can name another step after an edit: once
    // deleteStep(step(0).id) has run, step(0) is the former second step.
    const RunbookPipelineStep &step(int index) const { return m_model->pipeline().steps.at(index); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<RunbookProjectStore>([this] { return std::optional<QString>(m_dir.filePath(u"Runbooks"_s)); });
        m_store->setAuditHook([this](const RunbookProjectAuditRecord &record) { m_audited << record; });
        m_workspace = std::make_unique<RunbookWorkspaceState>();
        m_live.clear();
        m_model = std::make_unique<RunbookExplorerModel>(
            *m_store, *m_workspace, [this](const QUuid &id) { return m_live.value(id, RunbookExplorerModel::LiveWork::none); });
        m_project = create(u"Disk cleanup"_s, u"Frees /var"_s,
                           {RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, bashStarter),
                            RunbookPipelineStep::make(u"clean"_s, RunbookRuntime::python, u"print(1)\n"_s)});
        m_audited.clear();
        m_model->setActiveProject(m_project.id);
    }
    void cleanup()
    {
        // The model was built on the workspace and the store, so it goes first.
        m_model.reset();
        m_workspace.reset();
        m_store.reset();
        // The temporary directory object lives as long as the test class, so its content is
        // removed here and the same path is made again for the next init().
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void filterMatchesNameThenDescription_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        // The runbook created second is expected first, so these rows also fix the order of the
        // unfiltered list.
        QTest::newRow("empty") << QString() << QStringList{u"Restart nginx"_s, u"Disk cleanup"_s};
        QTest::newRow("spaces only") << u" \t "_s << QStringList{u"Restart nginx"_s, u"Disk cleanup"_s};
        QTest::newRow("name, other case") << u"  NGINX"_s << QStringList{u"Restart nginx"_s};
        QTest::newRow("description only") << u"/VAR"_s << QStringList{u"Disk cleanup"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }
    void filterMatchesNameThenDescription()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        create(u"Restart nginx"_s, QString(), {});
        QStringList shown;
        for (const auto &project : m_model->filteredProjects(filter))
            shown << project.metadata.name;
        QCOMPARE(shown, names);
        QCOMPARE(RunbookExplorerModel::emptyListText(QString()), u"No runbooks yet — use + to create one."_s);
        // The text goes by the raw filter: a single space already selects the "match" wording,
        // although the list itself ignores a filter made of spaces.
        QCOMPARE(RunbookExplorerModel::emptyListText(u" "_s), u"No runbooks match the filter."_s);
    }

    // Case is ignored as the user's language reads it: a sharp s and "SS" are the same letters,
    // in the name and in the description.
    void filterIgnoresCaseWithFullCaseMapping()
    {
        create(u"Straße proxy"_s, QString(), {});
        create(u"Rotate logs"_s, u"on the GROSS hosts"_s, {});
        const auto shown = [this](const QString &filter) {
            QStringList names;
            for (const auto &project : m_model->filteredProjects(filter))
                names << project.metadata.name;
            return names;
        };
        // Comparing letter by letter could not match these, as "STRASSE" has seven letters and
        // "Straße" six. Lower case would not help either, since "strasse" still differs from
        // "straße"; only the full upper-case form turns both into "STRASSE".
        QCOMPARE(shown(u"STRASSE"_s), QStringList{u"Straße proxy"_s});
        QCOMPARE(shown(u"groß"_s), QStringList{u"Rotate logs"_s});
    }

    void stepEditsAreSavedAtOnce()
    {
        m_model->renameStep(step(0).id, u"  verify  "_s);
        QCOMPARE(titles(), (QStringList{u"verify"_s, u"clean"_s}));
        m_model->renameStep(step(0).id, u"   "_s); // an empty title changes nothing
        QCOMPARE(titles().first(), u"verify"_s);

        // A copy goes to the end of the pipeline, not next to the step it copies.
        const auto copy = m_model->duplicateStep(step(0).id);
        QVERIFY(copy);
        QCOMPARE(titles(), (QStringList{u"verify"_s, u"clean"_s, u"verify copy"_s}));
        QCOMPARE(step(2).script, step(0).script);
        // The returned id is that of the copy, which also becomes the active step.
        QCOMPARE(m_workspace->activeStepId(), copy);

        m_model->deleteStep(step(0).id);
        QCOMPARE(titles(), (QStringList{u"clean"_s, u"verify copy"_s}));
        QCOMPARE(savedTitles(), titles());
        QVERIFY(m_audited.isEmpty()); // step edits are not runbook deletions
    }

    void languageChangeReplacesOnlyAnUntouchedStarter_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // Whitespace around the starter does not count as an edit: two line breaks before it and a
        // blank line after it still let the python starter replace everything, and the extra
        // whitespace is gone from the result.
        QTest::newRow("starter with blank lines") << int(RunbookRuntime::bash) << u"\n\n"_s + bashStarter + u"  \n"_s
                                                  << int(RunbookRuntime::python) << u"#!/usr/bin/env python3\n"_s;
        QTest::newRow("local shares the bash starter") << int(RunbookRuntime::local) << bashStarter << int(RunbookRuntime::go)
                                                       << starterScript(RunbookRuntime::go);
        QTest::newRow("edited script stays") << int(RunbookRuntime::bash) << bashStarter + u"rm -rf /tmp/x\n"_s
                                             << int(RunbookRuntime::python) << bashStarter + u"rm -rf /tmp/x\n"_s;
        // An empty script is not a starter, so only the runtime changes and no helm text is filled
        // in.
        QTest::newRow("empty stays empty") << int(RunbookRuntime::bash) << QString() << int(RunbookRuntime::helm) << QString();
    }
    void languageChangeReplacesOnlyAnUntouchedStarter()
    {
        QFETCH(int, from);
        QFETCH(QString, script);
        QFETCH(int, to);
        QFETCH(QString, expected);
        m_project = create(u"Lang"_s, QString(), {RunbookPipelineStep::make(u"s"_s, RunbookRuntime(from), script)});
        m_model->setActiveProject(m_project.id);
        // The target decides what a pick does. With one set, that step changes its language and no
        // id is returned; without one, a step is added and its id returned. The pick also clears
        // the target, so a later pick does not change the same step again.
        m_workspace->setLanguagePickerTargetStepId(step(0).id);
        QVERIFY(!m_model->applyPickedLanguage(RunbookRuntime(to)));
        QCOMPARE(step(0).runtime, RunbookRuntime(to));
        QCOMPARE(step(0).script, expected);
        QCOMPARE(m_store->loadPipeline(m_project)->steps.at(0).script, expected);
        QCOMPARE(m_workspace->languagePickerTargetStepId(), std::nullopt);
    }

    void pickWithoutTargetAddsAStarterStep()
    {
        const auto added = m_model->applyPickedLanguage(RunbookRuntime::helm);
        QVERIFY(added);
        // The fixture has two steps, so the added one is at index 2. It starts without a title.
        QCOMPARE(step(2).title, QString());
        QCOMPARE(step(2).script, u"# Helm values overrides\n"_s);
        QCOMPARE(m_workspace->activeStepId(), added);

        m_model->setActiveProject(std::nullopt); // no open runbook: a pick adds nothing
        QVERIFY(!m_model->applyPickedLanguage(RunbookRuntime::bash));
        QVERIFY(m_model->pipeline().steps.isEmpty());
    }

    // Every edit ends with the disk: a save that fails is shown, and the explorer reads the
    // disk again instead of showing an edit that was never stored.
    void failedSaveIsShownAndTheDiskIsReadAgain()
    {
        QSignalSpy errors(m_model.get(), &RunbookExplorerModel::errorChanged);
        const QString metadata = m_project.filePath(u"metadata.json"_s);
        // A directory in place of metadata.json makes the save fail without relying on file
        // permissions, which an administrator account may bypass. The file has to go first,
        // because mkpath cannot create a directory where a file stands.
        QFile::remove(metadata);
        QDir().mkpath(metadata);

        m_model->renameStep(step(0).id, u"renamed"_s);
        // One failed edit gives exactly one signal; reading the disk again afterwards neither adds
        // another nor clears the error.
        QCOMPARE(errors.size(), 1);
        QVERIFY(m_model->error());
        QCOMPARE(m_model->error()->kind, RunbookExplorerError::Case::saveFailed);
        QVERIFY(m_model->error()->message().startsWith(u"The runbook could not be saved: "_s));
        // The runbook no longer reads: it is gone from the list and from the screen.
        QVERIFY(!m_store->project(m_project.id));
        QVERIFY(!m_model->activeProject());
        QVERIFY(m_model->pipeline().steps.isEmpty());
    }

    void failedSaveKeepsWhatIsOnDisk()
    {
        // Someone else's edit is on disk; our save fails; the screen shows theirs, not ours.
        RunbookPipeline theirs = *m_store->loadPipeline(m_project);
        theirs.steps[0].title = u"theirs"_s;
        // Written straight to the file, past the store and the model, so the model still shows
        // "check" when the copy is attempted.
        QVERIFY(writeRunbookFile(m_project.filePath(u"pipeline.json"_s), theirs.encode()));
        m_store->setAuditHook({});
        const QString metadata = m_project.filePath(u"metadata.json"_s);
        const QByteArray metadataBytes = readFile(metadata);
        QFile::remove(metadata);
        QDir().mkpath(metadata);
        m_model->duplicateStep(step(0).id);
        QVERIFY(m_model->error());
        // Put the metadata back: the project lists again with the disk's pipeline.
        QDir().rmdir(metadata);
        QVERIFY(writeRunbookFile(metadata, metadataBytes));
        m_store->reload();
        m_model->setActiveProject(m_project.id);
        // Neither the old title "check" nor a third step from the failed copy may appear.
        QCOMPARE(titles(), (QStringList{u"theirs"_s, u"clean"_s}));
    }

    void runbookDeletionIsRefusedWhileLiveAndAuditedOtherwise()
    {
        m_workspace->openStep(step(0).id);
        m_live[m_project.id] = RunbookExplorerModel::LiveWork::change;
        QVERIFY(!m_model->deleteProject(m_project));
        QCOMPARE(m_model->error()->kind, RunbookExplorerError::Case::changeInFlight);
        m_live[m_project.id] = RunbookExplorerModel::LiveWork::run;
        QVERIFY(!m_model->deleteProject(m_project));
        QCOMPARE(m_model->error()->kind, RunbookExplorerError::Case::runInProgress);
        // A refusal must come before anything is touched: the store still lists the runbook, its
        // folder exists and no audit record was written.
        QVERIFY(m_store->project(m_project.id));
        QVERIFY(QFileInfo::exists(m_project.folderPath));
        QVERIFY(m_audited.isEmpty());

        m_live.clear();
        QVERIFY(m_model->deleteProject(m_project));
        // A successful deletion also clears the error left by the refused attempts.
        QVERIFY(!m_model->error());
        QVERIFY(!m_store->project(m_project.id));
        QVERIFY(!QFileInfo::exists(m_project.folderPath));
        QVERIFY(!m_model->activeProject());
        QCOMPARE(m_audited.size(), 1);
        QCOMPARE(m_audited[0].action, u"runbook_deleted"_s);
        QCOMPARE(m_audited[0].projectId, m_project.id);
    }

    void confirmationTexts()
    {
        QCOMPARE(RunbookExplorerModel::deleteRunbookMessage(m_project),
                 u"The runbook \"Disk cleanup\" and all of its steps will be permanently removed. Past execution "
                 "history is preserved."_s);
        QCOMPARE(RunbookExplorerModel::deleteStepMessage(step(0)),
                 u"The step \"check\" will be removed from this runbook. This cannot be undone."_s);
        // A step without a title is called "step", without quotes, which gives "The step step".
        QCOMPARE(RunbookExplorerModel::deleteStepMessage(RunbookPipelineStep{}),
                 u"The step step will be removed from this runbook. This cannot be undone."_s);
    }

    void recentRunsAreReadOnceNewestFirst()
    {
        const QString folder = m_dir.filePath(u"executions"_s);
        QDir().mkpath(folder);
        const QDateTime base(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < 3; ++i) {
            RunbookExecution run;
            run.id = QUuid::createUuid();
            run.projectId = m_project.id;
            // Starts are 08:00, 08:01 and 08:02, so the newest is base plus 120 seconds. The file
            // names are random ids, so the expected order can only come from startedAt.
            run.startedAt = base.addSecs(i * 60);
            // The middle run gets an upper-case extension and still has to be among the three that
            // load.
            QVERIFY(writeRunbookFile(folder + u'/' + run.id.toString(QUuid::WithoutBraces) + (i == 1 ? u".JSON"_s : u".json"_s),
                                     run.encode()));
        }
        QVERIFY(writeRunbookFile(folder + u"/notes.txt"_s, "x"));
        // A file that does not parse is left out and does not stop the others from loading.
        QVERIFY(writeRunbookFile(folder + u"/broken.json"_s, "{"));
        QSignalSpy loaded(m_model.get(), &RunbookExplorerModel::recentExecutionsChanged);
        m_model->loadRecentExecutions(folder);
        // wait() only notices a signal sent while it is waiting, so the result has to arrive after
        // loadRecentExecutions() has returned.
        QVERIFY(loaded.wait(10000));
        QCOMPARE(m_model->recentExecutions().size(), 3);
        QCOMPARE(m_model->recentExecutions().first().startedAt, base.addSecs(120));
        m_model->loadRecentExecutions(folder);
        QCOMPARE(loaded.size(), 1);
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated .moc file included after the
// definition, as done below.
OBRE_TEST(RunbookExplorerModelTest)

#include "RunbookExplorerModelTest.moc"
