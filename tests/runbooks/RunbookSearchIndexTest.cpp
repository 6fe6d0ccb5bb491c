/*
 * Tests text search over runbooks in two parts: the search itself, run on entries built in memory,
 * and the index that fills its entries from a project store on disk. The first part compares hits
 * by kind, id, snippet and highlight. In the second, a refresh loads the store, a signal tells
 * that the entries are there, and a later save has to reach the index without another refresh.
 */
#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "runbooks/explorer/RunbookSearchIndex.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Builds an entry without a store. The fresh id keeps entries apart and is what the ids of the
// hits are built from.
RunbookSearchEntry searchEntry(const QString &name, const QString &description, QList<RunbookPipelineStep> steps)
{
    RunbookSearchEntry e;
    e.project.id = QUuid::createUuid();
    e.project.metadata.name = name;
    e.project.metadata.description = description;
    e.steps = std::move(steps);
    return e;
}

// Reduces hits to a line that can be compared: the badge of the kind, then the id up to its first
// colon. An id starting with "rb:" on a runbook hit gives "RUNBOOK:rb", and the order of the hits
// is kept.
QString hitKinds(const QList<RunbookSearchHit> &hits)
{
    QStringList out;
    for (const auto &hit : hits)
        out << RunbookSearchHit::badge(hit.kind) + u':' + hit.id.section(u':', 0, 0);
    return out.join(u' ');
}

} // namespace

