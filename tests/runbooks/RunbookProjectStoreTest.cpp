/*
 * Runs the runbook project store and the file layer beneath it against real folders, checking both
 * the returned results and what ends up on disk. Most tests build a fixture that owns a temporary
 * folder, a movable clock and a store wired to both, then create projects through the store or
 * write them by hand and compare the project list, the library index and the files. The list runs
 * newest update first, so a test that needs a definite order moves the clock between calls. Two
 * tests use the default data location instead and delete the runbooks folder there first, so the
 * process has to run under a test home.
 */
#include "TestRegistry.h"

#include "ConsoleLines.h"
#include "RunbookTestSupport.h"
#include "model/JsonFields.h"
#include "runbooks/model/RunbookLibraryIndex.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// A store over a folder of its own, with a clock the test moves.
struct StoreFixture {
    // Declared before the store, so it is destroyed after it: the folder outlives the store that
    // works in it.
    QTemporaryDir dir;
    // A fixed UTC start keeps timestamps repeatable. The store asks for the time through a
    // callback, so assigning to this field takes effect at its next reading.
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::unique_ptr<RunbookProjectStore> store;

    StoreFixture() { reopen(); }
    // Puts a new store over the same folder. Whatever it lists afterwards has to come from disk,
    // and a signal spy or audit hook attached to the earlier store does not carry over.
    void reopen()
    {
        // Both callbacks capture the fixture's address, so the fixture must stay where it was
        // built for as long as the store lives.
        store = std::make_unique<RunbookProjectStore>([this] { return std::optional<QString>(root()); },
                                                      [this] { return clock; });
    }
    QString root() const { return dir.filePath(QStringLiteral("Runbooks")); }
    QString projectsPath() const { return root() + QStringLiteral("/projects"); }
    // Returns the project as it was at creation; later saves do not show in that value. To see the
    // current state, read the store's list again.
    RunbookProject create(const QString &name)
    {
        auto project = store->createProject(name, QStringLiteral("about ") + name, RunbookCategory::diagnostics,
                                            RunbookRiskLevel::readOnly, RunbookEnvironmentPolicy::blockProd,
                                            RunbookSource::custom);
        // QVERIFY contains a plain return and cannot be used in a function that returns a value,
        // so a failure here ends the run instead.
        if (!project)
            qFatal("createProject: %s", qPrintable(project.error().description()));
        return *project;
    }
    // Reads the index from disk on each call. Content that does not decode becomes an empty index,
    // so its entry count reads as zero.
    RunbookLibraryIndex library() const
    {
        return RunbookLibraryIndex::decode(readFile(root() + QStringLiteral("/library.json"))).value_or(RunbookLibraryIndex{});
    }
    // Keeps the store's own order, so comparing the result checks the sorting as well as which
    // projects are present.
    QStringList listedNames() const
    {
        QStringList names;
        for (const RunbookProject &p : store->projects())
            names << p.metadata.name;
        return names;
    }
};

// A project folder written by hand, as another program would leave it.
void writeProject(const QString &projectsPath, const QString &folderName, const QString &name, const QDateTime &updatedAt)
{
    RunbookMetadata metadata;
    metadata.name = name;
    // Both times are equal, as in a project that was never edited. The update time is what places
    // the project in the list.
    metadata.createdAt = metadata.updatedAt = updatedAt;
    // mkpath also creates missing parents. No pipeline.json is written: metadata alone is enough
    // for a project to be listed.
    QDir().mkpath(projectsPath + u'/' + folderName);
    writeRunbookFile(projectsPath + u'/' + folderName + QStringLiteral("/metadata.json"), metadata.encode());
}

// Makes one step per runtime, in the order given. Name and script are the same for all steps, so
// pipelines built here differ by their runtimes.
RunbookPipeline pipelineWith(std::initializer_list<RunbookRuntime> runtimes)
{
    RunbookPipeline pipeline;
    for (RunbookRuntime runtime : runtimes)
        pipeline.steps.append(RunbookPipelineStep::make(QStringLiteral("step"), runtime, QStringLiteral("echo hi")));
    return pipeline;
}

} // namespace

