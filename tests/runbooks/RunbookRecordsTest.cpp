/*
 * Checks that stored runbook records survive a read and a write, refuse malformed input at a
 * precisely named place, and hash by the same fields they compare by. Most decoding tests start
 * from a fixture file, change one place in it with `mutated`, and hand the bytes to the record's
 * decoder. `codecFor` picks the record type by file name, so one table can cover several types,
 * and `codecOf` does the read, write and second read. The remaining tests work on values: secret
 * references, runtime properties, blast radius figures, the moves a change may make, and the
 * loading of change files from a folder.
 */
#include "TestRegistry.h"

#include "RunbookTestSupport.h"
#include "RunProgram.h"
#include "runbooks/model/RunbookBlastRadius.h"
#include "runbooks/model/RunbookCoding.h"
#include "runbooks/model/RunbookLibraryIndex.h"
#include "runbooks/model/RunbookMetadata.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/execution/RunbookChange.h"
#include "runbooks/execution/RunbookExecution.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <functional>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

using EnvironmentSet = EnumSet<EnvironmentID>;
using BlastTargets = QList<RunbookBlastRadius::Target>;
using OptionalCount = std::optional<qint64>;
// Data tables carry their cells through Qt's meta-type system, so the project types used as
// columns are declared here. The aliases give the template types a plain name for the macro.
Q_DECLARE_METATYPE(RunbookRunPolicy)
Q_DECLARE_METATYPE(EnvironmentSet)
Q_DECLARE_METATYPE(BlastTargets)
Q_DECLARE_METATYPE(OptionalCount)
Q_DECLARE_METATYPE(RunbookBlastRadius::DurationConfidence)
Q_DECLARE_METATYPE(RunbookCapabilities)

