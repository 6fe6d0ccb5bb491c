#include "InventoryFixture.h"
#include "HostTableImage.h"
#include "TestRegistry.h"

#include "sessionimport/HostTextExtraction.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImageForRecognition.h"

#include <QSignalSpy>
#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

QStringList recognised(const QImage &image)
{
    const HostRecognition result = recognizeHosts(imageForRecognition(image));
    return result.failure ? QStringList{*result.failure} : result.hosts;
}

} // namespace

class SessionImageImportTest : public QObject {
    Q_OBJECT
private slots:
    void extraction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("noise");
        QTest::newRow("address, key=value and host:port are noise")
            << "web-01 10.0.0.5 user=db01 host:22" << QStringList{"web-01"} << 0 << 3;
        QTest::newRow("punctuation") << "(web01) web01. --" << QStringList{"web01"} << 0 << 2;
        QTest::newRow("lengths") << "a " + QString(63, u'b') + " " + QString(64, u'c') << QStringList{QString(63, u'b')}
                                 << 0 << 2;
        QTest::newRow("lengths without the separators")
            << "S. -x- " + QString(63, u'b') + "." << QStringList{QString(63, u'b')} << 0 << 2;
        QTest::newRow("a tab does not split") << "web01\tweb02" << QStringList{} << 0 << 1;
        QTest::newRow("noise words by case") << "File FILE file SSH ssh PROD prod" << QStringList{"ssh", "prod"} << 0
                                             << 5;
        QTest::newRow("repeats ignore case") << "Web01\nweb01" << QStringList{"Web01"} << 1 << 0;
        QTest::newRow("empty") << "" << QStringList{} << 0 << 0;
    }

    void extraction()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hosts);
        QFETCH(int, repeats);
        QFETCH(int, noise);
        const HostCandidates found = extractHostCandidates(text);
        QCOMPARE(found.hosts, hosts);
        QCOMPARE(found.repeats, repeats);
        QCOMPARE(found.noise, noise);
    }

    void subgroupSuggestions()
    {
        const QList<std::pair<QStringList, std::optional<QString>>> cases{
            {{"web01", "web02", "web03"}, QStringLiteral("web")},
            {{"db-prod-1", "db-prod-2"}, QStringLiteral("db-prod")},
            {{"Web01", "web02"}, QStringLiteral("Web")},
            {{"web1", "web"}, QStringLiteral("web")},
            {{"a1", "a2"}, std::nullopt},
            {{"app", "db"}, std::nullopt},
            {{"web01"}, std::nullopt},
        };
        for (const auto &[hosts, expected] : cases)
            QVERIFY2(suggestSubgroup(hosts) == expected, qPrintable(hosts.join(u',')));
    }

    // Rendered host tables in several fonts and looks; every host is read back.
    void recognitionReadsRenderedTables_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("noisy");
        QTest::newRow("sans 13") << "DejaVu Sans" << 13 << false << false;
        QTest::newRow("sans 18") << "DejaVu Sans" << 18 << false << false;
        QTest::newRow("serif 15") << "DejaVu Serif" << 15 << false << false;
        QTest::newRow("dark theme") << "DejaVu Sans" << 13 << true << false;
        QTest::newRow("noisy") << "DejaVu Sans" << 14 << false << true;
    }

    void recognitionReadsRenderedTables()
    {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, dark);
        QFETCH(bool, noisy);
        const QStringList hosts = hostNames(12);
        const QStringList found = recognised(hostTableImage(hosts, family, size, dark, noisy));
        for (const QString &host : hosts)
            QVERIFY2(found.contains(host), qPrintable(host + QStringLiteral(" not in ") + found.join(u' ')));
    }

    // A newer run replaces an older one; its result never mixes in.
    void newerRecognitionWins()
    {
        SSHImageImportState state;
        state.loadImage(imageForRecognition(hostTableImage({QStringLiteral("alpha-01.example.net")}, QStringLiteral("DejaVu Sans"),
                                                      14, false, false)),
                        QStringLiteral("first.png"));
        state.loadImage(imageForRecognition(hostTableImage({QStringLiteral("bravo-02.example.net")}, QStringLiteral("DejaVu Sans"),
                                                      14, false, false)),
                        QStringLiteral("second.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), 60000);
        QStringList hosts;
        for (const EditableHostEntry &entry : state.detectedEntries())
            hosts << entry.host;
        QVERIFY2(hosts.contains(QStringLiteral("bravo-02.example.net")), qPrintable(hosts.join(u' ')));
        QVERIFY2(!hosts.contains(QStringLiteral("alpha-01.example.net")), qPrintable(hosts.join(u' ')));
        QCOMPARE(state.imageName(), QStringLiteral("second.png"));
    }

    // The port follows the session type while it is empty or the former type's default; a
    // port the user typed stays.
    void portFollowsTheSessionType_data()
    {
        QTest::addColumn<bool>("fromRdp");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("toRdp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SSH default to RDP") << false << "22" << true << "3389";
        QTest::newRow("RDP default to SSH") << true << "3389" << false << "22";
        QTest::newRow("empty") << false << "" << true << "3389";
        QTest::newRow("blanks") << true << "  " << false << "22";
        QTest::newRow("default with blanks") << false << " 22 " << true << "3389";
        QTest::newRow("typed port stays") << false << "2222" << true << "2222";
        QTest::newRow("the new type's default stays") << false << "3389" << true << "3389";
        QTest::newRow("typed RDP port stays") << true << "22" << false << "22";
        QTest::newRow("same type") << true << "" << true << "";
    }
    void portFollowsTheSessionType()
    {
        QFETCH(bool, fromRdp);
        QFETCH(QString, port);
        QFETCH(bool, toRdp);
        QFETCH(QString, expected);
        SSHImageImportState state;
        state.selectSessionType(fromRdp ? SessionType::rdp : SessionType::ssh);
        SSHImageImportState::Details details = state.details();
        details.port = port;
        state.setDetails(details);
        state.selectSessionType(toRdp ? SessionType::rdp : SessionType::ssh);
        QCOMPARE(state.details().port, expected);
        QCOMPARE(state.defaultPortForSessionType(), toRdp ? QStringLiteral("3389") : QStringLiteral("22"));
    }

    void unreadableImageAndFailureKeepHosts()
    {
        SSHImageImportState state;
        state.applyRecognitionResult({std::nullopt, {QStringLiteral("web01")}, 0, 0, std::nullopt});
        state.applyRecognitionResult({QStringLiteral("OCR failed: boom"), {}, 0, 0, std::nullopt});
        QCOMPARE(state.detectedEntries().size(), 1);
        QCOMPARE(*state.ocrError(), QStringLiteral("OCR failed: boom"));
        state.reportUnreadableImage(QStringLiteral("shot.heic"));
        QCOMPARE(*state.ocrError(), QStringLiteral("Could not process image \u2014 unsupported format."));
    }

    // Rows follow the CSV rules; an update keeps the saved environment unless one is picked.
    void rowsAndImport()
    {
        InventoryWindow w;
        Session prod = sessionIn(QStringLiteral("db01"), QStringLiteral("PROD"));
        prod.host = QStringLiteral("db01");
        prod.username = QStringLiteral("admin");
        w.seed({prod});
        SSHImageImportState state;
        state.applyRecognitionResult({std::nullopt,
                                      {QStringLiteral("db01"), QStringLiteral(" web01 "), QStringLiteral("  "),
                                       QStringLiteral("-bad")},
                                      0, 0, QStringLiteral("web")});
        SSHImageImportState::Details details = state.details();
        details.username = QStringLiteral("admin");
        details.port = QStringLiteral("70000");
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        QCOMPARE(state.previewRows().size(), 3);
        QCOMPARE(state.previewRows()[0].status.errors, QStringList{QString::fromUtf8("Port out of range (1\u201365535)")});
        details.port = QStringLiteral("22");
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        QCOMPARE(state.previewRows()[1].host, QStringLiteral("web01"));
        QVERIFY(state.previewRows()[0].status.isDuplicate);
        QVERIFY(!state.previewRows()[2].isValid()); // "-bad" would reach ssh as an option

        state.setDuplicateMode(DuplicateHandling::update);
        QVERIFY(state.protectedEnvironmentChanges(w.state->inventory().sessions()).isEmpty());
        w.drain();
        state.performImport(*w.state);
        w.drain();
        QCOMPARE(*state.importSummary(), (ImportCounts{1, 1, 0, 1}));
        QCOMPARE(w.state->inventory().session(prod.id)->environment, EnvironmentID::prod);
        QCOMPARE(w.audit.recentEvents().first().message,
                 QStringLiteral("Screenshot SSH import: 1 created, 1 updated, 0 skipped, 1 failed"));

        // Picking DEV for all rows moves the PROD session only through the typed confirmation.
        details.environment = EnvironmentID::staging;
        state.setDetails(details);
        details.environment = EnvironmentID::dev;
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        const auto confirmation = state.importConfirmation(w.state->inventory().sessions());
        QVERIFY(confirmation);
        QCOMPARE(confirmation->phrase, QStringLiteral("PROD"));
    }
};

OBRE_TEST(SessionImageImportTest)
#include "SessionImageImportTest.moc"
