/*
 * Tests how script files on disk become a runbook: one file is classified by its name and text,
 * folders and single paths are collected, and a collection is turned into a project in a store.
 * The tests that need files write them below one temporary directory, which stays for the whole
 * run, so files from one test are still there for the next. Settings and audit log are made anew
 * before each test. The creation tests end by waiting for the audit event that goes with the
 * outcome.
 */
#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/explorer/RunbookScriptImport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Creates missing parent folders first, so a path such as ops/nested/inner.sh needs no set-up of
// its own. A failed write stops the process through qFatal, whereas a QVERIFY here would only
// return from this helper and let the test go on without the file.
void putImportFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeRunbookFile(path, bytes))
        qFatal("could not write %s", qPrintable(path));
}

// Both samples are YAML, but the first is a list whose item has a hosts key and the second a
// mapping. The document marker and the comment line mean that the list does not start on the first
// line.
const QByteArray playbookText = "---\n# web servers\n- hosts: web\n  tasks:\n    - name: ping\n      ping:\n";
const QByteArray composeText = "services:\n  web:\n    image: nginx\n";

} // namespace

// Qt Test runs the private slots on a single object. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row.
class RunbookScriptImportTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer so that init() can replace both; the audit checks below count on a log
    // without events from an earlier test.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // The folder "ops" holds what a real script folder holds next to its scripts.
    void makeOpsFolder()
    {
        putImportFile(path(u"ops/deploy.sh"_s), "#!/bin/bash\necho deploy\n");
        // Joins an upper-case extension with a letter outside ASCII, so both the extension match
        // and the UTF-8 decoding are tried.
        putImportFile(path(u"ops/RUN.PY"_s), "print('héllo')\n");
        putImportFile(path(u"ops/README.md"_s), "# How to deploy\n");
        putImportFile(path(u"ops/docker-compose.yml"_s), composeText);
        putImportFile(path(u"ops/site.yaml"_s), playbookText);
        // Without an extension, only the first line can tell that this is Python.
        putImportFile(path(u"ops/rotate"_s), "#!/usr/bin/env python3\nprint(1)\n");
        putImportFile(path(u"ops/backup.tar.sh"_s), "tar c .\n");
        putImportFile(path(u"ops/.hidden.sh"_s), "echo hidden\n");
        putImportFile(path(u"ops/nested/inner.sh"_s), "echo inner\n");
        // The byte 0xE9 opens a three-byte sequence in UTF-8, but the letter t follows it, so this
        // text cannot be decoded.
        putImportFile(path(u"ops/latin1.sh"_s), "echo \xE9t\xE9\n");
        putImportFile(path(u"secret/keys.sh"_s), "echo private\n");
        // QFile::link takes the target first and the link's own name second. This link leads out
        // of ops, the next stays within it, and the last points at ops/gone.sh, which is not
        // created.
        QFile::link(path(u"secret/keys.sh"_s), path(u"ops/outside.sh"_s));
        QFile::link(path(u"ops/deploy.sh"_s), path(u"ops/inside.sh"_s));
        QFile::link(path(u"ops/gone.sh"_s), path(u"ops/dangling.sh"_s));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_defaults = std::make_unique<UserDefaults>(path(u"defaults.conf"_s));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
    }

    void classifiesByExtensionAndFirstLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("runtime"); // -1: not a script
        QTest::newRow("sh") << u"a.sh"_s << QByteArray("ls\n") << int(RunbookRuntime::bash);
        QTest::newRow("bash") << u"a.bash"_s << QByteArray("ls\n") << int(RunbookRuntime::bash);
        QTest::newRow("upper-case py") << u"A.PY"_s << QByteArray("x=1\n") << int(RunbookRuntime::python);
        QTest::newRow("ps1") << u"a.ps1"_s << QByteArray("Get-Item\n") << int(RunbookRuntime::powershell);
        QTest::newRow("tf") << u"main.tf"_s << QByteArray("resource {}\n") << int(RunbookRuntime::terraform);
        QTest::newRow("zsh") << u"a.zsh"_s << QByteArray("ls\n") << int(RunbookRuntime::bash);
        QTest::newRow("hcl") << u"vars.hcl"_s << QByteArray("a = 1\n") << int(RunbookRuntime::terraform);
        QTest::newRow("go") << u"main.go"_s << QByteArray("package main\n") << int(RunbookRuntime::go);
        QTest::newRow("helm") << u"chart.helm"_s << QByteArray("x\n") << int(RunbookRuntime::helm);
        // For .yml and .yaml the text decides: a top-level list with hosts or import_playbook
        // gives ansible, while the mappings of the compose file and the manifest give no runtime.
        QTest::newRow("playbook") << u"site.yml"_s << playbookText << int(RunbookRuntime::ansible);
        QTest::newRow("import playbook") << u"all.yaml"_s << QByteArray("- import_playbook: web.yml\n")
                                         << int(RunbookRuntime::ansible);
        QTest::newRow("compose file") << u"docker-compose.yml"_s << composeText << -1;
        QTest::newRow("kubernetes manifest") << u"cm.yaml"_s << QByteArray("apiVersion: v1\nkind: ConfigMap\n") << -1;
        QTest::newRow("readme") << u"README.md"_s << QByteArray("# Title\n") << -1;
        // Here the name says nothing and the shebang decides. With env, the interpreter is the
        // argument, python3, and not env itself.
        QTest::newRow("shebang env python") << u"tool"_s << QByteArray("#!/usr/bin/env python3\n") << int(RunbookRuntime::python);
        // A suffix that stands for no runtime does not settle the matter: .run still leads on to
        // the shebang.
        QTest::newRow("shebang sh") << u"Makefile.run"_s << QByteArray("#!/bin/sh\n") << int(RunbookRuntime::bash);
        // The interpreter sits between an option of env and an option of its own, so neither the
        // first nor the last word after env is the right one.
        QTest::newRow("shebang env -S bash") << u"x"_s << QByteArray("#!/usr/bin/env -S bash -e\n") << int(RunbookRuntime::bash);
        QTest::newRow("shebang pwsh") << u"x"_s << QByteArray("#!/usr/bin/pwsh\n") << int(RunbookRuntime::powershell);
        // A shebang is not enough by itself; its interpreter must belong to one of the runtimes.
        QTest::newRow("shebang perl") << u"x.pl"_s << QByteArray("#!/usr/bin/perl\n") << -1;
        QTest::newRow("no extension no shebang") << u"Makefile"_s << QByteArray("all:\n") << -1;
    }
    void classifiesByExtensionAndFirstLine()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(int, runtime);
        // The missing runtime becomes -1 so that both outcomes fit one int column, which works as
        // long as no runtime has that value.
        const auto found = RunbookScriptImport::classify(name, QString::fromUtf8(text));
        QCOMPARE(found ? int(*found) : -1, runtime);
    }

    // Accounts for all thirteen entries of ops: six are taken, six are reported with a reason, and
    // .hidden.sh appears in neither list.
    void folderGivesItsScriptsAndNamesWhatItSkips()
    {
        makeOpsFolder();
        const RunbookImportCollection found = RunbookScriptImport::collect({path(u"ops"_s)});

        // Title and runtime are joined, as in "deploy:bash", so one comparison covers the order
        // too. Only the last suffix is dropped, which turns backup.tar.sh into backup.tar. RUN
        // leads because upper-case letters have lower code values; an order that ignored case
        // would put it after rotate.
        QStringList scripts;
        for (const auto &script : found.scripts)
            scripts << script.title + u':' + runbookRuntimes.toRaw(script.runtime);
        // By name; hidden files and the nested folder's files are not taken; the link that
        // stays inside the folder is.
        QCOMPARE(scripts, (QStringList{u"RUN:python"_s, u"backup.tar:bash"_s, u"deploy:bash"_s, u"inside:bash"_s,
                                       u"rotate:python"_s, u"site:ansible"_s}));
        QCOMPARE(found.scripts[0].script, u"print('héllo')\n"_s);
        // Index 3 is the link inside.sh: its title is the link's own name, while its text comes
        // from deploy.sh.
        QCOMPARE(found.scripts[3].script, u"#!/bin/bash\necho deploy\n"_s);
        QCOMPARE(found.runbookName, u"ops"_s);

        // Keyed by file name, so the order of the skipped list does not matter.
        QMap<QString, RunbookSkippedFile::Reason> skipped;
        for (const auto &file : found.skipped)
            skipped.insert(QFileInfo(file.path).fileName(), file.reason);
        using R = RunbookSkippedFile::Reason;
        // The nested folder is reported once, without an entry for inner.sh. A dangling link
        // counts as unreadable, not as a link outside the folder.
        const QMap<QString, R> expected{{u"README.md"_s, R::notAScript},         {u"docker-compose.yml"_s, R::notAPlaybook},
                                        {u"latin1.sh"_s, R::notUtf8},            {u"nested"_s, R::folder},
                                        {u"outside.sh"_s, R::linkOutsideFolder}, {u"dangling.sh"_s, R::unreadable}};
        QCOMPARE(skipped, expected);
        for (const auto &file : found.skipped)
            QVERIFY(!file.reasonText().isEmpty());
    }

    // The folder holds just a subfolder and a hidden script, and the second path does not exist.
    // Neither raises an error; the collection is empty and its name falls back to a fixed one.
    void missingPathsAndEmptyFoldersGiveNothing()
    {
        QDir().mkpath(path(u"empty/sub"_s));
        putImportFile(path(u"empty/.env.sh"_s), "X=1\n");
        const RunbookImportCollection found =
            RunbookScriptImport::collect({path(u"empty"_s), path(u"no-such-file.sh"_s)});
        QVERIFY(found.scripts.isEmpty());
        QCOMPARE(found.runbookName, u"Imported Scripts"_s);
    }

    void filesAreReadOffTheCallingThread()
    {
        makeOpsFolder();
        auto future = RunbookScriptImport::collectInBackground({path(u"ops/deploy.sh"_s)});
        // Blocks without running an event loop, so the work must be able to finish without this
        // thread's loop; otherwise the test would hang.
        future.waitForFinished();
        QCOMPARE(future.result().scripts.size(), 1);
    }

    void createsAnImportedRunbookThatIsNotTakenAsSafe()
    {
        makeOpsFolder();
        // The store asks a function for its root folder. The optional lets that function answer
        // that there is none, as the failure test below does.
        RunbookProjectStore store([this] { return std::optional<QString>(path(u"Runbooks"_s)); });
        const RunbookImportCollection found = RunbookScriptImport::collect({path(u"ops/deploy.sh"_s)});
        const auto project = RunbookScriptImport::createRunbook(store, found, m_audit.get());
        // error() may only be called on a failed result, hence the conditional in the message.
        QVERIFY2(project.has_value(), qPrintable(project ? QString() : project.error().description()));

        // A single file was passed, so the name comes from the folder that holds it.
        QCOMPARE(project->metadata.name, u"ops"_s);
        QCOMPARE(project->metadata.description, u"Imported from 1 external script"_s);
        QCOMPARE(project->metadata.source, RunbookSource::custom);
        // The script merely echoes a word, yet the runbook and its step are both expected to be
        // disruptive. The policy check leaves the exact choice open, as long as it is not
        // allowedEverywhere.
        QCOMPARE(project->metadata.riskLevel, RunbookRiskLevel::disruptive);
        QVERIFY(project->metadata.environmentPolicy != RunbookEnvironmentPolicy::allowedEverywhere);
        const auto pipeline = store.loadPipeline(*project);
        QVERIFY(pipeline.has_value());
        QCOMPARE(pipeline->steps.size(), 1);
        QCOMPARE(pipeline->steps[0].title, u"deploy"_s);
        QCOMPARE(pipeline->steps[0].riskLevel, RunbookRiskLevel::disruptive);

        // The event arrives some time after the call; QTRY_COMPARE keeps processing events until
        // the count is 1 or its time runs out.
        QTRY_COMPARE(m_audit->recentEvents().size(), 1);
        const AuditEvent event = m_audit->recentEvents().first();
        QCOMPARE(event.action, u"runbook_imported"_s);
        QCOMPARE(event.severity, AuditSeverity::info);
        QCOMPARE(event.targetId, std::optional(project->id));
        QCOMPARE(event.message, u"Imported 1 script as runbook 'ops'"_s);
        // Compares the whole map, so an additional detail, such as a path, would fail the test.
        QCOMPARE(event.details, (QMap<QString, QString>{{u"stepCount"_s, u"1"_s}}));
    }

    void severalScriptsArePlural()
    {
        makeOpsFolder();
        RunbookProjectStore store([this] { return std::optional<QString>(path(u"Runbooks"_s)); });
        const auto project =
            RunbookScriptImport::createRunbook(store, RunbookScriptImport::collect({path(u"ops"_s)}), m_audit.get());
        QVERIFY(project.has_value());
        // Counts the scripts taken from ops and leaves out the skipped files.
        QCOMPARE(project->metadata.description, u"Imported from 6 external scripts"_s);
        QTRY_COMPARE(m_audit->recentEvents().size(), 1);
        QCOMPARE(m_audit->recentEvents().first().message, u"Imported 6 scripts as runbook 'ops'"_s);
    }

    void aStoreThatCannotCreateRecordsTheFailure()
    {
        makeOpsFolder();
        // With no root folder there is nowhere to create the project, which forces the failure
        // path.
        RunbookProjectStore store([] { return std::optional<QString>(); });
        const auto project = RunbookScriptImport::createRunbook(
            store, RunbookScriptImport::collect({path(u"ops/deploy.sh"_s)}), m_audit.get());
        QVERIFY(!project.has_value());
        QVERIFY(store.projects().isEmpty());
        QTRY_COMPARE(m_audit->recentEvents().size(), 1);
        const AuditEvent event = m_audit->recentEvents().first();
        QCOMPARE(event.action, u"runbook_import_failed"_s);
        QCOMPARE(event.severity, AuditSeverity::warning);
        QCOMPARE(event.result, AuditResult::failure);
        QCOMPARE(event.message, u"Failed to import scripts as runbook"_s);
        // The text must be present, but its wording is left open.
        QVERIFY(!event.details.value(u"error"_s).isEmpty());
    }
};

OBRE_TEST(RunbookScriptImportTest)

#include "RunbookScriptImportTest.moc"