namespace {

// Decodes a runbook file as its record and writes it back.
struct Codec {
    // Hides the record type behind plain bytes, so a table row needs to name only its fixture. The
    // result is the written text or the decoder's own error, passed on unchanged.
    std::function<std::expected<QByteArray, json::DecodeError>(const QByteArray &)> reencode;
};

// A record passes only if it is stable in two ways. The second decode must equal the first, which
// catches a field lost in writing, and encoding it again must give the same bytes, which catches
// output that varies from one write to the next, such as members of a set in changing order.
template<typename T>
Codec codecOf()
{
    return {[](const QByteArray &bytes) -> std::expected<QByteArray, json::DecodeError> {
        auto first = runbookjson::decode<T>(bytes);
        if (!first)
            return std::unexpected(first.error());
        const QByteArray written = runbookjson::encode(first->toJson());
        auto second = runbookjson::decode<T>(written);
        // Failing this check is reported as a decoding error as well, so the round-trip test needs
        // to look at one result only.
        if (!second || !(*second == *first) || runbookjson::encode(second->toJson()) != written)
            return std::unexpected(json::DecodeError::dataCorrupted(QStringLiteral("does not read back as written")));
        return written;
    }};
}

// A name without a branch of its own, `blast-radius.json` among them, is read as a blast radius. A
// fixture of a new type needs a branch here, or it is decoded as the wrong record.
Codec codecFor(const QString &fixture)
{
    if (fixture == u"pipeline.json")
        return codecOf<RunbookPipeline>();
    if (fixture == u"metadata.json")
        return codecOf<RunbookMetadata>();
    if (fixture == u"library.json")
        return codecOf<RunbookLibraryIndex>();
    if (fixture == u"execution.json")
        return codecOf<RunbookExecution>();
    if (fixture == u"change.json")
        return codecOf<RunbookChange>();
    return codecOf<RunbookBlastRadius>();
}

// Where an error points, the missing key included ("steps[0].retries").
QString errorPlace(const json::DecodeError &error)
{
    // For a missing key the path ends at the object that lacks it, so the key is appended. At the
    // top level the path is empty and no dot is added: a pipeline without `version` gives
    // "version" and not ".version".
    QString place = error.pathText();
    if (error.kind == json::DecodeError::Kind::keyNotFound)
        place += (place.isEmpty() ? QString() : QStringLiteral(".")) + error.key;
    return place;
}

// Bytes that do not parse give an empty object, so callers make sure separately that a record was
// read. Comparing objects instead of text leaves key order and spacing out of the comparison.
QJsonObject objectOf(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Puts the given policy into an otherwise valid pipeline. A document that does not decode gives a
// default-built pipeline without an error, so a caller notices it only through the values it
// compares.
RunbookPipeline pipelineFrom(const char *policyJson)
{
    const QByteArray bytes = mutated(runbookFixture(QStringLiteral("pipeline.json")), QStringLiteral("runPolicy"), policyJson);
    auto pipeline = RunbookPipeline::decode(bytes);
    return pipeline ? *pipeline : RunbookPipeline{};
}

// Each named edit of `record` gives a value that compares unequal, hashes apart and so makes a
// second member of a set.
template <typename Record, typename Edits>
bool eachEditMakesAnotherSetMember(const Record &record, const Edits &edits)
{
    // The edits are pairs of a label and a function; the label is what a failing check prints, so
    // it should name the field.
    for (const auto &[what, edit] : edits) {
        // Every edit starts from a fresh copy. With changes piling up, a field left out of the
        // comparison would be masked by an earlier edit.
        Record changed = record;
        edit(changed);
        // On failure the check macros execute a plain `return`, which does not compile in a
        // function that returns a value. The lambda returns nothing and so gives them a place to
        // leave from.
        [&] {
            QVERIFY2(!(changed == record), what);
            // Stricter than hashing demands, since unequal values may share a hash. It is what
            // reveals a field that is compared but never fed into the hash, because the set check
            // alone would still pass.
            QVERIFY2(qHash(changed) != qHash(record), what);
            QCOMPARE(QSet<Record>({record, changed}).size(), 2);
        }();
        // A failed macro has left only the lambda, so the failure is picked up from the test state
        // and passed to the caller, which should stop as well.
        if (QTest::currentTestFailed())
            return false;
    }
    return true;
}

} // namespace

// Slots ending in `_data` fill the table for the slot of the same name, which then runs once per
// row. A column's name and type must match the `QFETCH` that reads it, or the row fails while
// running and not while compiling.
class RunbookRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<QString>("fixture");
        // False where the record is normalised on reading. Such a file must still be stable from
        // its first write on, which the codec checks, but it is not compared with the original.
        QTest::addColumn<bool>("writtenAsRead");
        QTest::newRow("pipeline with every kind of input, condition, output and rollback")
            << QStringLiteral("pipeline.json") << true;
        QTest::newRow("library index") << QStringLiteral("library.json") << true;
        QTest::newRow("blast radius") << QStringLiteral("blast-radius.json") << true;
        QTest::newRow("run record with a rolling policy and a target never started")
            << QStringLiteral("execution.json") << true;
        QTest::newRow("change under way with its approval and trail") << QStringLiteral("change.json") << true;
        // Lower-case ids are written upper case, a pinned operatorLocal's members are dropped.
        QTest::newRow("metadata with pinned targets of all three kinds") << QStringLiteral("metadata.json") << false;
    }
    void roundTrips()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, writtenAsRead);
        const QByteArray bytes = runbookFixture(fixture);
        // An unreadable fixture would otherwise surface as a puzzling decoding error.
        QVERIFY(!bytes.isEmpty());
        const auto written = codecFor(fixture).reencode(bytes);
        QVERIFY2(written, written ? "" : qPrintable(written.error().description()));
        // Compared as objects, so a fixture may be indented and ordered as its reader likes.
        if (writtenAsRead)
            QCOMPARE(objectOf(*written), objectOf(bytes));
        // Slashes are written plainly, without the backslash that JSON allows before them.
        QVERIFY(!written->contains("\\/"));
        // Absent values are left out and not written as null. The search runs over the raw bytes,
        // so a fixture must not contain the word in one of its texts either.
        QVERIFY(!written->contains("null"));
    }

    void strictDecodingFails_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("value"); // empty: the key is removed
        QTest::addColumn<QString>("failsAt");
        // Edit paths use dots throughout, as in `steps.0.retries`, while reported places put an
        // index in brackets, as in `steps[0].retries`. The two columns therefore differ for
        // anything inside a list.
        auto row = [](const char *name, const char *fixture, const char *path, const char *value, const char *failsAt) {
            QTest::newRow(name) << QString::fromLatin1(fixture) << QString::fromLatin1(path) << QByteArray(value)
                                << QString::fromLatin1(failsAt);
        };
        // Every row spoils one place in a fixture that is otherwise valid, so the place reported
        // can only come from that edit.
        row("pipeline without rollbackOnFailure", "pipeline.json", "rollbackOnFailure", "", "rollbackOnFailure");
        row("null version", "pipeline.json", "version", "null", "version");
        row("step without retries", "pipeline.json", "steps.0.retries", "", "steps[0].retries");
        row("step without evidenceCapture", "pipeline.json", "steps.2.evidenceCapture", "", "steps[2].evidenceCapture");
        // Stored words match letter for letter. A runtime in another case is an error and is not
        // mapped to the nearest known word.
        row("runtime in another letter case", "pipeline.json", "steps.0.runtime", "\"Bash\"", "steps[0].runtime");
        row("step id that is no UUID", "pipeline.json", "steps.1.id", "\"step-1\"", "steps[1].id");
        row("timeout as text", "pipeline.json", "steps.0.timeoutSeconds", "\"60\"", "steps[0].timeoutSeconds");
        // The first element is valid, so the error has to carry index 1 and not merely name the
        // list.
        row("exit code as text", "pipeline.json", "steps.0.expectedExitCodes", "[0, \"3\"]",
            "steps[0].expectedExitCodes[1]");
        row("condition kind in another letter case", "pipeline.json", "steps.0.condition.kind", "\"Always\"",
            "steps[0].condition.kind");
        row("output condition without value", "pipeline.json", "steps.1.condition.value", "",
            "steps[1].condition.value");
        // Contrast this with unknown words in the same list, which are passed over: an element of
        // the wrong type still makes the whole pipeline unreadable.
        row("a number among the statuses", "pipeline.json", "steps.2.condition.statuses", "[\"failed\", 3]",
            "steps[2].condition.statuses[1]");
        row("credential with an unknown delivery", "pipeline.json", "steps.0.credentialRefs.1.delivery", "\"askpass\"",
            "steps[0].credentialRefs[1].delivery");
        row("credential without key", "pipeline.json", "steps.0.credentialRefs.0.key", "",
            "steps[0].credentialRefs[0].key");
        row("rollback step without script", "pipeline.json", "rollback.0.script", "", "rollback[0].script");
        row("input with an unknown kind", "pipeline.json", "inputs.0.kind", "\"password\"", "inputs[0].kind");
        row("input without options", "pipeline.json", "inputs.1.options", "", "inputs[1].options");
        // The text has no `#field` part, so it is no complete reference. The fault is reported at
        // the key that holds it.
        row("input with a malformed Vault default", "pipeline.json", "inputs.1.defaultVaultRef", "\"kv/app/db\"",
            "inputs[1].defaultVaultRef");
        row("policy kind in another letter case", "pipeline.json", "runPolicy", "{\"kind\": \"Parallel\"}",
            "runPolicy.kind");
        // A missing or null limit falls back to a default elsewhere in these tests, but a value of
        // the wrong type is not tolerated.
        row("maxConcurrent as text", "pipeline.json", "runPolicy", "{\"kind\": \"parallel\", \"maxConcurrent\": \"4\"}",
            "runPolicy.maxConcurrent");
        row("batchSize as a flag", "pipeline.json", "runPolicy.batchSize", "true", "runPolicy.batchSize");
        // Index 0 is accepted and index 1 is refused, so the reader goes by each element's exact
        // spelling and does not merge the two.
        row("environment in upper case", "pipeline.json", "targets.environments", "[\"prod\", \"PROD\"]",
            "targets.environments[1]");
        // Leaving out the environments is allowed and means something of its own, whereas this
        // list has to be present even if it is empty.
        row("targets without explicitClusterIds", "pipeline.json", "targets.explicitClusterIds", "",
            "targets.explicitClusterIds");
        row("output with an unknown source", "pipeline.json", "outputs.0.source", "\"stdout\"", "outputs[0].source");
        row("metadata without lifecycleStage", "metadata.json", "lifecycleStage", "", "lifecycleStage");
        row("metadata with the stage validate", "metadata.json", "lifecycleStage", "\"validate\"", "lifecycleStage");
        row("metadata without pinnedTargets", "metadata.json", "pinnedTargets", "", "pinnedTargets");
        row("metadata without requiresApprovalFor", "metadata.json", "requiresApprovalFor", "", "requiresApprovalFor");
        // The fraction is refused and not rounded away, so two files cannot differ in a part that
        // a write would drop.
        row("date with a fraction of a second", "metadata.json", "createdAt", "\"2026-03-01T09:30:00.250Z\"",
            "createdAt");
        // The same notation is accepted in the start time of a run record. Metadata takes only
        // times that end in `Z`.
        row("date with an offset", "metadata.json", "updatedAt", "\"2026-03-01T10:30:00+01:00\"", "updatedAt");
        row("pinned session without displayName", "metadata.json", "pinnedTargets.0.session.displayName", "",
            "pinnedTargets[0].session.displayName");
        row("pinned cluster whose id is no UUID", "metadata.json", "pinnedTargets.1.k8sCluster.id", "\"prod-eu\"",
            "pinnedTargets[1].k8sCluster.id");
        row("library entry without folderName", "library.json", "entries.1.folderName", "", "entries[1].folderName");
        row("library entry with an unknown risk", "library.json", "entries.0.riskLevel", "\"high\"",
            "entries[0].riskLevel");
        // The breakdown is a flat list in which each environment is followed by its count, so
        // three elements leave `dev` without one. In this row and the next two the error names the
        // whole list and no index within it.
        row("blast radius with an odd breakdown", "blast-radius.json", "environmentBreakdown", "[\"prod\", 2, \"dev\"]",
            "environmentBreakdown");
        row("blast radius count as text", "blast-radius.json", "environmentBreakdown", "[\"prod\", \"2\"]",
            "environmentBreakdown");
        row("blast radius environment qa", "blast-radius.json", "environmentBreakdown", "[\"qa\", 2]",
            "environmentBreakdown");
        row("confidence in another letter case", "blast-radius.json", "durationConfidence", "\"Low\"",
            "durationConfidence");
        row("blast radius without computedAt", "blast-radius.json", "computedAt", "", "computedAt");
        row("run status done", "execution.json", "status", "\"done\"", "status");
        // Run records accept an offset from UTC, but a fraction of a second is as unreadable here
        // as in metadata.
        row("run start with a fraction of a second", "execution.json", "startedAt", "\"2026-03-01T14:05:09.5Z\"",
            "startedAt");
        row("step result without stdoutBytes", "execution.json", "targetResults.0.stepResults.0.stdoutBytes", "",
            "targetResults[0].stepResults[0].stdoutBytes");
        row("target kind cluster", "execution.json", "targetResults.1.targetKind", "\"cluster\"",
            "targetResults[1].targetKind");
        row("record without initiator", "execution.json", "initiator", "", "initiator");
        row("commit as a number", "execution.json", "gitCommit", "7", "gitCommit");
        row("target name as a number", "execution.json", "targetResults.0.targetName", "3",
            "targetResults[0].targetName");
        row("change state archived", "change.json", "state", "\"archived\"", "state");
        row("move without its time", "change.json", "transitions.1.at", "", "transitions[1].at");
        row("approval without selfApproved", "change.json", "approval.selfApproved", "", "approval.selfApproved");
        row("change update with a fraction", "change.json", "updatedAt", "\"2026-03-01T14:05:09.1Z\"", "updatedAt");
    }
    void strictDecodingFails()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, path);
        QFETCH(QByteArray, value);
        QFETCH(QString, failsAt);
        // An empty value in the row makes `mutated` remove the key, which is how the missing-key
        // rows come about.
        const auto result = codecFor(fixture).reencode(mutated(runbookFixture(fixture), path, value));
        QVERIFY(!result);
        // Checking the place as well as the failure keeps a row from passing because of some
        // unrelated error in the document.
        QCOMPARE(errorPlace(result.error()), failsAt);
    }

    // A run record's times may carry a numeric offset; they read as the same moment in UTC.
    // Fractions of a second and malformed offsets still make the record unreadable.
    void runRecordTimesMayCarryAnOffset_data()
    {
        QTest::addColumn<QByteArray>("startedAt");
        QTest::addColumn<QString>("utc"); // empty: the record does not read
        QTest::newRow("utc") << QByteArray("\"2026-03-01T14:05:09Z\"") << QStringLiteral("2026-03-01T14:05:09Z");
        // The offset is taken off the local time: 15:35:09 less 1:30 gives 14:05:09.
        QTest::newRow("east of utc") << QByteArray("\"2026-03-01T15:35:09+01:30\"") << QStringLiteral("2026-03-01T14:05:09Z");
        // A negative offset is added: 23:05:09 on 28 February plus 15 hours is 14:05:09 on the
        // next day, which is 1 March in 2026. The date has to move along with the time.
        QTest::newRow("west across midnight") << QByteArray("\"2026-02-28T23:05:09-15:00\"") << QStringLiteral("2026-03-01T14:05:09Z");
        QTest::newRow("offset with a fraction") << QByteArray("\"2026-03-01T15:05:09.5+01:00\"") << QString();
        QTest::newRow("offset without colon") << QByteArray("\"2026-03-01T15:05:09+0100\"") << QString();
        // The text has the right shape, so the hour of the offset must be checked for its range
        // and not only for its digits.
        QTest::newRow("offset out of range") << QByteArray("\"2026-03-01T15:05:09+24:00\"") << QString();
    }
    void runRecordTimesMayCarryAnOffset()
    {
        QFETCH(QByteArray, startedAt);
        QFETCH(QString, utc);
        const auto record = RunbookExecution::decode(
            mutated(runbookFixture(QStringLiteral("execution.json")), QStringLiteral("startedAt"), startedAt));
        // An empty expectation and a failed read must come together, so a row can neither pass by
        // reading too much nor by reading too little.
        QCOMPARE(record.has_value(), !utc.isEmpty());
        if (record)
            QCOMPARE(runbookjson::dateText(record->startedAt), utc);
    }

    // A record's optional keys may come as null, and keys a later version adds are passed
    // over: both read as a record without them, written back without either.
    void runRecordReadsNullOptionalsAndUnknownKeys()
    {
        // The edits build on one another, and a single document ends up holding all the nulls and
        // all the unknown keys at once.
        QByteArray bytes = runbookFixture(QStringLiteral("execution.json"));
        for (const char *path : {"gitCommit", "endedAt", "initiator.displayName", "targetResults.0.environment",
                                 "targetResults.0.stepResults.0.exitCode", "targetResults.0.stepResults.0.endedAt"})
            bytes = mutated(bytes, QString::fromLatin1(path), "null");
        // One unknown key sits at the top and the next one inside a step result, since nested
        // records have readers of their own.
        bytes = mutated(bytes, QStringLiteral("approvedBy"), "\"someone\"");
        bytes = mutated(bytes, QStringLiteral("targetResults.0.stepResults.0.attempts"), "[1, 2]");
        const auto record = RunbookExecution::decode(bytes);
        QVERIFY2(record, record ? "" : qPrintable(record.error().description()));
        QVERIFY(!record->gitCommit && !record->endedAt && !record->initiator.displayName);
        QVERIFY(!record->targetResults.first().environment);
        QVERIFY(!record->targetResults.first().stepResults.first().exitCode);
        QVERIFY(!record->targetResults.first().stepResults.first().endedAt);
        const QByteArray written = record->encode();
        QVERIFY(!written.contains("null"));
        QVERIFY(!written.contains("approvedBy") && !written.contains("attempts"));
        // Equality after the second read shows that leaving the nulls out has lost nothing the
        // record holds.
        QCOMPARE(RunbookExecution::decode(written).value(), *record);
    }

    // The local operator, as the system's account database tells it: the login name, the full
    // name when the account has one, never an e-mail address.
    void localOperatorIsTheAccount()
    {
        // The expected values come from the system's own tools, so the test holds under whatever
        // account it runs. It needs `id` and `getent` on the search path.
        const QString login = QString::fromUtf8(runProgram(u"id"_s, {u"-un"_s}).standardOutput).trimmed();
        const QString entry = QString::fromUtf8(runProgram(u"getent"_s, {u"passwd"_s, login}).standardOutput).trimmed();
        QVERIFY(!login.isEmpty() && !entry.isEmpty());
        // Account entries are separated by colons, and counting from zero, part 4 is the
        // descriptive field. Its first comma-separated piece is the full name, so `Night
        // Shift,Room 2,,` gives "Night Shift".
        const QString fullName = entry.section(u':', 4, 4).section(u',', 0, 0).trimmed();
        const RunbookInitiator initiator = RunbookInitiator::current();
        QCOMPARE(initiator.macUsername, login);
        // An account without a full name must give no display name at all, which is not the same
        // as an empty one.
        QCOMPARE(initiator.displayName, fullName.isEmpty() ? std::nullopt : std::optional(fullName));
        QVERIFY(!initiator.email);
    }

    void pinnedTargetNeedsExactlyOneCase_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("reads");
        // Both members are known cases, so the reader has no way to decide between them and
        // refuses the target. It does so even though the cluster object is empty.
        QTest::newRow("session and cluster") << QByteArray("{\"session\": {\"id\": \"CB4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A1C\", "
                                                          "\"displayName\": \"a\"}, \"k8sCluster\": {}}")
                                             << false;
        // An unknown member does not count as a case, which leaves none.
        QTest::newRow("no case") << QByteArray("{\"host\": {}}") << false;
        // The unknown member is passed over, so exactly one case remains and the target reads.
        // Together the rows show that only the known names are counted.
        QTest::newRow("session and another member")
            << QByteArray("{\"session\": {\"id\": \"CB4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A1C\", \"displayName\": \"a\"}, "
                          "\"note\": 1}")
            << true;
    }
    void pinnedTargetNeedsExactlyOneCase()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, reads);
        // The fixture's whole list is replaced by this one target, so no other entry can cause the
        // error.
        const QByteArray bytes = mutated(runbookFixture(QStringLiteral("metadata.json")), QStringLiteral("pinnedTargets"),
                                         "[" + target + "]");
        const auto metadata = RunbookMetadata::decode(bytes);
        QCOMPARE(metadata.has_value(), reads);
        // The count is the reason given for all the refused rows, whether there were too many
        // cases or none.
        if (!reads)
            QVERIFY(metadata.error().description().contains(u"Invalid number of keys found, expected one."));
    }

    void metadataIsNormalisedWhenWritten()
    {
        QByteArray bytes = runbookFixture(QStringLiteral("metadata.json"));
        // A list in the file but a set in the record: the repeated runtime collapses on reading
        // and is written once.
        bytes = mutated(bytes, QStringLiteral("runtimes"), "[\"bash\", \"bash\"]");
        bytes = mutated(bytes, QStringLiteral("version"), "7");
        const auto metadata = RunbookMetadata::decode(bytes);
        QVERIFY(metadata);
        QCOMPARE(metadata->runtimes, RunbookRuntimes{RunbookRuntime::bash});
        QCOMPARE(metadata->version, 7);
        QCOMPARE(metadata->pinnedTargets.size(), 3);
        // Whatever the fixture stores inside this member is dropped on reading, so the result
        // equals a freshly made value.
        QCOMPARE(metadata->pinnedTargets[2], PinnedRunbookTarget::operatorLocal());
        const QJsonObject written = objectOf(metadata->encode());
        // Guards the set of keys as a whole: a member added to or dropped from the writer changes
        // the count even if no other check mentions it.
        QCOMPARE(written.size(), 16);
        QCOMPARE(written.value(u"runtimes").toArray(), QJsonArray{QStringLiteral("bash")});
        QCOMPARE(written.value(u"version").toInteger(), 7);
        // Ids are compared as text on purpose, because comparing them as UUIDs would hide the
        // change to upper case.
        QCOMPARE(written.value(u"pinnedTargets")[0][u"session"][u"id"].toString(),
                 QStringLiteral("2B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A12"));
        // The empty object has to stay, since the member's name is the only thing that tells which
        // case the target is.
        QCOMPARE(written.value(u"pinnedTargets")[2].toObject(),
                 QJsonObject({{QStringLiteral("operatorLocal"), QJsonObject()}}));

        // Fractions of a second do not survive a write.
        RunbookMetadata fractional = *metadata;
        // The added 250 ms exist only in memory. After the write the time is the original whole
        // second again, so the record read back differs from `fractional` but agrees with
        // `metadata` in this field.
        fractional.updatedAt = fractional.updatedAt.addMSecs(250);
        const auto back = RunbookMetadata::decode(fractional.encode());
        QVERIFY(back);
        QVERIFY(!(*back == fractional));
        QCOMPARE(back->updatedAt, metadata->updatedAt);
    }

    // Records as set members: an equal copy is one member, a change of any field another, and
    // pinned targets differ by case, id or name.
    void metadataHashesByWhatItCompares()
    {
        const auto metadata = RunbookMetadata::decode(runbookFixture(QStringLiteral("metadata.json")));
        QVERIFY(metadata && metadata->pinnedTargets.size() == 3);
        using Change = std::function<void(RunbookMetadata &)>;
        // Edits that set or insert a fixed value work only while the fixture holds something else,
        // so it must not already be archived, list helm among its runtimes or require approval for
        // dev.
        const std::pair<const char *, Change> changes[] = {
            {"version", [](RunbookMetadata &m) { ++m.version; }},
            {"description", [](RunbookMetadata &m) { m.description += u"x"_s; }},
            {"lifecycle", [](RunbookMetadata &m) { m.lifecycleStage = RunbookLifecycleStage::archived; }},
            {"runtimes", [](RunbookMetadata &m) { m.runtimes.insert(RunbookRuntime::helm); }},
            {"git", [](RunbookMetadata &m) { m.gitEnabled = !m.gitEnabled; }},
            {"suggested order", [](RunbookMetadata &m) { m.suggestedForIssues = {u"b"_s, u"a"_s}; }},
            {"updated", [](RunbookMetadata &m) { m.updatedAt = m.updatedAt.addSecs(1); }},
            {"pinned name", [](RunbookMetadata &m) { m.pinnedTargets[0].displayName += u"x"_s; }},
            {"pinned case", [](RunbookMetadata &m) { m.pinnedTargets[0].kind = PinnedRunbookTarget::Kind::k8sCluster; }},
            {"approval", [](RunbookMetadata &m) { m.requiresApprovalFor.insert(EnvironmentID::dev); }},
        };
        QSet<RunbookMetadata> records{*metadata, RunbookMetadata(*metadata)};
        QCOMPARE(records.size(), 1);
        RunbookMetadata ordered = *metadata;
        // Gives the suggestions a known order, so that the edit called "suggested order" changes
        // nothing but that order and proves that it counts.
        ordered.suggestedForIssues = {u"a"_s, u"b"_s};
        records.insert(ordered);
        for (const auto &[name, change] : changes) {
            RunbookMetadata changed = ordered;
            change(changed);
            // Checked apart from the set's size, because a set stays correct even when two unequal
            // members share a hash.
            QVERIFY2(qHash(changed) != qHash(ordered), name);
            records.insert(changed);
        }
        // The untouched fixture and the reordered copy make two, and the ten edits add one each,
        // for twelve in all. A smaller number means that some edit compared equal to a record
        // already there.
        QCOMPARE(records.size(), 2 + qsizetype(std::size(changes)));
        const QUuid id = QUuid::createUuid();
        // Five values go in and four remain: the two sessions with the same id and name merge,
        // while the same id and name under the cluster case stay separate.
        QCOMPARE((QSet<PinnedRunbookTarget>{PinnedRunbookTarget::session(id, u"a"_s),
                                            PinnedRunbookTarget::session(id, u"a"_s),
                                            PinnedRunbookTarget::k8sCluster(id, u"a"_s),
                                            PinnedRunbookTarget::session(id, u"b"_s),
                                            PinnedRunbookTarget::operatorLocal()})
                     .size(),
                 4);
    }

    // Each of an index entry's ten fields tells two entries apart in a set, and the index
    // hashes by its entries in order.
    void libraryIndexHashesByWhatItCompares()
    {
        const auto index = RunbookLibraryIndex::decode(runbookFixture(QStringLiteral("library.json")));
        // Two entries are needed for the swap at the end.
        QVERIFY(index && index->entries.size() >= 2);
        const RunbookLibraryIndex::Entry entry = index->entries.first();
        using Change = std::function<void(RunbookLibraryIndex::Entry &)>;
        // The category, risk, lifecycle and source edits choose whichever of two values the entry
        // does not hold, so they are real changes whatever the fixture contains.
        const std::pair<const char *, Change> changes[] = {
            {"id", [](auto &e) { e.id = QUuid::createUuid(); }},
            {"name", [](auto &e) { e.name += u"x"_s; }},
            {"description", [](auto &e) { e.description += u"x"_s; }},
            {"category", [](auto &e) { e.category = e.category == RunbookCategory::gpu ? RunbookCategory::disk : RunbookCategory::gpu; }},
            {"risk", [](auto &e) { e.riskLevel = e.riskLevel == RunbookRiskLevel::destructive ? RunbookRiskLevel::safe : RunbookRiskLevel::destructive; }},
            {"lifecycle", [](auto &e) { e.lifecycleStage = e.lifecycleStage == RunbookLifecycleStage::archived ? RunbookLifecycleStage::draft : RunbookLifecycleStage::archived; }},
            {"source", [](auto &e) { e.source = e.source == RunbookSource::imported ? RunbookSource::builtIn : RunbookSource::imported; }},
            {"runtimes", [](auto &e) { e.runtimes.insert(e.runtimes.contains(RunbookRuntime::go) ? RunbookRuntime::helm : RunbookRuntime::go); }},
            {"updated", [](auto &e) { e.updatedAt = e.updatedAt.addSecs(1); }},
            {"folder", [](auto &e) { e.folderName += u"x"_s; }},
        };
        QSet<RunbookLibraryIndex::Entry> entries{entry, RunbookLibraryIndex::Entry(entry)};
        QCOMPARE(entries.size(), 1);
        for (const auto &[name, change] : changes) {
            RunbookLibraryIndex::Entry changed = entry;
            change(changed);
            // Equality and hash are checked separately, so a failure tells which of the two
            // overlooks the field.
            QVERIFY2(changed != entry, name);
            QVERIFY2(qHash(changed) != qHash(entry), name);
            entries.insert(changed);
        }
        // The original plus one member for each of the ten edits, eleven in all.
        QCOMPARE(entries.size(), 1 + qsizetype(std::size(changes)));
        RunbookLibraryIndex swapped = *index;
        // The same entries in another order make a different index, so equal copies merge while
        // the swapped one stays, giving two.
        swapped.entries.swapItemsAt(0, 1);
        QCOMPARE((QSet<RunbookLibraryIndex>{*index, RunbookLibraryIndex(*index), swapped}).size(), 2);
    }

    void runPolicyReaderIsTolerant_data()
    {
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<RunbookRunPolicy>("expected");
        QTest::addColumn<QByteArray>("written");
        // With no limit given, four targets run at once, and the default is written out so that
        // the stored policy is complete from then on.
        QTest::newRow("parallel without maxConcurrent") << QByteArray("{\"kind\": \"parallel\"}")
                                                        << RunbookRunPolicy::parallel(4)
                                                        << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 4}");
        // A null reads like a missing key and not like zero, which would have been raised to 1.
        QTest::newRow("parallel with null") << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": null}")
                                            << RunbookRunPolicy::parallel(4)
                                            << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 4}");
        // Zero would let nothing start, so the limit is raised to 1. The row with -3 ends at the
        // same floor.
        QTest::newRow("parallel with 0") << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 0}")
                                         << RunbookRunPolicy::parallel(1)
                                         << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 1}");
        QTest::newRow("parallel with -3") << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": -3}")
                                          << RunbookRunPolicy::parallel(1)
                                          << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 1}");
        // Values from 1 upward pass through; the reader puts no cap on this one.
        QTest::newRow("parallel with 12") << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 12}")
                                          << RunbookRunPolicy::parallel(12)
                                          << QByteArray("{\"kind\": \"parallel\", \"maxConcurrent\": 12}");
        QTest::newRow("rolling alone") << QByteArray("{\"kind\": \"rolling\"}") << RunbookRunPolicy::rolling(1, 0, 0)
                                       << QByteArray("{\"kind\": \"rolling\", \"batchSize\": 1, \"batchDelaySec\": 0, "
                                                     "\"maxFailures\": 0}");
        // The floors differ by meaning: a batch needs at least one target, while a delay or a
        // number of allowed failures may be zero.
        QTest::newRow("rolling below its floors")
            << QByteArray("{\"kind\": \"rolling\", \"batchSize\": -2, \"batchDelaySec\": -5, \"maxFailures\": -1}")
            << RunbookRunPolicy::rolling(1, 0, 0)
            << QByteArray("{\"kind\": \"rolling\", \"batchSize\": 1, \"batchDelaySec\": 0, \"maxFailures\": 0}");
        // A key that belongs to another kind is ignored on reading and does not come back in the
        // output.
        QTest::newRow("sequential with a stray key")
            << QByteArray("{\"kind\": \"sequential\", \"maxConcurrent\": 8}") << RunbookRunPolicy::sequential()
            << QByteArray("{\"kind\": \"sequential\"}");
    }
    void runPolicyReaderIsTolerant()
    {
        QFETCH(QByteArray, policy);
        QFETCH(RunbookRunPolicy, expected);
        QFETCH(QByteArray, written);
        const RunbookPipeline pipeline = pipelineFrom(policy.constData());
        QCOMPARE(pipeline.runPolicy, expected);
        // The written form is checked as well, because a policy could compare equal and still be
        // stored without its defaults.
        QCOMPARE(objectOf(pipeline.encode()).value(u"runPolicy").toObject(), objectOf(written));
    }

    void conditionStatusesAreTolerant()
    {
        QByteArray bytes = runbookFixture(QStringLiteral("pipeline.json"));
        // Of five words two remain. The repeated "failed" merges, and "Failed" and "later" are
        // unknown and are passed over without an error.
        bytes = mutated(bytes, QStringLiteral("steps.2.condition.statuses"),
                        "[\"skipped\", \"failed\", \"failed\", \"Failed\", \"later\"]");
        // A status condition without its list reads as one that matches no status; the pipeline
        // does not fail.
        bytes = mutated(bytes, QStringLiteral("steps.1.condition"),
                        "{\"kind\": \"whenPreviousStatusIn\"}");
        // An unconditional step has no use for a key or a value, so both are discarded and not
        // carried along to the next write.
        bytes = mutated(bytes, QStringLiteral("steps.0.condition"),
                        "{\"kind\": \"always\", \"key\": \"a\", \"value\": \"b\"}");
        const auto pipeline = RunbookPipeline::decode(bytes);
        QVERIFY(pipeline);
        QCOMPARE(pipeline->steps[2].condition.statuses,
                 (EnumSet<RunbookStepStatus>{RunbookStepStatus::failed, RunbookStepStatus::skipped}));
        QCOMPARE(pipeline->steps[1].condition, RunbookCondition::previousStatusIn({}));
        QCOMPARE(pipeline->steps[0].condition, RunbookCondition::always());
        const QJsonArray steps = objectOf(pipeline->encode()).value(u"steps").toArray();
        // The input began with "skipped", yet "failed" is written first: the order comes from the
        // set and not from the file, which keeps the output stable.
        QCOMPARE(steps[2][u"condition"][u"statuses"].toArray(),
                 (QJsonArray{QStringLiteral("failed"), QStringLiteral("skipped")}));
        // The empty list is written out, although it was missing in the input.
        QCOMPARE(steps[1][u"condition"][u"statuses"].toArray(), QJsonArray());
        QCOMPARE(steps[0][u"condition"].toObject().keys(), QStringList{QStringLiteral("kind")});
    }

    void absentAndEmptyStayApart()
    {
        QByteArray bytes = runbookFixture(QStringLiteral("pipeline.json"));
        // An absent key, an empty list and a null are three different inputs, and each is put
        // somewhere here. Absent and null both mean no value, while an empty list is a value that
        // happens to hold nothing.
        bytes = mutated(bytes, QStringLiteral("rollback"), "");
        bytes = mutated(bytes, QStringLiteral("targets.environments"), "");
        bytes = mutated(bytes, QStringLiteral("targets.subgroups"), "[]");
        bytes = mutated(bytes, QStringLiteral("steps.0.description"), "null");
        const auto pipeline = RunbookPipeline::decode(bytes);
        QVERIFY(pipeline);
        QVERIFY(!pipeline->rollback);
        QVERIFY(!pipeline->targets.environments);
        // Compared as an optional, because a missing value would also look empty once it had been
        // replaced by a default.
        QCOMPARE(pipeline->targets.subgroups, std::optional<QSet<QString>>(QSet<QString>{}));
        QVERIFY(!pipeline->steps[0].description);
        // This step's list is empty in the fixture. It must stay empty and must not be filled with
        // the exit code 0 that a newly made step gets.
        QVERIFY(pipeline->steps[1].expectedExitCodes.isEmpty());
        const QJsonObject written = objectOf(pipeline->encode());
        QVERIFY(!written.contains(u"rollback"));
        QVERIFY(!written[u"targets"].toObject().contains(u"environments"));
        QCOMPARE(written[u"targets"][u"subgroups"].toArray(), QJsonArray());
        QVERIFY(!written[u"steps"][0].toObject().contains(u"description"));
        QVERIFY(!written[u"steps"][1].toObject().contains(u"scriptFile"));
        QCOMPARE(written[u"steps"][1][u"expectedExitCodes"].toArray(), QJsonArray());

        // A pipeline with a rollback of no steps differs from one without a rollback, in memory as
        // well as in the file.
        RunbookPipeline emptyRollback = *pipeline;
        emptyRollback.rollback = QList<RunbookPipelineStep>{};
        QVERIFY(!(emptyRollback == *pipeline));
        QCOMPARE(objectOf(emptyRollback.encode())[u"rollback"].toArray(), QJsonArray());
        QCOMPARE(RunbookPipeline::decode(emptyRollback.encode()).value(), emptyRollback);

        // The built-in empty pipeline must satisfy the strict reader too, so it has to write every
        // key that is required.
        QCOMPARE(RunbookPipeline::decode(RunbookPipeline::empty().encode()).value(), RunbookPipeline::empty());
    }

    void stepsCompareEveryField()
    {
        const RunbookPipelineStep step = RunbookPipelineStep::make(QStringLiteral("Check"), RunbookRuntime::bash,
                                                                   QStringLiteral("true"));
        // What a step gets when only its name, runtime and script are given. Exit code 0 is the
        // one expected, and a higher risk has to be set on purpose.
        QCOMPARE(step.timeoutSeconds, 300);
        QCOMPARE(step.retryBackoffSeconds, 5);
        QCOMPARE(step.expectedExitCodes, QList<qint64>{0});
        QCOMPARE(step.riskLevel, RunbookRiskLevel::safe);
        RunbookPipelineStep other = step;
        // A single flag is changed, so the two steps can differ only if the comparison looks at
        // it.
        other.evidenceCapture = true;
        QVERIFY(!(other == step));
    }

    // A run record hashes by every field it compares by, nested records included, so any one
    // change makes a second entry of a set; a policy or condition by its case's own values.
    void runRecordsHashByWhatTheyCompare()
    {
        const auto record = RunbookExecution::decode(runbookFixture(QStringLiteral("execution.json")));
        QVERIFY2(record, record ? "" : qPrintable(record.error().description()));
        // The edits below index into these lists, so a fixture without results or steps has to
        // stop the test here and not crash it there.
        QVERIFY(!record->targetResults.isEmpty() && !record->targetResults[0].stepResults.isEmpty());
        QVERIFY(!record->pipelineSnapshot.steps.isEmpty());
        // Equal values must hash alike. A hash that took in something outside the comparison, such
        // as an address, would break this.
        QCOMPARE(qHash(*record), qHash(RunbookExecution(*record)));
        using Change = std::function<void(RunbookExecution &)>;
        // Several edits reach into nested records, where one missing field in an inner hash would
        // go unnoticed by a test of the outer fields alone.
        const std::pair<const char *, Change> changes[] = {
            {"summary", [](RunbookExecution &e) { e.summary += u"x"_s; }},
            {"gitCommit", [](RunbookExecution &e) { e.gitCommit = e.gitCommit ? std::nullopt : std::optional(u"abc"_s); }},
            {"input value", [](RunbookExecution &e) { e.inputValues.insert(u"k"_s, u"v"_s); }},
            {"initiator e-mail", [](RunbookExecution &e) { e.initiator.email = u"a@b.c"_s; }},
            {"policy", [](RunbookExecution &e) { e.strategy = RunbookRunPolicy::parallel(7); }},
            {"snapshot step script", [](RunbookExecution &e) { e.pipelineSnapshot.steps[0].script += u"\n"_s; }},
            {"snapshot step credential",
             [](RunbookExecution &e) { e.pipelineSnapshot.steps[0].credentialRefs.append(Credential{}); }},
            {"target error", [](RunbookExecution &e) { e.targetResults[0].errorMessage = u"gone"_s; }},
            {"step exit code",
             [](RunbookExecution &e) {
                 auto &code = e.targetResults[0].stepResults[0].exitCode;
                 code = code ? std::nullopt : std::optional<qint64>(3);
             }},
            {"step stderr bytes", [](RunbookExecution &e) { ++e.targetResults[0].stepResults[0].stderrBytes; }},
        };
        // The failure has already been recorded by the helper; returning only keeps the later
        // checks from adding noise.
        if (!eachEditMakesAnotherSetMember(*record, changes))
            return;

        RunbookRunPolicy parallel = RunbookRunPolicy::parallel(4);
        RunbookRunPolicy stray = parallel;
        // A parallel policy has no batches, so the stray value must count neither in the
        // comparison nor in the hash. Were it left in the hash alone, two equal policies could
        // both sit in one set.
        stray.batchSize = 9;
        QVERIFY(stray == parallel);
        QCOMPARE(qHash(stray), qHash(parallel));
        RunbookCondition always = RunbookCondition::always();
        RunbookCondition strayCondition = always;
        // The same rule for conditions: the key has a meaning only for kinds that look at an
        // output.
        strayCondition.key = u"k"_s;
        QVERIFY(strayCondition == always);
        QCOMPARE(qHash(strayCondition), qHash(always));
    }

    void secretRefParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("mount");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        // The defaults let the rows that do not parse stop after `false`; the test returns before
        // it fetches the remaining columns.
        auto row = [](const char *name, const QString &text, bool parses, const char *mount = "", const char *path = "",
                      const QString &field = {}, const char *written = "") {
            QTest::newRow(name) << text << parses << QString::fromUtf8(mount) << QString::fromUtf8(path) << field
                                << QString::fromUtf8(written);
        };
        row("path and field", QStringLiteral("prod/win-admin#password"), true, "", "prod/win-admin",
            QStringLiteral("password"), "prod/win-admin#password");
        // With the scheme present, the first segment is the mount and the rest is the path.
        // Without it the whole text before the hash is the path and the mount stays empty.
        row("mount form", QStringLiteral("vault://secret/prod/win-admin#password"), true, "secret", "prod/win-admin",
            QStringLiteral("password"), "vault://secret/prod/win-admin#password");
        // The scheme is matched in any letter case, and leading, doubled and trailing slashes are
        // dropped before the segments are told apart. The written form is the tidy one in lower
        // case.
        row("scheme in capitals, extra slashes", QStringLiteral("VAULT:///secret//prod/win-admin/#password"), true,
            "secret", "prod/win-admin", QStringLiteral("password"), "vault://secret/prod/win-admin#password");
        row("slashes around the path", QStringLiteral("/prod//win-admin/#password"), true, "", "prod/win-admin",
            QStringLiteral("password"), "prod/win-admin#password");
        // The split is made at the last hash, so `a#b#password` keeps `a#b` as its path. Splitting
        // at the first one would give the field "b#password".
        row("hash inside the path", QStringLiteral("a#b#password"), true, "", "a#b", QStringLiteral("password"),
            "a#b#password");
        // The trimming covers a tab and a no-break space as well as the ordinary blank.
        row("blanks around the whole text", QStringLiteral(" \tkv/app#user\u00A0"), true, "", "kv/app",
            QStringLiteral("user"), "kv/app#user");
        // Only the outer ends are trimmed. A blank before the hash belongs to the path and has to
        // survive, as it may be part of a real name.
        row("blanks next to the hash stay", QStringLiteral("kv/app #user"), true, "", "kv/app ", QStringLiteral("user"),
            "kv/app #user");
        // Blanks are trimmed but line feeds are not, so the field here is "user" and a line feed,
        // and it is written back that way.
        row("a trailing line feed is part of the field", QStringLiteral("kv/app#user\n"), true, "", "kv/app",
            QStringLiteral("user\n"), "kv/app#user\n");
        // Parsing trims blanks at the ends of the whole text, so such a path is written behind a "/".
        row("a blank that begins the path", QStringLiteral("/ kv/app#user"), true, "", " kv/app", QStringLiteral("user"),
            "/ kv/app#user");
        // The case-blind matching stops at the scheme: mount and path are names and are kept as
        // they were typed.
        row("mount keeps its letter case", QStringLiteral("vault://KV/App#f"), true, "KV", "App", QStringLiteral("f"),
            "vault://KV/App#f");
        // A lone segment after the scheme is the mount, which leaves no path, so the reference is
        // incomplete. The next row reaches the same end with a slash behind the mount.
        row("no path after the mount", QStringLiteral("vault://secret#password"), false);
        row("empty path", QStringLiteral("vault://secret/#password"), false);
        row("empty field", QStringLiteral("prod/win-admin#"), false);
        row("no hash", QStringLiteral("prod/win-admin"), false);
    }
    void secretRefParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        const auto ref = SecretRef::parse(text);
        QCOMPARE(ref.has_value(), parses);
        if (!parses)
            return;
        QFETCH(QString, mount);
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(ref->mount, mount);
        QCOMPARE(ref->path, path);
        QCOMPARE(ref->field, field);
        QCOMPARE(ref->text(), written);
        // Whatever form the input had, its written form must parse to the same three parts, so a
        // reference can be stored and read any number of times.
        QCOMPARE(SecretRef::parse(ref->text()), ref);
    }

    void malformedReferenceNamesItsText()
    {
        // The reference has a path but no hash and no field.
        const QByteArray bytes = mutated(runbookFixture(QStringLiteral("pipeline.json")),
                                         QStringLiteral("steps.0.credentialRefs.0.ref"), "\"prod/win-admin\"");
        const auto pipeline = RunbookPipeline::decode(bytes);
        QVERIFY(!pipeline);
        // The text in question is quoted in the message, so a user can find the faulty reference
        // without knowing its position in the file.
        QCOMPARE(pipeline.error().debugDescription,
                 QStringLiteral("Malformed SecretRef: 'prod/win-admin' (expected vault://mount/path#field or path#field)"));
    }

    void vocabularyMatchesExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("local is local") << QStringLiteral("local") << true;
        // Neither letter case nor a trailing blank is forgiven. A reader that trimmed or folded
        // the text would accept a word here that a write would then change.
        QTest::newRow("Bash") << QStringLiteral("Bash") << false;
        QTest::newRow("bash with a blank") << QStringLiteral("bash ") << false;
    }
    void vocabularyMatchesExactly()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QCOMPARE(runbookRuntimes.fromRaw(text).has_value(), reads);
        // From here on the checks do not depend on the row; they cover the other vocabularies with
        // words that come close to a valid one.
        QCOMPARE(runbookRuntimes.fromRaw(u"local"), std::optional(RunbookRuntime::local));
        QCOMPARE(runbookEnvironmentPolicies.fromRaw(u"requireProdAuth"),
                 std::optional(RunbookEnvironmentPolicy::requireProdAuth));
        QVERIFY(!runbookEnvironmentPolicies.fromRaw(u"requireconfirmation"));
        QVERIFY(!runbookEnvironmentPolicies.fromRaw(u"RequireConfirmation"));
        // The stage is stored as a participle, and the shorter form in the next line must not be
        // taken for it.
        QVERIFY(runbookLifecycleStages.fromRaw(u"validated"));
        QVERIFY(!runbookLifecycleStages.fromRaw(u"validate"));
        QVERIFY(runbookSources.fromRaw(u"imported"));
    }

    void runtimeProperties()
    {
        using C = RunbookRuntimeCapability;
        // The result is the union over the runtimes. Both of these need a cluster, so one
        // capability remains.
        QCOMPARE(capabilitiesForRuntimes({RunbookRuntime::kubectl, RunbookRuntime::helm}),
                 RunbookCapabilities{C::kubernetesCluster});
        // Bash alone already brings all four, and the two of PowerShell add nothing. An
        // intersection would have left only the Windows host and the operator's own machine.
        QCOMPARE(capabilitiesForRuntimes({RunbookRuntime::bash, RunbookRuntime::powershell}),
                 (RunbookCapabilities{C::linuxHost, C::macOSHost, C::windowsHost, C::operatorLocal}));
        // No runtimes give no capabilities, and not every capability as an intersection over
        // nothing might.
        QCOMPARE(capabilitiesForRuntimes({}), RunbookCapabilities{});
        QCOMPARE(colorHex(RunbookRuntime::local), colorHex(RunbookRuntime::bash));
        QCOMPARE(displayName(RunbookRuntime::bash), QStringLiteral("Bash / Shell"));
        QCOMPARE(displayName(RunbookRunStatus::waitingForUser), QStringLiteral("Waiting for input"));
        QCOMPARE(displayName(RunbookRunStatus::waitingForUser).toLower(), QStringLiteral("waiting for input"));
    }

    // Every runtime's words, colour and the targets its steps can run on, read back from its
    // stored form.
    void runtimeTable_data()
    {
        using C = RunbookRuntimeCapability;
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("color");
        QTest::addColumn<RunbookCapabilities>("capabilities");
        // The stored word doubles as the name of the row, so a failure shows directly which
        // runtime is concerned.
        const auto row = [](const char *raw, const char *name, const char *color, RunbookCapabilities capabilities) {
            QTest::newRow(raw) << QString::fromLatin1(raw) << QString::fromUtf8(name) << QString::fromLatin1(color)
                               << capabilities;
        };
        row("bash", "Bash / Shell", "#4ADE80", {C::linuxHost, C::macOSHost, C::windowsHost, C::operatorLocal});
        row("python", "Python", "#3B82F6", {C::linuxHost, C::macOSHost, C::operatorLocal});
        row("powershell", "PowerShell", "#0EA5E9", {C::windowsHost, C::operatorLocal});
        row("terraform", "Terraform", "#A78BFA", {C::operatorLocal});
        row("ansible", "Ansible", "#EF4444", {C::operatorLocal});
        row("kubectl", "kubectl", "#22D3EE", {C::kubernetesCluster});
        row("helm", "Helm", "#38BDF8", {C::kubernetesCluster});
        row("local", "Local (this computer)", "#4ADE80", {C::operatorLocal, C::macOSHost});
        row("go", "Go", "#00ADD8", {C::operatorLocal, C::linuxHost, C::macOSHost});
    }
    void runtimeTable()
    {
        QFETCH(QString, raw);
        QFETCH(QString, name);
        QFETCH(QString, color);
        QFETCH(RunbookCapabilities, capabilities);
        // Going through the stored word ties the vocabulary and the property tables together: a
        // runtime missing from the vocabulary fails here before its properties are asked for.
        const std::optional<RunbookRuntime> runtime = runbookRuntimes.fromRaw(raw);
        QVERIFY(runtime);
        QCOMPARE(displayName(*runtime), name);
        QCOMPARE(colorHex(*runtime), color);
        QCOMPARE(compatibleCapabilities(*runtime), capabilities);
        // A Windows host is reached over RDP only, where no shell script runs: the pickers
        // never offer one to a bash step, though its metadata names it.
        RunbookCapabilities runnable = capabilities;
        // Bash is the one runtime whose runnable targets differ from its declared ones. PowerShell
        // keeps the Windows host in both.
        if (*runtime == RunbookRuntime::bash)
            runnable.remove(RunbookRuntimeCapability::windowsHost);
        QCOMPARE(runnableCapabilities(*runtime), runnable);
    }

    void blastRadius_data()
    {
        using E = EnvironmentID;
        using Target = RunbookBlastRadius::Target;
        QTest::addColumn<QList<Target>>("targets");
        QTest::addColumn<EnumSet<E>>("declared");
        QTest::addColumn<QList<qint64>>("completedDurations");
        QTest::addColumn<EnumSet<E>>("approval");
        QTest::addColumn<std::optional<qint64>>("estimate");
        QTest::addColumn<RunbookBlastRadius::DurationConfidence>("confidence");
        const Target dev{QStringLiteral("dev-1"), E::dev};
        const Target staging{QStringLiteral("stage-1"), E::staging};
        const Target prod{QStringLiteral("prod-1"), E::prod};
        const Target local{QStringLiteral("this computer"), std::nullopt};
        using C = RunbookBlastRadius::DurationConfidence;
        // Approval is needed where a declared environment also occurs among the targets, so prod
        // declared without any target asks for none. Without earlier runs there is no estimate and
        // the confidence is unknown.
        QTest::newRow("no targets") << QList<Target>{} << EnumSet<E>{E::prod} << QList<qint64>{} << EnumSet<E>{}
                                    << std::optional<qint64>() << C::unknown;
        // With an even number of runs the upper of the two middle values is taken: 1000 and 3000
        // give 3000 and not their mean. Two runs count as low confidence.
        QTest::newRow("prod declared, dev and staging targets")
            << QList<Target>{dev, staging} << EnumSet<E>{E::prod} << QList<qint64>{1000, 3000} << EnumSet<E>{}
            << std::optional<qint64>(3000) << C::low;
        // The durations are out of order, so they must be sorted first: 1000, 2000, 5000 has 2000
        // in the middle. Taking the middle of the list as given would yield 1000.
        QTest::newRow("one prod target among them")
            << QList<Target>{dev, prod, staging} << EnumSet<E>{E::prod} << QList<qint64>{5000, 1000, 2000}
            << EnumSet<E>{E::prod} << std::optional<qint64>(2000) << C::medium;
        // Ten sorted values have 5 and 6 in the middle, and the upper one is used. Prod is among
        // the targets but was not declared, so no approval is asked for.
        QTest::newRow("nothing declared") << QList<Target>{prod, staging} << EnumSet<E>{}
                                          << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << EnumSet<E>{}
                                          << std::optional<qint64>(6) << C::high;
        QTest::newRow("targets without environment never need approval")
            << QList<Target>{local} << EnumSet<E>{E::dev, E::staging, E::prod} << QList<qint64>{} << EnumSet<E>{}
            << std::optional<qint64>() << C::unknown;
    }
    void blastRadius()
    {
        QFETCH(QList<RunbookBlastRadius::Target>, targets);
        QFETCH(EnumSet<EnvironmentID>, declared);
        QFETCH(QList<qint64>, completedDurations);
        QFETCH(EnumSet<EnvironmentID>, approval);
        QFETCH(std::optional<qint64>, estimate);
        QFETCH(RunbookBlastRadius::DurationConfidence, confidence);

        const QUuid projectId = QUuid::createUuid();
        // A whole second, since the record is later written and read back and a fraction would be
        // lost on the way.
        const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        QList<RunbookBlastRadius::PriorRun> history;
        for (qint64 ms : completedDurations)
            history.append({projectId, RunbookRunStatus::completed, start, start.addMSecs(ms)});
        // Neither another project's run, a run that did not complete, nor one without an end counts.
        history.append({QUuid::createUuid(), RunbookRunStatus::completed, start, start.addSecs(99)});
        history.append({projectId, RunbookRunStatus::warning, start, start.addSecs(99)});
        history.append({projectId, RunbookRunStatus::completed, start, std::nullopt});

        RunbookPipeline pipeline;
        pipeline.steps = {RunbookPipelineStep::make(QStringLiteral("a"), RunbookRuntime::bash, {}),
                          RunbookPipelineStep::make(QStringLiteral("b"), RunbookRuntime::bash, {})};
        // The rollback uses a runtime that no step uses. The step count of 2 and the runtimes
        // holding bash alone then show that the rollback is left out of both.
        pipeline.rollback = QList{RunbookPipelineStep::make(QStringLiteral("undo"), RunbookRuntime::helm, {})};
        RunbookMetadata metadata;
        metadata.riskLevel = RunbookRiskLevel::destructive;
        metadata.requiresApprovalFor = declared;

        const RunbookBlastRadius radius =
            RunbookBlastRadius::compute(targets, pipeline, metadata,
                                        RunbookBlastRadius::estimateDuration(projectId, history), start);
        QCOMPARE(radius.requiresApprovalFor, approval);
        QCOMPARE(radius.estimatedDurationMs, estimate);
        QCOMPARE(radius.durationConfidence, confidence);
        QCOMPARE(radius.priorSuccessfulRuns, qint64(completedDurations.size()));
        // Every target falls into exactly one group, an environment or none, so the sum over the
        // groups must give the number of targets again.
        qint64 counted = radius.unenvironedTargetCount;
        for (qint64 n : radius.environmentBreakdown)
            counted += n;
        QCOMPARE(radius.targetCount, qint64(targets.size()));
        QCOMPARE(counted, radius.targetCount);
        QCOMPARE(radius.targetNames.size(), targets.size());
        QCOMPARE(radius.stepCount, 2);
        QCOMPARE(radius.runtimesUsed, RunbookRuntimes{RunbookRuntime::bash});
        QCOMPARE(radius.declaredRiskLevel, RunbookRiskLevel::destructive);

        const QJsonObject written = radius.toJson();
        // Without an estimate the key is missing from the file, and no zero is written that could
        // be taken for a duration.
        QCOMPARE(written.contains(u"estimatedDurationMs"), estimate.has_value());
        const auto back = runbookjson::decode<RunbookBlastRadius>(runbookjson::encode(written));
        QVERIFY(back);
        QCOMPARE(*back, radius);
    }

    void newMetadataNeedsApprovalForProd()
    {
        // A new runbook starts out guarded for prod, so lifting the approval takes a deliberate
        // change.
        QCOMPARE(RunbookMetadata{}.requiresApprovalFor, EnumSet<EnvironmentID>{EnvironmentID::prod});
        QVERIFY(RunbookMetadata{}.pinnedTargets.isEmpty());
    }

    // Forward through the review only; cancel from any open state; nothing out of an end.
    void changeMovesFollowTheTable()
    {
        using S = RunbookChangeState;
        // Cancelling is not listed, as it follows a rule of its own below. A change may go from
        // the blast radius straight to approved, for the case in which nobody has to be asked.
        const QList<std::pair<S, S>> legal{{S::draft, S::blastRadius},       {S::blastRadius, S::pendingApproval},
                                           {S::blastRadius, S::approved},    {S::pendingApproval, S::approved},
                                           {S::approved, S::executing},      {S::executing, S::completed},
                                           {S::executing, S::failed}};
        const QList<S> ended{S::completed, S::failed, S::cancelled};
        // All ordered pairs are tried, a state with itself included, so a state added to the
        // vocabulary is checked at once and has no legal moves until the list names them.
        for (S from : runbookChangeStates.values()) {
            for (S to : runbookChangeStates.values()) {
                // The end states are ruled out first, which also forbids cancelling a change that
                // is already cancelled.
                const bool expected = !ended.contains(from) && (to == S::cancelled || legal.contains({from, to}));
                QVERIFY2(canTransition(from, to) == expected,
                         qPrintable(runbookChangeStates.toRaw(from) + u"->"_s + runbookChangeStates.toRaw(to)));
            }
        }

        RunbookProject project{QUuid::createUuid(), QString(), {}};
        project.metadata.name = QStringLiteral("Patch");
        // The opening time carries 700 ms. They must be gone from the new record, because they
        // could not be written to its file and would make it differ from its own copy on disk.
        RunbookChange change = RunbookChange::open(QStringLiteral("Patch"), project, {}, {}, RunbookInitiator{u"ops"_s, {}, {}},
                                                   QDateTime::fromString(u"2026-03-01T10:00:00.700Z"_s, Qt::ISODateWithMs));
        QCOMPARE(change.transitions.size(), 1);
        // Opening counts as the first entry of the trail, so the trail of an open change is never
        // empty.
        QCOMPARE(change.transitions.first().note, std::optional(u"opened"_s));
        QCOMPARE(change.createdAt.time().msec(), 0);
        const RunbookChange before = change;
        // A refused move must leave nothing behind, neither an entry in the trail nor a new update
        // time, hence the comparison of the whole record.
        QVERIFY(!change.moveTo(S::approved, QDateTime::currentDateTimeUtc(), u"ops"_s)); // skipping the blast radius
        QCOMPARE(change, before);
        QVERIFY(change.moveTo(S::blastRadius, QDateTime::currentDateTimeUtc()));
        QVERIFY(change.moveTo(S::cancelled, QDateTime::currentDateTimeUtc(), u"ops"_s));
        QVERIFY(!change.moveTo(S::cancelled, QDateTime::currentDateTimeUtc()));
        // Opened, blast radius and cancelled make three. The two refused moves have added nothing.
        QCOMPARE(change.transitions.size(), 3);
        // The update time is taken from the latest move, so sorting by it puts the change moved
        // last in front.
        QCOMPARE(change.updatedAt, change.transitions.last().at);
    }

    // A change hashes by every field it compares by, its nested records included, so any one
    // difference makes a second member of a set.
    void changeHashesByWhatItCompares()
    {
        const auto change = RunbookChange::decode(runbookFixture(QStringLiteral("change.json")));
        QVERIFY2(change, change ? "" : qPrintable(change.error().description()));
        // The edits below dereference both optionals and index the target list, so a fixture
        // without them has to stop here.
        QVERIFY(change->blastRadius && change->approval && !change->targetSnapshot.isEmpty());
        QCOMPARE(qHash(*change), qHash(RunbookChange(*change)));
        using Change = std::function<void(RunbookChange &)>;
        // The nested records are changed one field at a time, so each case depends on the inner
        // comparison and the inner hash taking that field in.
        const std::pair<const char *, Change> changes[] = {
            {"display name", [](RunbookChange &c) { c.displayName += u"x"_s; }},
            {"snapshot step", [](RunbookChange &c) { c.pipelineSnapshot.steps.append(RunbookPipelineStep{}); }},
            {"target host", [](RunbookChange &c) { c.targetSnapshot[0].hostSummary = u"elsewhere"_s; }},
            {"move note", [](RunbookChange &c) { c.transitions.last().note = u"again"_s; }},
            {"blast radius step count", [](RunbookChange &c) { ++c.blastRadius->stepCount; }},
            {"blast radius breakdown", [](RunbookChange &c) { c.blastRadius->environmentBreakdown[EnvironmentID::dev] += 5; }},
            {"approval reason", [](RunbookChange &c) { c.approval->reason = u"changed my mind"_s; }},
            {"approval self", [](RunbookChange &c) { c.approval->selfApproved = !c.approval->selfApproved; }},
            {"final status", [](RunbookChange &c) { c.finalStatus = RunbookRunStatus::failed; }},
            {"initiator", [](RunbookChange &c) { c.initiator.email = u"a@b.c"_s; }},
        };
        if (!eachEditMakesAnotherSetMember(*change, changes))
            return;
    }

    // Every readable change, latest first; what cannot be read is left out without a word.
    void changeFilesLoad()
    {
        const QString root = makeTestFolder(QStringLiteral("rb-changes"));
        // A missing folder means no changes yet and gives an empty list, not an error. Loading
        // must not create the folder, which the next check confirms.
        QVERIFY(RunbookChangeFiles::loadAll(root)->isEmpty());
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/changes")));
        const QByteArray bytes = runbookFixture(QStringLiteral("change.json"));
        // Makes a valid change with the given time and an id of its own, so the files stand for
        // separate records and can be told apart by their times.
        const auto stamped = [&](const char *updatedAt) {
            QByteArray b = mutated(bytes, QStringLiteral("updatedAt"), QByteArray("\"") + updatedAt + "\"");
            return mutated(b, QStringLiteral("id"), "\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() + "\"");
        };
        const auto path = RunbookChangeFiles::fileURL(QUuid::createUuid(), root);
        QVERIFY(path);
        // The folder is taken from the path the program itself would write to, so the test follows
        // if the layout changes.
        const QString folder = QFileInfo(*path).path();
        QVERIFY(writeRunbookFile(folder + QStringLiteral("/a.json"), stamped("2026-03-01T10:00:00Z")));
        // The suffix counts in any letter case. Being the latest of the three readable files, this
        // one must come first although its name sorts second.
        QVERIFY(writeRunbookFile(folder + QStringLiteral("/b.JSON"), stamped("2026-03-01T10:05:00Z")));
        QVERIFY(writeRunbookFile(folder + QStringLiteral("/c.json"), stamped("2026-03-01T09:00:00Z")));
        // The backup and the hidden file next to it hold valid records with the latest time of
        // all, so either would head the list if its name were not filtered out.
        QVERIFY(writeRunbookFile(folder + QStringLiteral("/d.json.bak"), stamped("2026-03-01T11:00:00Z")));
        QVERIFY(writeRunbookFile(folder + QStringLiteral("/.e.json"), stamped("2026-03-01T11:00:00Z")));
        // Cut in half, the file is no longer valid JSON. It must be skipped without spoiling the
        // load of the others.
        QVERIFY(writeRunbookFile(folder + QStringLiteral("/f.json"), bytes.left(bytes.size() / 2)));
        const auto loaded = RunbookChangeFiles::loadAll(root);
        QVERIFY(loaded);
        QStringList times;
        for (const RunbookChange &change : *loaded)
            times << runbookjson::dateText(change.updatedAt);
        // The expected order is b, a, c, which matches neither the file names nor the order of
        // writing, so it can only come from the update times.
        QCOMPARE(times, (QStringList{u"2026-03-01T10:05:00Z"_s, u"2026-03-01T10:00:00Z"_s, u"2026-03-01T09:00:00Z"_s}));

        const QString blocked = makeTestFolder(QStringLiteral("rb-changes-blocked"));
        // An ordinary file takes the place of the folder, so no folder of that name can exist.
        QVERIFY(writeRunbookFile(blocked + QStringLiteral("/changes"), "not a folder"));
        // Asking for a path to write to reports the obstacle, while loading from the same place
        // quietly gives an empty list. A caller about to save learns of the problem, and a list
        // view stays usable.
        QCOMPARE(RunbookChangeFiles::fileURL(QUuid::createUuid(), blocked).error().kind,
                 RunbookIOError::Case::pathExistsButIsNotADirectory);
        QVERIFY(RunbookChangeFiles::loadAll(blocked)->isEmpty());
    }
};

OBRE_TEST(RunbookRecordsTest)

#include "RunbookRecordsTest.moc"
