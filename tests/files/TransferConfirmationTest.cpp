// Transfer confirmation and the payload of dragged remote items.
#include "TestRegistry.h"

#include "files/transfer/SFTPRemoteDragPayload.h"
#include "files/transfer/SFTPTransferCoordinator.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

// A new random id is drawn on each call, so two calls with the same arguments give different
// endpoints. A test that compares a request later must keep the object, not build it again.
SFTPTransferEndpoint remoteOn(EnvironmentID environment, const QString &path = u"/srv/app"_qs)
{
    return SFTPTransferEndpoint::onHost({QUuid::createUuid(), u"web-1"_qs, path, environment});
}

SFTPTransferRequest requestOf(QList<SFTPTransferEndpoint> sources, SFTPTransferEndpoint destination,
                              SFTPTransferKind kind)
{
    return SFTPTransferRequest{QUuid::createUuid(), std::move(sources), std::move(destination), kind, std::nullopt};
}

} // namespace

// The tests drive the coordinator through its whole cycle: request() either runs the given code at
// once or holds the request, then confirm() or cancel() settles what is held. The audit store
// records the outcome and serves as the second witness beside the callback. The last two tests
// cover the sheet's wording and the drag payload without a coordinator.
class TransferConfirmationTest : public QObject {
    Q_OBJECT
private slots:
    void asksForEveryDropAndEveryProdTransfer_data()
    {
        QTest::addColumn<int>("source");      // EnvironmentID, or -1 for a local file
        QTest::addColumn<int>("destination"); // likewise
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("warning");
        const int local = -1, dev = int(EnvironmentID::dev), prod = int(EnvironmentID::prod);
        const int drop = int(TransferOrigin::drop), toolbar = int(TransferOrigin::toolbar), menu = int(TransferOrigin::menu);
        // Expected only where the destination is production. A null QString in this column means
        // no warning, since the test turns a missing warning into one before comparing.
        const QString into = u"You are transferring files into a production environment."_qs;
        // Copying from production still asks, but the sheet warns only of what lands on it.
        const QString outOf;
        QTest::newRow("upload to dev, dropped") << local << dev << drop << true << QString();
        // A request runs unasked only when neither end is production and it was not dropped; the
        // same upload to dev asks in the row above because of its origin alone.
        QTest::newRow("upload to dev, toolbar: runs at once") << local << dev << toolbar << false << QString();
        QTest::newRow("upload to prod, dropped") << local << prod << drop << true << into;
        QTest::newRow("upload to prod, toolbar") << local << prod << toolbar << true << into;
        QTest::newRow("download from prod, menu") << prod << local << menu << true << outOf;
        QTest::newRow("prod to dev, dropped") << prod << dev << drop << true << outOf;
        QTest::newRow("prod to dev, toolbar") << prod << dev << toolbar << true << outOf;
        QTest::newRow("dev to prod, menu") << dev << prod << menu << true << into;
        QTest::newRow("download from dev, menu") << dev << local << menu << false << QString();
    }
    void asksForEveryDropAndEveryProdTransfer()
    {
        QFETCH(int, source);
        QFETCH(int, destination);
        QFETCH(int, origin);
        QFETCH(bool, asks);
        QFETCH(QString, warning);
        // Any negative number is the local side, so this relies on the EnvironmentID values used
        // in the rows not being negative.
        const auto end = [](int environment) {
            return environment < 0 ? SFTPTransferEndpoint::local(QUrl::fromLocalFile(u"/home/ann/a.txt"_qs))
                                   : remoteOn(EnvironmentID(environment));
        };
        // The source is tested first: -1 to dev is localToRemote, prod to -1 is remoteToLocal, and
        // two hosts give remoteToRemote. A row with both ends local would wrongly count as an
        // upload, so the table has none.
        const SFTPTransferKind kind = source < 0 ? SFTPTransferKind::localToRemote
            : destination < 0                    ? SFTPTransferKind::remoteToLocal
                                                 : SFTPTransferKind::remoteToRemote;
        const SFTPTransferRequest request = requestOf({end(source)}, end(destination), kind);

        // Locals are destroyed in reverse order, so the coordinator goes before the audit store it
        // points to, and the folder with the defaults file goes last.
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + u"/defaults.conf"_qs);
        AuditLogStore audit{std::nullopt, defaults};
        SFTPTransferCoordinator coordinator(&audit);
        QList<SFTPTransferRequest> ran;
        // The callback fires inside this call when nothing is asked, otherwise inside confirm()
        // below. That is why ran holds 1 or 0 entries right after it.
        coordinator.request(request, TransferOrigin(origin), [&](const SFTPTransferRequest &r) { ran << r; });
        QCOMPARE(coordinator.pendingRequest().has_value(), asks);
        QCOMPARE(ran.size(), asks ? 0 : 1);
        QCOMPARE(transferSheetText(request).productionWarning.value_or(QString()), warning);
        if (asks) {
            coordinator.confirm();
            // The whole request is compared, so the callback must receive what was asked for,
            // unchanged, and exactly once.
            QCOMPARE(ran, QList<SFTPTransferRequest>{request});
            QVERIFY(!coordinator.pendingRequest());
        }
        // Each transfer that ran is audited once, PROD ones as PROD.
        QCOMPARE(audit.recentEvents().size(), 1);
        const AuditEvent &event = audit.recentEvents().first();
        QCOMPARE(event.action, u"file_transfer"_qs);
        QCOMPARE(event.result, AuditResult::started);
        // A transfer that ran without asking is recorded as "false", so the log tells the two ways
        // of starting apart.
        QCOMPARE(event.details.value(u"confirmed"_qs), asks ? u"true"_qs : u"false"_qs);
        const int prod = int(EnvironmentID::prod);
        // Production at either end marks the event: prod to dev is logged as PROD although its
        // sheet shows no production warning.
        QCOMPARE(event.environment == u"PROD"_qs, source == prod || destination == prod);
        QCOMPARE(event.category, AuditCategory::sftp);
    }

    void cancelAndReplaceNeverRun()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + u"/defaults.conf"_qs);
        AuditLogStore audit{std::nullopt, defaults};
        SFTPTransferCoordinator coordinator(&audit);
        int ran = 0;
        bool ranWhileWaiting = false; // the sheet closes before the transfer starts
        const auto count = [&](const SFTPTransferRequest &) {
            ++ran;
            // The |= keeps a true from any earlier call. It would be set if confirm() called the
            // code before clearing the pending request.
            ranWhileWaiting |= coordinator.pendingRequest().has_value();
        };
        // Besides running nothing, this must leave no audit event, or the list of results at the
        // end would have a fifth entry.
        coordinator.confirm(); // nothing waits
        const SFTPTransferRequest first = requestOf({remoteOn(EnvironmentID::dev)}, remoteOn(EnvironmentID::prod),
                                                    SFTPTransferKind::remoteToRemote);
        coordinator.request(first, TransferOrigin::drop, count);
        coordinator.cancel();
        // After cancel() there is nothing left to confirm, so the count stays 0.
        coordinator.confirm();
        QCOMPARE(ran, 0);
        // A newer request replaces the waiting one, whose code never runs.
        coordinator.request(first, TransferOrigin::drop, [&](const SFTPTransferRequest &) { ran += 100; });
        const SFTPTransferRequest second = requestOf({SFTPTransferEndpoint::local(QUrl::fromLocalFile(u"/a"_qs))},
                                                     remoteOn(EnvironmentID::dev), SFTPTransferKind::localToRemote);
        // The target is dev, but the request still waits because it was dropped.
        coordinator.request(second, TransferOrigin::drop, count);
        QCOMPARE(coordinator.pendingRequest(), std::optional(second));
        coordinator.confirm();
        // Only the second request's code adds 1. Had the replaced one run as well, the sum would
        // be 101, and 100 if it had run instead.
        QCOMPARE(ran, 1);
        QVERIFY(!ranWhileWaiting);
        // A waiting request without code closes and does nothing else.
        coordinator.request(first, TransferOrigin::drop, {});
        coordinator.confirm();
        QVERIFY(!coordinator.pendingRequest());
        // Four requests were made: cancelled, replaced, confirmed and confirmed without code. Each
        // leaves one event, and being replaced counts as cancelled.
        QStringList results;
        for (const AuditEvent &event : audit.recentEvents())
            results << toRaw(event.result);
        // Newest first: nothing ran for the last, the second ran, the replaced and the cancelled one did not.
        QCOMPARE(results, (QStringList{u"cancelled"_qs, u"started"_qs, u"cancelled"_qs, u"cancelled"_qs}));
    }

    void sheetTexts()
    {
        QList<SFTPTransferEndpoint> five;
        for (int i = 1; i <= 5; ++i)
            five << remoteOn(EnvironmentID::dev, u"/srv/%1"_qs.arg(i));
        // Two paths are listed and the rest counted, here 5 - 2 = 3. With two or fewer sources
        // there is no "more" line, and an empty list gives an empty string.
        QCOMPARE(sourcesSummary(five), u"/srv/1\n/srv/2\n+3 more"_qs);
        QCOMPARE(sourcesSummary(five.mid(0, 2)), u"/srv/1\n/srv/2"_qs);
        QCOMPARE(sourcesSummary(five.mid(0, 1)), u"/srv/1"_qs);
        QCOMPARE(sourcesSummary({}), QString());
        const TransferSheetText upload = transferSheetText(requestOf(
            {SFTPTransferEndpoint::local(QUrl::fromLocalFile(u"/home/ann/a b.txt"_qs))}, remoteOn(EnvironmentID::prod),
            SFTPTransferKind::localToRemote));
        QCOMPARE(upload.title, u"Upload files to server?"_qs);
        QCOMPARE(upload.confirmTitle, u"Upload"_qs);
        QCOMPARE(upload.sourceHost, u"Local"_qs);
        // The path appears as on disk, with a plain space and not the %20 of a file URL.
        QCOMPARE(upload.sourceSummary, u"/home/ann/a b.txt"_qs);
        QVERIFY(upload.destinationIsProduction);
        // With no sources there is no first endpoint to name, so a dash takes the host's place.
        QCOMPARE(transferSheetText(requestOf({}, remoteOn(EnvironmentID::dev), SFTPTransferKind::remoteToRemote)).sourceHost,
                 u"\u2014"_qs);
    }

    void payloadsRoundTripOnlyWithinThisProcess()
    {
        QList<SFTPRemoteDragPayload> payloads;
        // The three records differ in environment, and only the prod one is a directory, so both
        // values of the flag make the trip. The line break and quotes in the path check that it is
        // escaped in the JSON.
        for (EnvironmentID environment : {EnvironmentID::dev, EnvironmentID::staging, EnvironmentID::prod})
            payloads << SFTPRemoteDragPayload{QUuid::createUuid(), u"db-1"_qs, 2222, u"ops"_qs, environment,
                                              u"/var/log/line\nbreak \"q\""_qs, environment == EnvironmentID::prod};
        SFTPRemoteDragMimeData ours(payloads);
        QCOMPARE(remoteDragPayloads(&ours), std::optional(payloads));
        const QJsonObject first = QJsonDocument::fromJson(ours.data(QString(remoteItemMimeType))).array().first().toObject();
        // keys() returns names in sorted order, so the expected list is alphabetical. Adding,
        // removing or renaming a field of the payload breaks this check.
        QCOMPARE(first.keys(), (QStringList{u"environment"_qs, u"host"_qs, u"isDirectory"_qs, u"path"_qs, u"port"_qs,
                                            u"sessionId"_qs, u"username"_qs}));
        // The environment travels as its name, not as the enum's number.
        QCOMPARE(first.value(u"environment"_qs).toString(), u"dev"_qs);

        // The same bytes from anywhere else (another program's drag, the clipboard) are refused.
        QMimeData foreign;
        // Format and bytes match the accepted object; the only difference is that this one is a
        // plain QMimeData.
        foreign.setData(QString(remoteItemMimeType), ours.data(QString(remoteItemMimeType)));
        QCOMPARE(remoteDragPayloads(&foreign), std::nullopt);
        QCOMPARE(remoteDragPayloads(nullptr), std::nullopt);
        // Our own object with damaged content is refused too.
        SFTPRemoteDragMimeData damaged(payloads);
        // The one record lacks most of its fields, and with no usable record left the answer is
        // nullopt, not an empty list.
        damaged.setData(QString(remoteItemMimeType), R"([{"sessionId":"x","host":"h"}])");
        QCOMPARE(remoteDragPayloads(&damaged), std::nullopt);
        // A record that does not decode is left out, the others drop.
        QJsonObject otherEnvironment = first;
        // "qa" names no known environment, which makes this record fail to decode; the next one
        // fails because its path is gone.
        otherEnvironment.insert(u"environment"_qs, u"qa"_qs);
        QJsonObject noPath = first;
        noPath.remove(u"path"_qs);
        // Built from good payloads and then overwritten, the object keeps its class while its
        // content changes, so only the decoding is tested.
        SFTPRemoteDragMimeData partly(payloads);
        partly.setData(QString(remoteItemMimeType),
                       QJsonDocument(QJsonArray{otherEnvironment, first, noPath}).toJson(QJsonDocument::Compact));
        // Of the three records the middle one survives. It is an untouched copy of the first
        // record written, hence equal to payloads.first().
        QCOMPARE(remoteDragPayloads(&partly), std::optional(QList<SFTPRemoteDragPayload>{payloads.first()}));
        QCOMPARE(remoteDragPayloads(std::make_unique<SFTPRemoteDragMimeData>(QList<SFTPRemoteDragPayload>{}).get()),
                 std::nullopt);
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its generated .moc included at the end of
// that same file, or its meta-object is missing when linking.
OBRE_TEST(TransferConfirmationTest)
#include "TransferConfirmationTest.moc"