// Qt Test runs each private slot as a separate test. A failed QVERIFY or QCOMPARE returns from the
// slot at once, which is why results are verified before they are dereferenced.
class RunbookProjectStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Covers the default-constructed store, which finds its root by itself. The constructor alone
    // has to create the folder, complete a load and write the index.
    void freshMachineStartsAnEmptyLibrary()
    {
        const QString runbooks =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/OBRE/Runbooks");
        // Deletes the whole runbooks folder under the data location to get a first-run state, so
        // the home must already be redirected when this runs.
        QDir(runbooks).removeRecursively();
        RunbookProjectStore store;
        QVERIFY(QFileInfo(runbooks).isDir());
        QVERIFY(store.projects().isEmpty());
        QVERIFY(!store.loadError());
        // Loading an empty library still counts as a completed load and sets the time.
        QVERIFY(store.lastLoadedAt());
        const QJsonObject library = QJsonDocument::fromJson(readFile(runbooks + QStringLiteral("/library.json"))).object();
        // Compares the whole parsed object: an additional key would fail, while whitespace and key
        // order make no difference.
        QCOMPARE(library, QJsonObject({{QStringLiteral("version"), 1}, {QStringLiteral("entries"), QJsonArray()}}));
        // Readable and writable by the owner, with no access for group or others.
        QCOMPARE(modeOf(runbooks + QStringLiteral("/library.json")), 0600);
    }

    // The index nobody reads back: when it cannot be written the projects go on as before and
    // the console hears nothing of it.
    void unwritableLibraryIsDroppedQuietly()
    {
        StoreFixture f;
        f.create(QStringLiteral("First"));
        const QString library = f.root() + QStringLiteral("/library.json");
        QVERIFY(QFile::remove(library));
        // A folder now holds the index's name, and the child inside keeps it from being replaced
        // or removed like an empty one.
        QVERIFY(QDir().mkpath(library + QStringLiteral("/taken")));
        // Drops the lines logged so far, so the check below concerns the second creation alone.
        AppLogger::shared().clear();
        f.create(QStringLiteral("Second"));
        // The clock has not moved, so both projects share one update time; the one created last
        // still comes first.
        QCOMPARE(f.listedNames(), (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
        QVERIFY(QFileInfo(library).isDir());
        QVERIFY(!consoleMentions(QStringLiteral("library")));
    }

    void newProjectHasItsLayout()
    {
        StoreFixture f;
        // The spy has to exist before the creation. Several files are written, yet listeners must
        // hear of one change.
        QSignalSpy changed(f.store.get(), &RunbookProjectStore::projectsChanged);
        const RunbookProject project = f.create(QStringLiteral("Disk report"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QFileInfo(project.folderPath).fileName(), json::uuidText(project.id));

        // Without the Hidden flag the .gitignore would be missing from the listing.
        QStringList entries = QDir(project.folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Sorts by character code, independent of the listing's own order; the dot puts .gitignore
        // first.
        entries.sort();
        QCOMPARE(entries, (QStringList{QStringLiteral(".gitignore"), QStringLiteral("config"),
                                       QStringLiteral("metadata.json"), QStringLiteral("pipeline.json"),
                                       QStringLiteral("scripts"), QStringLiteral("templates")}));
        for (const char *file : {".gitignore", "metadata.json", "pipeline.json"})
            QCOMPARE(modeOf(project.filePath(QString::fromLatin1(file))), 0600);
        const QByteArray gitignore = readFile(project.filePath(QStringLiteral(".gitignore")));
        // Size, beginning and ending are pinned, so a change to the generated text has to be
        // matched here.
        QCOMPARE(gitignore.size(), 157);
        QVERIFY(!gitignore.endsWith('\n'));
        QVERIFY(gitignore.startsWith("# Auto-generated by OBRE. Feel free to extend.\n"));

        const RunbookMetadata &m = project.metadata;
        QCOMPARE(m.lifecycleStage, RunbookLifecycleStage::draft);
        // The fixture creates projects with blockProd, and such a project starts out requiring
        // approval for prod.
        QCOMPARE(m.requiresApprovalFor, EnumSet<EnvironmentID>{EnvironmentID::prod});
        QCOMPARE(m.createdAt, m.updatedAt);
        QVERIFY(m.runtimes.isEmpty() && m.runtimeCapabilities.isEmpty() && !m.gitEnabled);
        // The file must decode to exactly the value held in memory, timestamps included, or a
        // project would change merely by being reloaded.
        QCOMPARE(RunbookMetadata::decode(readFile(project.filePath(QStringLiteral("metadata.json")))).value(), m);
        QCOMPARE(f.store->loadPipeline(project).value(), RunbookPipeline::empty());

        const RunbookLibraryIndex library = f.library();
        QCOMPARE(library.entries.size(), 1);
        QCOMPARE(library.entries[0], RunbookLibraryIndex::Entry::of(project.id, m));
        QCOMPARE(library.entries[0].folderName, json::uuidText(project.id));

        // A second store knows nothing of the first, so this shows that the files are enough to
        // restore the project.
        f.reopen();
        QCOMPARE(f.store->projects().size(), 1);
        QCOMPARE(f.store->projects()[0].metadata, m);
    }

    // Puts seven things into the projects folder, of which three count as projects: folders named
    // by a UUID, in either letter case, that hold metadata.
    void listsProjectFoldersOnly()
    {
        StoreFixture f;
        const QDateTime monday(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
        // A lower-case folder name is accepted; the index is expected to hold its upper-case form.
        const QString lower = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        writeProject(f.projectsPath(), json::uuidText(QUuid::createUuid()), QStringLiteral("Monday"), monday);
        writeProject(f.projectsPath(), json::uuidText(QUuid::createUuid()), QStringLiteral("Wednesday"), monday.addDays(2));
        writeProject(f.projectsPath(), lower, QStringLiteral("Tuesday"), monday.addDays(1));
        writeProject(f.projectsPath(), QStringLiteral("not-a-project"), QStringLiteral("Stray"), monday);
        writeProject(f.projectsPath(), QStringLiteral(".") + json::uuidText(QUuid::createUuid()), QStringLiteral("Hidden"),
                     monday);
        // Two near misses: a folder with a proper name but no metadata, and a plain file with a
        // proper name.
        QDir().mkpath(f.projectsPath() + u'/' + json::uuidText(QUuid::createUuid()));
        writeRunbookFile(f.projectsPath() + u'/' + json::uuidText(QUuid::createUuid()), "{}");
        // The store was built before these folders existed, so it has to scan again.
        f.store->reload();

        QCOMPARE(f.listedNames(), (QStringList{QStringLiteral("Wednesday"), QStringLiteral("Tuesday"),
                                               QStringLiteral("Monday")}));
        // Stray entries are passed over in silence. That differs from a project whose metadata
        // exists but does not decode, which is reported.
        QVERIFY(f.store->unreadableProjects().isEmpty());
        QVERIFY(!f.store->loadError());
        const RunbookLibraryIndex library = f.library();
        QCOMPARE(library.entries.size(), 3);
        // Index entries follow the list order, so position 1 is Tuesday, the project with the
        // lower-case folder.
        QCOMPARE(library.entries[1].folderName, lower.toUpper());
    }

    // With equal update times the sort must not reorder entries. The fixed folder names make the
    // listing order predictable: 1111 comes before 2222.
    void equalTimesKeepTheirListingOrder()
    {
        StoreFixture f;
        const QDateTime same(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
        writeProject(f.projectsPath(), QStringLiteral("11111111-0000-0000-0000-000000000000"), QStringLiteral("first"), same);
        writeProject(f.projectsPath(), QStringLiteral("22222222-0000-0000-0000-000000000000"), QStringLiteral("second"), same);
        f.store->reload();
        QCOMPARE(f.listedNames(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    // A project whose metadata does not read is left out and said so; the others stay listed.
    void damagedProjectBesideGoodOnes()
    {
        ConsoleDiagnosticsScope console;
        StoreFixture f;
        const RunbookProject good = f.create(QStringLiteral("Good"));
        // One second between creations gives a definite order: Good at 9:00:00, Broken at 9:00:01,
        // Other at 9:00:02. Newest first, that leaves Other, Good once Broken drops out.
        f.clock = f.clock.addSecs(1);
        const RunbookProject broken = f.create(QStringLiteral("Broken"));
        f.clock = f.clock.addSecs(1);
        const RunbookProject other = f.create(QStringLiteral("Other"));
        // Spoils a single field, so the reported reason can be checked for naming it.
        writeRunbookFile(broken.filePath(QStringLiteral("metadata.json")),
                  mutated(readFile(broken.filePath(QStringLiteral("metadata.json"))), QStringLiteral("lifecycleStage"), ""));
        f.store->reload();

        QCOMPARE(f.listedNames(), (QStringList{QStringLiteral("Other"), QStringLiteral("Good")}));
        QCOMPARE(f.library().entries.size(), 2);
        // One damaged project is not a failure of the load as a whole; it is reported in a list of
        // its own.
        QVERIFY(!f.store->loadError());
        QCOMPARE(f.store->unreadableProjects().size(), 1);
        QCOMPARE(f.store->unreadableProjects()[0].folderName, json::uuidText(broken.id));
        QVERIFY(f.store->unreadableProjects()[0].reason.contains(u"lifecycleStage"));
        QVERIFY(consoleMentions(json::uuidText(broken.id)));
        // The folder itself is left as it was.
        QVERIFY(QFileInfo::exists(broken.filePath(QStringLiteral("pipeline.json"))));
        Q_UNUSED(good);
        Q_UNUSED(other);
    }

    // Saving a pipeline also rewrites the project's metadata: runtimes and capabilities follow the
    // steps, and the update time moves the project to the front.
    void savingBringsRuntimesInLine()
    {
        StoreFixture f;
        const RunbookProject older = f.create(QStringLiteral("Older"));
        f.clock = f.clock.addSecs(60);
        const RunbookProject project = f.create(QStringLiteral("Newer"));
        f.clock = f.clock.addSecs(60);
        const RunbookPipeline pipeline = pipelineWith({RunbookRuntime::bash, RunbookRuntime::kubectl});
        // Older was created at 9:00 and Newer at 9:01; this save at 9:02 puts Older first.
        QVERIFY(f.store->savePipeline(pipeline, older));
        QCOMPARE(f.listedNames(), (QStringList{QStringLiteral("Older"), QStringLiteral("Newer")}));
        const RunbookMetadata &m = f.store->projects()[0].metadata;
        QCOMPARE(m.runtimes, (RunbookRuntimes{RunbookRuntime::bash, RunbookRuntime::kubectl}));
        // Capabilities are derived from the runtimes, so the two must change together.
        QCOMPARE(m.runtimeCapabilities, capabilitiesForRuntimes(m.runtimes));
        QCOMPARE(m.updatedAt, f.clock);
        QCOMPARE(f.store->loadPipeline(older).value(), pipeline);
        QCOMPARE(f.library().entries[0].runtimes, m.runtimes);

        f.clock = f.clock.addSecs(60);
        // An empty pipeline clears the runtimes but is still an edit: at 9:03 the project moves
        // ahead of Older.
        QVERIFY(f.store->savePipeline(RunbookPipeline::empty(), project));
        QCOMPARE(f.store->projects()[0].id, project.id);
        QVERIFY(f.store->projects()[0].metadata.runtimes.isEmpty());
        QCOMPARE(f.store->projects()[0].metadata.updatedAt, f.clock);
    }

    // A save touches two files, and a failure on the metadata must not leave a new pipeline beside
    // old metadata. The test looks at the outcome, not at the order in which the store writes.
    void failedMetadataWriteLeavesThePipelineAsItWas()
    {
        StoreFixture f;
        const RunbookProject project = f.create(QStringLiteral("P"));
        const QString pipelinePath = project.filePath(QStringLiteral("pipeline.json"));
        const QString metadataPath = project.filePath(QStringLiteral("metadata.json"));
        const QByteArray before = readFile(pipelinePath);
        // A folder where "metadata.json" should be: it can neither be read nor replaced.
        QFile::remove(metadataPath);
        QDir().mkpath(metadataPath);

        const auto saved = f.store->savePipeline(pipelineWith({RunbookRuntime::python}), project);
        QVERIFY(!saved);
        QCOMPARE(readFile(pipelinePath), before);
        // The list in memory must not run ahead of the disk after a failed save.
        QVERIFY(f.store->projects()[0].metadata.runtimes.isEmpty());

        // The same failure with no earlier pipeline: there is nothing to restore, so the file must
        // be absent afterwards.
        QFile::remove(pipelinePath);
        QVERIFY(!f.store->savePipeline(pipelineWith({RunbookRuntime::python}), project));
        QVERIFY(!QFileInfo::exists(pipelinePath));
    }

    // A pipeline file that does not read is never mistaken for the empty pipeline, and a save
    // keeps its content beside it.
    void unreadablePipelineIsKeptAside()
    {
        StoreFixture f;
        const RunbookProject project = f.create(QStringLiteral("P"));
        const QString pipelinePath = project.filePath(QStringLiteral("pipeline.json"));
        // JSON cut off in the middle of the steps array, so it cannot be parsed.
        const QByteArray damaged = "{\"version\": 1, \"steps\": [";
        writeRunbookFile(pipelinePath, damaged);

        const auto loaded = f.store->loadPipeline(project);
        QVERIFY(!loaded);
        QCOMPARE(loaded.error().kind, RunbookIOError::Case::unreadable);
        // Duplicating refuses as well, since a copy with an empty pipeline would hide the damage.
        // No partial copy may appear in the list.
        QVERIFY(!f.store->duplicateProject(project));
        QCOMPARE(f.store->projects().size(), 1);

        const RunbookPipeline pipeline = pipelineWith({RunbookRuntime::bash});
        QVERIFY(f.store->savePipeline(pipeline, project));
        QCOMPARE(f.store->loadPipeline(project).value(), pipeline);
        // Part of the kept file's name varies, so it is found by pattern.
        const QStringList kept =
            QDir(project.folderPath).entryList({QStringLiteral("pipeline_unreadable_*.json")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        // The damaged text has to survive byte for byte, so that someone can still recover steps
        // from it by hand.
        QCOMPARE(readFile(project.folderPath + u'/' + kept[0]), damaged);
    }

    // The copy takes the pipeline and the contents of the working folders. Other files in the
    // project folder stay behind, and the copy starts again as a custom draft.
    void duplicateCopiesPipelineAndWorkingFolders()
    {
        StoreFixture f;
        const RunbookProject source = f.create(QStringLiteral("Restart"));
        const RunbookPipeline pipeline = pipelineWith({RunbookRuntime::helm});
        QVERIFY(f.store->savePipeline(pipeline, source));
        // A nested folder shows that copying goes below the first level.
        QDir().mkpath(source.folderPath + QStringLiteral("/config/nested"));
        writeRunbookFile(source.folderPath + QStringLiteral("/scripts/run.sh"), "echo run");
        writeRunbookFile(source.folderPath + QStringLiteral("/config/nested/values.yaml"), "a: 1");
        writeRunbookFile(source.folderPath + QStringLiteral("/notes.txt"), "not copied");
        // A script linked by a relative name stays a link to the copy's own script.
        QVERIFY(QFile::link(QStringLiteral("run.sh"), source.folderPath + QStringLiteral("/scripts/latest.sh")));
        // A working folder missing from the source is no error, and the copy does not get one
        // either.
        QDir(source.folderPath + QStringLiteral("/templates")).removeRecursively();

        // Passes the store's current entry, because the value in source dates from before the
        // pipeline was saved.
        const auto copy = f.store->duplicateProject(f.store->projects()[0]);
        QVERIFY(copy);
        QCOMPARE(copy->metadata.name, QStringLiteral("Restart Copy"));
        QCOMPARE(copy->metadata.source, RunbookSource::custom);
        QCOMPARE(copy->metadata.lifecycleStage, RunbookLifecycleStage::draft);
        QCOMPARE(f.store->loadPipeline(*copy).value(), pipeline);
        QCOMPARE(readFile(copy->folderPath + QStringLiteral("/scripts/run.sh")), QByteArray("echo run"));
        QCOMPARE(readFile(copy->folderPath + QStringLiteral("/config/nested/values.yaml")), QByteArray("a: 1"));
        const QFileInfo latest(copy->folderPath + QStringLiteral("/scripts/latest.sh"));
        QVERIFY(latest.isSymLink());
        // symLinkTarget gives an absolute path, so this shows the link resolving inside the copy;
        // a link rewritten to point at the source would fail here.
        QCOMPARE(latest.symLinkTarget(), copy->folderPath + QStringLiteral("/scripts/run.sh"));
        QVERIFY(!QFileInfo::exists(copy->folderPath + QStringLiteral("/notes.txt")));
        QVERIFY(!QFileInfo::exists(copy->folderPath + QStringLiteral("/templates")));
        QCOMPARE(f.store->projects().size(), 2);
        // Source and copy share one update time, and the copy still goes to the front.
        QCOMPARE(f.store->projects()[0].id, copy->id);
        QCOMPARE(f.store->projects()[0].metadata.runtimes, RunbookRuntimes{RunbookRuntime::helm});

        // A project without a pipeline file duplicates with the empty pipeline; names are not made unique.
        QFile::remove(copy->filePath(QStringLiteral("pipeline.json")));
        const auto second = f.store->duplicateProject(*copy);
        QVERIFY(second);
        QCOMPARE(second->metadata.name, QStringLiteral("Restart Copy Copy"));
        QCOMPARE(f.store->loadPipeline(*second).value(), RunbookPipeline::empty());
    }

    // Deleting has to take the project from three places: its folder, the list in memory and the
    // index on disk.
    void deleteRemovesFolderAndEntry()
    {
        StoreFixture f;
        const RunbookProject keep = f.create(QStringLiteral("Keep"));
        const RunbookProject gone = f.create(QStringLiteral("Gone"));
        writeRunbookFile(f.root() + QStringLiteral("/executions/run.json"), "{}");
        QVERIFY(f.store->deleteProject(gone));
        QVERIFY(!QFileInfo::exists(gone.folderPath));
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Keep")});
        QCOMPARE(f.library().entries.size(), 1);

        // Already gone on disk: still taken off the list, without an error.
        QDir(keep.folderPath).removeRecursively();
        // The result the caller wants is already there, so a missing folder counts as success.
        QVERIFY(f.store->deleteProject(keep));
        QVERIFY(f.store->projects().isEmpty());
        QVERIFY(f.library().entries.isEmpty());
    }

    // Each create, duplicate and delete yields one record, whether it succeeds or fails.
    void listChangesAreAuditedOnce()
    {
        StoreFixture f;
        QList<RunbookProjectAuditRecord> records;
        f.store->setAuditHook([&](const RunbookProjectAuditRecord &r) { records << r; });
        const RunbookProject project = f.create(QStringLiteral("Audit me"));
        const auto copy = f.store->duplicateProject(project);
        QVERIFY(copy);
        // Damages the source after its first duplication, so the next attempt fails and its record
        // carries an error.
        writeRunbookFile(project.filePath(QStringLiteral("pipeline.json")), "[");
        QVERIFY(!f.store->duplicateProject(project));
        QVERIFY(f.store->deleteProject(*copy));

        QStringList actions;
        for (const auto &r : records)
            actions << r.action + (r.error ? QStringLiteral(" failed") : QString());
        // The records come in call order. A duplication does not also report a creation, although
        // it makes a new project.
        QCOMPARE(actions, (QStringList{QStringLiteral("runbook_created"), QStringLiteral("runbook_duplicated"),
                                       QStringLiteral("runbook_duplicated failed"), QStringLiteral("runbook_deleted")}));
        QCOMPARE(records[0].projectId, project.id);
        // The record of a duplication names the copy, not the project it came from.
        QCOMPARE(records[1].projectId, copy->id);
        QCOMPARE(records[1].projectName, QStringLiteral("Audit me Copy"));
        QCOMPARE(records[3].projectId, copy->id);
    }

    // Pins the exact wording of error messages, so changing a text means changing it here too.
    void errorsCarryTheirTexts()
    {
        // A callback that yields no root makes the store report a load error straight from
        // construction, and later calls fail with a matching kind instead of crashing.
        RunbookProjectStore rootless([] { return std::optional<QString>(); });
        QCOMPARE(rootless.loadError(), std::optional(QStringLiteral("Could not resolve ~/.local/share / OBRE / Runbooks/.")));
        const auto created = rootless.createProject(QStringLiteral("x"), {}, RunbookCategory::custom,
                                                    RunbookRiskLevel::safe, RunbookEnvironmentPolicy::blockProd,
                                                    RunbookSource::custom);
        QVERIFY(!created);
        QCOMPARE(created.error().kind, RunbookIOError::Case::runbooksRootUnavailable);

        StoreFixture f;
        // A project this store has not listed. The path it carries does not help: the update is
        // refused, and the message identifies the project by its id.
        RunbookProject stranger{QUuid(QStringLiteral("{0B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A10}")), f.root(), {}};
        const auto updated = f.store->updateRuntimes(stranger, {}, {});
        QVERIFY(!updated);
        QCOMPARE(updated.error().description(),
                 QStringLiteral("Runbook project folder for 0B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A10 is missing."));

        const QString file = f.dir.filePath(QStringLiteral("plain"));
        writeRunbookFile(file, "x");
        // A file in the folder's place gets a message of its own, unlike a folder the system
        // refuses to create.
        const auto ensured = RunbookProjectIO::ensureDirectory(file);
        QVERIFY(!ensured);
        QCOMPARE(ensured.error().description(), QStringLiteral("Expected a directory at ") + file + QStringLiteral(" but found a file."));
        // Built directly, since the text can be checked without staging a malformed project.
        QCOMPARE(RunbookIOError::malformed(QStringLiteral("/p"), QStringLiteral("no metadata")).description(),
                 QStringLiteral("Runbook project at /p is malformed: no metadata"));
    }

    void fileLayerWritesPrivatelyAndWhole()
    {
        QTemporaryDir dir;
        // Neither a nor b exists yet, so the write has to create the parent folders.
        const QString path = dir.filePath(QStringLiteral("a/b/record.json"));
        QVERIFY(RunbookProjectIO::writeProtected("first", path));
        QCOMPARE(modeOf(path), 0600);
        // Writing over an existing file replaces its whole content.
        QVERIFY(RunbookProjectIO::writeProtected("second", path));
        QCOMPARE(readFile(path), QByteArray("second"));
        // A write that can't happen leaves the old content.
        QDir().mkpath(dir.filePath(QStringLiteral("a/b/.record.json.tmp/x")));
        // The content goes to a sibling named .record.json.tmp before it takes the real name. A
        // non-empty folder under that name blocks the first step, so the target is not touched.
        QVERIFY(!RunbookProjectIO::writeProtected("third", path));
        QCOMPARE(readFile(path), QByteArray("second"));

        const QString moved = dir.filePath(QStringLiteral("moved.json"));
        writeRunbookFile(moved, "old");
        // Covers both cases of a move: here onto an existing file, whose content is lost, and
        // below to a name that is still free.
        QVERIFY(RunbookProjectIO::moveReplacing(path, moved));
        QCOMPARE(readFile(moved), QByteArray("second"));
        QVERIFY(RunbookProjectIO::moveReplacing(moved, dir.filePath(QStringLiteral("fresh.json"))));
        // An absent path is a success, so callers can remove something without checking for it
        // first.
        QVERIFY(RunbookProjectIO::removeIfPresent(dir.filePath(QStringLiteral("nothing-here"))));
    }

    // Folders come and go whole (a link goes, not what it points to); a failure says what the
    // system refused.
    void fileLayerFoldersAndItsErrors()
    {
        QTemporaryDir dir;
        const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/OBRE/Runbooks");
        QVERIFY(root.startsWith(QDir::tempPath())); // the test home, never the user's
        QDir(root).removeRecursively();
        // Asking for the root also creates it: the folder was deleted just above and exists again
        // right after.
        QCOMPARE(RunbookProjectIO::runbooksRoot(), std::optional(root));
        QVERIFY(QFileInfo(root).isDir());

        const QString kept = dir.filePath(QStringLiteral("kept/inner"));
        QVERIFY(QDir().mkpath(kept));
        QVERIFY(writeRunbookFile(kept + QStringLiteral("/file"), "x"));
        const QString link = dir.filePath(QStringLiteral("link"));
        // The link leads to a folder with content, so a removal that followed it would delete the
        // file inside.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("kept")), link));
        QVERIFY(RunbookProjectIO::removeIfPresent(link));
        // isSymLink looks at the entry itself, not at what it points to.
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(kept + QStringLiteral("/file")), QByteArray("x"));
        // On the real folder the same call removes the whole tree, contents included.
        QVERIFY(RunbookProjectIO::removeIfPresent(dir.filePath(QStringLiteral("kept"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("kept"))));

        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(writeRunbookFile(plain, "x"));
        // The parent is a plain file, so no folder can be made below it. The expected ending is
        // the system's own text for that refusal.
        const auto under = RunbookProjectIO::ensureDirectory(plain + QStringLiteral("/sub"));
        QVERIFY(!under);
        QCOMPARE(under.error().description(),
                 QStringLiteral("Could not create the folder %1/sub: Not a directory").arg(plain));
        // Here the source is missing while the target exists, so the system's reason must concern
        // the source.
        const auto moved = RunbookProjectIO::moveReplacing(dir.filePath(QStringLiteral("gone")), plain);
        QVERIFY(!moved);
        QVERIFY(moved.error().description().endsWith(QStringLiteral(": No such file or directory")));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output is included below, after the
// definition; without it the meta-object code would be missing at link time.
OBRE_TEST(RunbookProjectStoreTest)

#include "RunbookProjectStoreTest.moc"