class RunbookSearchIndexTest : public QObject {
    Q_OBJECT

private slots:
    void hitsInOrder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        // A query of nothing but white space must act like an empty one and not match the blanks
        // in the texts.
        QTest::newRow("spaces and tabs") << u" \t "_s << QString();
        // The query is trimmed and case is ignored. The script holds the word twice but gives one
        // hit, and the order is runbook, step, script.
        QTest::newRow("capitals find small letters") << u"  NGINX "_s << u"RUNBOOK:rb STEP:st SCRIPT:sc"_s;
        // A match in the description is still a runbook hit, but its id starts with rb-desc
        // instead of rb.
        QTest::newRow("description only") << u"weekly"_s << u"RUNBOOK:rb-desc"_s;
        QTest::newRow("script only") << u"systemctl"_s << u"SCRIPT:sc"_s;
        QTest::newRow("nothing") << u"kubernetes"_s << QString();
    }
    void hitsInOrder()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        const QList<RunbookSearchEntry> entries{
            searchEntry(u"Restart nginx"_s, u"Runs weekly"_s,
                  {RunbookPipelineStep::make(u"reload nginx"_s, RunbookRuntime::bash,
                                             u"systemctl reload nginx\nsystemctl reload nginx\n"_s)})};
        QCOMPARE(hitKinds(RunbookSearchIndex::search(entries, query)), expected);
    }

    void hitFields()
    {
        // The word is in the name and in the script but not in the step title, which is empty, so
        // two hits are expected.
        const auto e = searchEntry(u"Disk"_s, QString(),
                             {RunbookPipelineStep::make(QString(), RunbookRuntime::python, u"print('disk')\n"_s)});
        const auto hits = RunbookSearchIndex::search({e}, u"disk"_s);
        QCOMPARE(hits.size(), 2);
        // QUuid writes its digits in lower case, while the ids of hits use upper case.
        QCOMPARE(hits[0].id, u"rb:"_s + e.project.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(!hits[0].snippet); // an empty description gives no snippet line
        // A step without a title is shown as "step".
        QCOMPARE(hits[1].stepTitle, std::optional(u"step"_s));
        QCOMPARE(hits[1].runtime, std::optional(RunbookRuntime::python));
        // A script hit needs both ids, since one runbook can have several steps.
        QCOMPARE(hits[1].id, u"sc:"_s + e.project.id.toString(QUuid::WithoutBraces).toUpper() + u'/' +
                                 e.steps[0].id.toString(QUuid::WithoutBraces).toUpper());
        // Hits hash over all their fields: a second search gives the same set, and a hit
        // that differs only in its highlight or runtime is another one.
        QSet<RunbookSearchHit> set(hits.cbegin(), hits.cend());
        // Searching in capitals must give hits equal to the first ones, so the set stays at two
        // and nothing from the query's own spelling may enter a hit.
        for (const RunbookSearchHit &again : RunbookSearchIndex::search({e}, u"DISK"_s))
            set.insert(again);
        QCOMPARE(set.size(), 2);
        RunbookSearchHit moved = hits[1];
        // Changes only the start of the highlight; the copy below changes only the runtime.
        moved.highlight->first += 1;
        RunbookSearchHit otherRuntime = hits[1];
        otherRuntime.runtime = RunbookRuntime::bash;
        // Both sides use the same seed, as hashes made with different seeds cannot be compared.
        QVERIFY(qHash(moved, 3) != qHash(hits[1], 3));
        QVERIFY(qHash(otherRuntime, 3) != qHash(hits[1], 3));
    }

    // Windows are counted in characters as the user sees them: a flag, an accented letter
    // written with a combining mark or a family emoji counts once.
    void snippets_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("highlighted");
        // Forty characters are kept after the match, so the 40 letters stay and "cut" is dropped
        // without a mark. The ten digits in front fit in whole.
        const QString tail40 = QString(40, u'b');
        QTest::newRow("near the start, no ellipsis")
            << u"0123456789needle"_s + tail40 + u"cut"_s << u"needle"_s << u"0123456789needle"_s + tail40 << u"needle"_s;
        // A line feed is shown as a symbol with a space on each side and a tab as four spaces. The
        // match thus moves from index 3 in the script to 8 in the snippet, and the highlight has
        // to follow.
        QTest::newRow("line feeds and tabs") << u"a\n\tneedle\nb"_s << u"needle"_s << u"a \u23CE     needle \u23CE b"_s
                                             << u"needle"_s;
        // One flag is two code points, or four UTF-16 units. Of the 45 flags, 40 may stay, and 40
        // times 4 gives the 160 units taken from the right.
        const QString flags = QString(u"\U0001F1E9\U0001F1EA"_s).repeated(45);
        QTest::newRow("flags before the match") << flags + u"grep"_s << u"GREP"_s << flags.right(160) + u"grep"_s << u"grep"_s;
        // Three emoji of two units each and two joiners make 8 units that count as one character,
        // so 40 of the 41 copies stay after the match.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        QTest::newRow("joined emoji after the match")
            << u"grep"_s + family.repeated(41) << u"grep"_s << u"grep"_s + family.repeated(40) << u"grep"_s;
        // Each letter with its mark takes two units, so 40 of the 42 make the 80 units kept.
        const QString combining = u"e\u0301"_s.repeated(42);
        QTest::newRow("combining marks") << combining + u"Café"_s << u"café"_s << combining.right(80) + u"Café"_s << u"Café"_s;
    }
    void snippets()
    {
        QFETCH(QString, script);
        QFETCH(QString, query);
        QFETCH(QString, snippet);
        QFETCH(QString, highlighted);
        const auto hits = RunbookSearchIndex::search(
            {searchEntry(u"R"_s, QString(), {RunbookPipelineStep::make(u"s"_s, RunbookRuntime::bash, script)})}, query);
        // The name "R" and the title "s" contain none of the queries, so the script gives the only
        // hit.
        QCOMPARE(hits.size(), 1);
        QCOMPARE(*hits[0].snippet, snippet);
        QVERIFY(hits[0].highlight);
        // The highlight is a start and a length in UTF-16 units of the snippet, not of the script,
        // which is why mid() can use it directly.
        QCOMPARE(hits[0].snippet->mid(hits[0].highlight->first, hits[0].highlight->second), highlighted);
    }

    // The index is read off the UI thread once, then only for what changed on disk; a
    // pipeline that does not read leaves its runbook findable by name.
    void indexFollowsTheDisk()
    {
        // Declared first so that it is destroyed last, after the store and the index that use the
        // folder.
        QTemporaryDir dir;
        RunbookProjectStore store([&] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); });
        auto project = store.createProject(u"Backups"_s, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                           RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        QVERIFY(project.has_value());
        auto broken = store.createProject(u"Broken"_s, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                          RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        QVERIFY(broken.has_value());
        // Replaces the pipeline of a project that was created properly, so only this one file is
        // unreadable.
        QVERIFY(writeRunbookFile(broken->filePath(u"pipeline.json"_s), "{ not json"));
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"dump"_s, RunbookRuntime::bash, u"pg_dump app\n"_s);
        QVERIFY(store.savePipeline(pipeline, *project).has_value());

        RunbookSearchIndex index(store);
        // The spy must be connected before the refresh, or the signal could be missed.
        QSignalSpy updated(&index, &RunbookSearchIndex::updated);
        index.refresh();
        QVERIFY(updated.wait(10000));
        QCOMPARE(hitKinds(RunbookSearchIndex::search(index.entries(), u"pg_dump"_s)), u"SCRIPT:sc"_s);
        // Only the name can match here, as the broken pipeline offers no steps to search.
        QCOMPARE(hitKinds(RunbookSearchIndex::search(index.entries(), u"broken"_s)), u"RUNBOOK:rb"_s);

        pipeline.steps[0].script = u"mysqldump app\n"_s;
        QVERIFY(store.savePipeline(pipeline, *project).has_value());
        // No refresh() follows the save, so the index has to notice the change itself. The title
        // "dump" does not contain the query, which leaves the script as the only match.
        QTRY_COMPARE_WITH_TIMEOUT(hitKinds(RunbookSearchIndex::search(index.entries(), u"mysqldump"_s)), u"SCRIPT:sc"_s, 10000);
        // Needs no waiting, as the new text has already arrived; the old script must have been
        // replaced and not kept beside it.
        QVERIFY(RunbookSearchIndex::search(index.entries(), u"pg_dump"_s).isEmpty());
    }
};

OBRE_TEST(RunbookSearchIndexTest)

#include "RunbookSearchIndexTest.moc"
