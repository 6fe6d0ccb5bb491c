/*
 * Checks how the model's records survive a trip through stored JSON, and how the small value types
 * beside them compare, hash and turn into text or colours. The record tests pass JSON through
 * fromJson and then look at the whole value or at one key of toJson, so a lenient read is judged
 * by what the next save would write. Table tests come in pairs: the slot ending in _data fills
 * named columns, and Qt Test runs its partner once per row. Row JSON uses single quotes, which
 * standard JSON does not allow, so it goes through parseObject.
 */
#include "ModelTestSupport.h"
#include "TestRegistry.h"
#include "platform/ui/Color.h"
#include "model/ConnectivitySelection.h"
#include "model/RunbookSSHRetryContext.h"
#include "model/Session.h"
#include "model/Site.h"
#include "model/SubgroupColorKey.h"
#include "model/TunnelConfig.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace obre;
using obre::test::parseObject;

// Session as a stored record, and the texts it derives for display. Reading fails only for values
// that are no object; inside an object a bad field takes a fallback, is dropped or, for the port,
// is kept as stored.
class SessionRecordTest : public QObject {
    Q_OBJECT
private slots:
    // A missing id is replaced by a generated one, so the expected value borrows read->id before
    // the comparison. The name is the only other field set by hand; everything else must match a
    // default-constructed Session.
    void emptyObjectTakesEveryFallback()
    {
        const auto read = Session::fromJson(QJsonObject{});
        QVERIFY(read.has_value());
        QVERIFY(!read->id.isNull());
        Session expected;
        expected.id = read->id;
        expected.name = "Unnamed Session";
        QCOMPARE(*read, expected);
        // These literals pin the defaults themselves. The comparison above would still pass if a
        // default changed in the constructor and the reader alike.
        QCOMPARE(read->port, 22);
        QCOMPARE(read->colorHex, "#4A90D9");
        QCOMPARE(read->group, "DEV");
        QCOMPARE(read->environment, EnvironmentID::dev);
        QVERIFY(!read->siteId && !read->tunnelId && !read->secretRef);
    }

    void nonObjectsFail()
    {
        // The last value is JSON null. It fails like the number, the text and the array, while an
        // empty object is accepted.
        for (const QJsonValue &value : {QJsonValue(3), QJsonValue("x"), QJsonValue(QJsonArray{}), QJsonValue()})
            QVERIFY(!Session::fromJson(value).has_value());
    }

    // Each row: a stored object, then the key and the value the record writes back for it.
    void fieldsReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("key");
        // QJsonObject::value gives Undefined for a key that is not there, so a row expecting
        // Undefined asserts that the key is left out, not that it is written as null.
        QTest::addColumn<QJsonValue>("written");

        // A whole number in text becomes a JSON number, with or without a sign. There is no range
        // check on reading: -1 stays -1.
        QTest::newRow("port number") << QByteArray("{'port':2222}") << "port" << QJsonValue(2222);
        QTest::newRow("port text") << QByteArray("{'port':'2222'}") << "port" << QJsonValue(2222);
        QTest::newRow("port negative text") << QByteArray("{'port':'-1'}") << "port" << QJsonValue(-1);
        QTest::newRow("port plus text") << QByteArray("{'port':'+8022'}") << "port" << QJsonValue(8022);
        // 4294967318 is 2^32 + 22, so a port held in 32 bits would wrap round to 22 and look
        // valid.
        QTest::newRow("port beyond 32 bits") << QByteArray("{'port':4294967318}") << "port" << QJsonValue(qint64(4294967318));
        QTest::newRow("port null") << QByteArray("{'port':null}") << "port" << QJsonValue(22);
        // A port that reads as no whole number is kept as it was stored.
        QTest::newRow("port text with letters") << QByteArray("{'port':'22a'}") << "port" << QJsonValue("22a");
        QTest::newRow("port text with an option") << QByteArray("{'port':'22 -oX'}") << "port" << QJsonValue("22 -oX");
        QTest::newRow("port text with space") << QByteArray("{'port':' 2222'}") << "port" << QJsonValue(" 2222");
        // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold. It
        // therefore counts as unreadable, and its digits are kept as text.
        QTest::newRow("port text beyond 64 bits") << QByteArray("{'port':'9223372036854775808'}") << "port" << QJsonValue("9223372036854775808");
        QTest::newRow("port number beyond 64 bits") << QByteArray("{'port':1e30}") << "port" << QJsonValue(1e30);
        // A fraction is neither rounded nor cut to 22; the original 22.5 is written back.
        QTest::newRow("port fraction") << QByteArray("{'port':22.5}") << "port" << QJsonValue(22.5);
        QTest::newRow("port bool") << QByteArray("{'port':true}") << "port" << QJsonValue(true);
        QTest::newRow("port list") << QByteArray("{'port':[22]}") << "port" << QJsonValue(QJsonArray{22});
        // Type names match by exact case. A near miss such as 'rdp', or a value that is no text,
        // falls back to SSH and is saved as SSH, so unlike the port the stored value is lost.
        QTest::newRow("type RDP") << QByteArray("{'type':'RDP'}") << "type" << QJsonValue("RDP");
        QTest::newRow("type rdp") << QByteArray("{'type':'rdp'}") << "type" << QJsonValue("SSH");
        QTest::newRow("type Rdp") << QByteArray("{'type':'Rdp'}") << "type" << QJsonValue("SSH");
        QTest::newRow("type number") << QByteArray("{'type':4}") << "type" << QJsonValue("SSH");
        // Text counts as true for 'yes' and for digits that come to more than zero after leading
        // spaces, a sign and zeros, as in '  -007'. A JSON number is no substitute: 1 reads as
        // false although '1' reads as true.
        QTest::newRow("favorite yes") << QByteArray("{'isFavorite':'yes'}") << "isFavorite" << QJsonValue(true);
        QTest::newRow("favorite 1") << QByteArray("{'isFavorite':'1'}") << "isFavorite" << QJsonValue(true);
        QTest::newRow("favorite signed zeros") << QByteArray("{'isFavorite':'  -007'}") << "isFavorite" << QJsonValue(true);
        QTest::newRow("favorite no") << QByteArray("{'isFavorite':'no'}") << "isFavorite" << QJsonValue(false);
        QTest::newRow("favorite 0") << QByteArray("{'isFavorite':'0'}") << "isFavorite" << QJsonValue(false);
        QTest::newRow("favorite number") << QByteArray("{'isFavorite':1}") << "isFavorite" << QJsonValue(false);
        QTest::newRow("favorite bool") << QByteArray("{'isFavorite':true}") << "isFavorite" << QJsonValue(true);
        // A valid stored environment wins over the group, so 'staging' stays staging even under
        // group PROD.
        QTest::newRow("environment raw") << QByteArray("{'environment':'staging','group':'PROD'}") << "environment" << QJsonValue("staging");
        QTest::newRow("environment capitals, group PROD") << QByteArray("{'environment':'PROD','group':'PROD'}") << "environment" << QJsonValue("prod");
        // With no environment stored, it is worked out from the names. 'production' inside
        // 'db-production-01' outweighs group DEV, and 'uat' standing as a word gives staging.
        // 'uat2' and 'stage1' do not match and end as dev.
        QTest::newRow("no environment, name production") << QByteArray("{'group':'DEV','name':'db-production-01'}") << "environment" << QJsonValue("prod");
        QTest::newRow("no environment, word uat") << QByteArray("{'name':'web uat box'}") << "environment" << QJsonValue("staging");
        QTest::newRow("no environment, uat2") << QByteArray("{'name':'uat2'}") << "environment" << QJsonValue("dev");
        QTest::newRow("no environment, stage1") << QByteArray("{'subgroup':'stage1'}") << "environment" << QJsonValue("dev");
        QTest::newRow("name null") << QByteArray("{'name':null}") << "name" << QJsonValue("Unnamed Session");
        QTest::newRow("group number") << QByteArray("{'group':5}") << "group" << QJsonValue("DEV");
        QTest::newRow("colour missing") << QByteArray("{}") << "colorHex" << QJsonValue("#4A90D9");
        // Ids are written in upper case without braces, whatever case they were stored in.
        QTest::newRow("id lower case") << QByteArray("{'id':'e621e1f8-c36c-495a-93fc-0c247a3e6e5f'}") << "id" << QJsonValue("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        // QUuid's own parser accepts braces, so this row holds the reader to a stricter form.
        // siteId is optional, so bad text leaves it unset; it does not get a generated id as the
        // record's own id does.
        QTest::newRow("id in braces is no UUID text") << QByteArray("{'siteId':'{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}'}") << "siteId" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("secretRef kept") << QByteArray("{'secretRef':'kv/db#password'}") << "secretRef" << QJsonValue("kv/db#password");
        QTest::newRow("secretRef number dropped") << QByteArray("{'secretRef':7}") << "secretRef" << QJsonValue(QJsonValue::Undefined);
        // Only a JSON true turns this on, and only the true state is written. Text such as 'yes'
        // is refused here although isFavorite takes it, so a loosely typed value cannot lower the
        // RDP security setting.
        QTest::newRow("standard RDP security allowed") << QByteArray("{'allowStandardRDPSecurity':true}") << "allowStandardRDPSecurity" << QJsonValue(true);
        QTest::newRow("standard RDP security refused is not written") << QByteArray("{'allowStandardRDPSecurity':false}") << "allowStandardRDPSecurity" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("standard RDP security as text refused") << QByteArray("{'allowStandardRDPSecurity':'yes'}") << "allowStandardRDPSecurity" << QJsonValue(QJsonValue::Undefined);
    }

    void fieldsReadTolerantly()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, key);
        QFETCH(QJsonValue, written);
        // Reading and writing are checked together: the stored object becomes a Session, and the
        // one named key is taken from what that Session writes. The has_value check comes first
        // because a failed QVERIFY leaves the slot before the optional is dereferenced.
        const auto session = Session::fromJson(parseObject(stored));
        QVERIFY(session.has_value());
        QCOMPARE(session->toJson().value(key), written);
    }

    // A port typed over an unreadable one is the one saved.
    void unreadablePortGivesWayToANewPort()
    {
        // While port holds the unreadable marker, toJson writes the stored text back, as the rows
        // above show. Plain assignment to port must be enough to end that, with no extra call to
        // clear the old text.
        Session session = *Session::fromJson(parseObject("{'port':'22 -oX'}"));
        QCOMPARE(session.port, Session::unreadablePortNumber);
        session.port = 2222;
        QCOMPARE(session.toJson().value("port"), QJsonValue(2222));
    }

    void invalidIdGivesAFreshIdEachRead()
    {
        // The same object read twice gives two different ids, so a generated id is not stable
        // until the record has been written back. Code must not reread the stored object and
        // expect to find the same session.
        const QJsonObject stored = parseObject("{'id':'not-a-uuid','name':'a'}");
        const auto first = Session::fromJson(stored);
        const auto second = Session::fromJson(stored);
        QVERIFY(!first->id.isNull());
        QVERIFY(first->id != second->id);
    }

    void writesThirteenOrSixteenKeysAndReadsBack()
    {
        Session session;
        session.name = "db";
        session.host = "10.0.0.5";
        session.port = 2200;
        session.type = SessionType::rdp;
        session.environment = EnvironmentID::staging;
        session.notes = "n";
        session.domain = "CORP";
        // The 13 keys leave out the unset siteId, tunnelId and secretRef, and also
        // allowStandardRDPSecurity, which is written only when true. Setting the three optionals
        // gives 13 + 3 = 16.
        QCOMPARE(session.toJson().size(), 13);
        QCOMPARE(Session::fromJson(session.toJson()), session);

        session.siteId = QUuid::createUuid();
        session.tunnelId = QUuid::createUuid();
        session.secretRef = "kv/x";
        const QJsonObject full = session.toJson();
        QCOMPARE(full.size(), 16);
        QCOMPARE(Session::fromJson(full), session);

        // The copy differs in secretRef alone, so equality has to look at that field. In the set
        // the two equal sessions merge and the changed one stays, which also needs equal values to
        // hash alike.
        Session changed = session;
        changed.secretRef.reset();
        QVERIFY(changed != session);
        QCOMPARE(QSet<Session>({session, session, changed}).size(), 2);
    }

    void derivedTexts_data()
    {
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("host");
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sidebarGroup");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("production");

        // A local session ignores the name, user, host and environment it holds: even with prod
        // set it shows the LOCAL group and a grey colour, and does not count as production.
        QTest::newRow("local prod") << SessionType::local << "me" << "box" << EnvironmentID::prod << "My Computer"
                                    << "Local terminal on this device" << "LOCAL" << "#8E8E93" << false;
        QTest::newRow("ssh with user") << SessionType::ssh << "ops" << "h1" << EnvironmentID::prod << "srv"
                                       << "ops@h1" << "PROD" << "#E74C3C" << true;
        // With an empty username the label is the host alone, without a leading '@'.
        QTest::newRow("rdp without user") << SessionType::rdp << "" << "h2" << EnvironmentID::staging << "srv"
                                          << "h2" << "STAGING" << "#4A90D9" << false;
        QTest::newRow("telnet dev") << SessionType::telnet << "u" << "h3" << EnvironmentID::dev << "srv"
                                    << "u@h3" << "DEV" << "#48BB78" << false;
        // For a web session the host field holds the URL. The username never enters the label, and
        // an empty host gives a message in place of a blank.
        QTest::newRow("web empty") << SessionType::web << "u" << "" << EnvironmentID::dev << "srv"
                                   << "No URL configured" << "DEV" << "#48BB78" << false;
        QTest::newRow("web page") << SessionType::web << "u" << "https://x" << EnvironmentID::prod << "srv"
                                  << "https://x" << "PROD" << "#E74C3C" << true;
    }

    void derivedTexts()
    {
        QFETCH(SessionType, type);
        QFETCH(QString, username);
        QFETCH(QString, host);
        QFETCH(EnvironmentID, environment);
        Session session;
        session.name = "srv";
        session.type = type;
        session.username = username;
        session.host = host;
        session.environment = environment;
        // QTEST compares the result with the named column of the current row, so the expected
        // columns need no QFETCH.
        QTEST(session.displayName(), "displayName");
        QTEST(session.connectionLabel(), "label");
        QTEST(session.sidebarGroupName(), "sidebarGroup");
        QTEST(session.environmentColorHex(), "colour");
        QTEST(session.isProduction(), "production");
    }

    void enumerationsReadOnlyExactRawValues()
    {
        // Raw values match by exact case, and a miss gives an empty optional, which leaves the
        // choice of a fallback to the caller. displayNames keeps the order it is given, here PROD
        // before DEV.
        QCOMPARE(fromRaw<SessionType>(u"Telnet"), SessionType::telnet);
        QVERIFY(!fromRaw<SessionType>(u"telnet"));
        QCOMPARE(fromRaw<EnvironmentID>(u"prod"), EnvironmentID::prod);
        QVERIFY(!fromRaw<EnvironmentID>(u"Prod"));
        QCOMPARE(displayNames({EnvironmentID::prod, EnvironmentID::dev}), (QStringList{"PROD", "DEV"}));
    }
};

// Site and TunnelConfig as stored records. They follow the same pattern as Session but convert
// less: a value of the wrong JSON type takes the fallback.
class SiteAndTunnelRecordTest : public QObject {
    Q_OBJECT
private slots:
    void siteFallbacksAndRoundTrip()
    {
        const auto empty = Site::fromJson(QJsonObject{});
        QVERIFY(empty && !empty->id.isNull());
        QCOMPARE(empty->name, "");
        QCOMPARE(empty->colorHex, "#4A90D9");
        QCOMPARE(empty->order, 0);
        QVERIFY(!Site::fromJson(QJsonValue("site")));

        // Text is not turned into a number here: order '2' reads as 0, whereas Session would
        // accept '2222' as a port.
        const auto odd = Site::fromJson(parseObject("{'name':3,'order':'2','colorHex':'#111111'}"));
        QCOMPARE(odd->name, "");
        QCOMPARE(odd->order, 0);

        Site site{QUuid::createUuid(), "Frankfurt", "#123456", 4};
        QCOMPARE(site.toJson().size(), 4);
        QCOMPARE(Site::fromJson(site.toJson()), site);
    }

    // As with Session, the generated id is copied across before the whole values are compared.
    // directSSHPort is text, so its default is the string "22" and not a number.
    void tunnelEmptyObjectTakesEveryFallback()
    {
        const auto read = TunnelConfig::fromJson(QJsonObject{});
        QVERIFY(read && !read->id.isNull());
        TunnelConfig expected;
        expected.id = read->id;
        QCOMPARE(*read, expected);
        QCOMPARE(read->bindAddress, "127.0.0.1");
        QCOMPARE(read->directSSHPort, "22");
        QCOMPARE(read->type, TunnelForwardingType::local);
        QVERIFY(!read->targetSessionId);
        QVERIFY(!TunnelConfig::fromJson(QJsonValue(42)));
    }

    void tunnelFieldsReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("written");

        // Names match by exact case here too, and a miss becomes Local. 'remote' in lower case
        // therefore reads as a local forward, which is a different direction.
        QTest::newRow("type Remote") << QByteArray("{'type':'Remote'}") << "type" << QJsonValue("Remote");
        QTest::newRow("type remote") << QByteArray("{'type':'remote'}") << "type" << QJsonValue("Local");
        QTest::newRow("type local") << QByteArray("{'type':'local'}") << "type" << QJsonValue("Local");
        QTest::newRow("type Dynamic") << QByteArray("{'type':'Dynamic'}") << "type" << QJsonValue("Dynamic");
        QTest::newRow("owner other text") << QByteArray("{'ownerKind':'shared'}") << "ownerKind" << QJsonValue("manual");
        QTest::newRow("owner number") << QByteArray("{'ownerKind':3}") << "ownerKind" << QJsonValue("manual");
        // Ports in a tunnel are text, so a JSON number counts as the wrong type: localPort 8080
        // becomes empty and directSSHPort 2222 becomes "22".
        QTest::newRow("local port number") << QByteArray("{'localPort':8080}") << "localPort" << QJsonValue("");
        QTest::newRow("local port text") << QByteArray("{'localPort':'8080'}") << "localPort" << QJsonValue("8080");
        QTest::newRow("ssh port number") << QByteArray("{'directSSHPort':2222}") << "directSSHPort" << QJsonValue("22");
        QTest::newRow("bind address null") << QByteArray("{'bindAddress':null}") << "bindAddress" << QJsonValue("127.0.0.1");
        // autoStart needs a JSON boolean; the text 'true' does not switch it on.
        QTest::newRow("auto start text") << QByteArray("{'autoStart':'true'}") << "autoStart" << QJsonValue(false);
        // isRunning describes the live process, not the configuration: it is neither taken from
        // storage nor written. The partner slot checks for every row that it reads as false.
        QTest::newRow("running is not stored") << QByteArray("{'isRunning':true}") << "isRunning" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("target id bad") << QByteArray("{'targetSessionId':'x'}") << "targetSessionId" << QJsonValue(QJsonValue::Undefined);
    }

    void tunnelFieldsReadTolerantly()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, key);
        QFETCH(QJsonValue, written);
        const auto tunnel = TunnelConfig::fromJson(parseObject(stored));
        QVERIFY(tunnel.has_value());
        QVERIFY(!tunnel->isRunning);
        QCOMPARE(tunnel->toJson().value(key), written);
    }

    void tunnelRoundTripDropsOnlyRunning()
    {
        TunnelConfig tunnel;
        tunnel.label = "grafana";
        tunnel.type = TunnelForwardingType::remote;
        tunnel.localPort = "3000";
        tunnel.destinationAddress = "10.0.0.9";
        tunnel.destinationPort = "3000";
        tunnel.targetSessionId = QUuid::createUuid();
        tunnel.targetSessionName = "bastion";
        tunnel.autoStart = tunnel.openWebOnStart = true;
        tunnel.isRunning = true;
        const QJsonObject written = tunnel.toJson();
        // The 16 keys include the optional targetSessionId; resetting it at the end leaves 15.
        QCOMPARE(written.size(), 16);
        const auto read = TunnelConfig::fromJson(written);
        // The tunnel was running when it was written, so the value read back must differ. Clearing
        // that one flag makes them equal, which shows that nothing else was lost and that equality
        // takes isRunning into account.
        QVERIFY(*read != tunnel);
        tunnel.isRunning = false;
        QCOMPARE(*read, tunnel);
        tunnel.targetSessionId.reset();
        QCOMPARE(tunnel.toJson().size(), 15);
    }

    void webURL_data()
    {
        QTest::addColumn<TunnelForwardingType>("type");
        QTest::addColumn<QString>("localPort");
        QTest::addColumn<QString>("destinationPort");
        QTest::addColumn<QString>("url");

        // The destination port picks the scheme after trimming: " 443 " gives https and "80\n"
        // gives http. The address itself is the loopback host with the local port, since that is
        // the near end of the forward.
        QTest::newRow("https") << TunnelForwardingType::local << "8080" << " 443 " << "https://127.0.0.1:8080";
        QTest::newRow("http") << TunnelForwardingType::local << "8081" << "80\n" << "http://127.0.0.1:8081";
        // No address is given for another destination port, for a remote or dynamic forward, or
        // for a local port that is empty or no number.
        QTest::newRow("other port") << TunnelForwardingType::local << "8080" << "8443" << "";
        QTest::newRow("remote") << TunnelForwardingType::remote << "8080" << "80" << "";
        QTest::newRow("dynamic") << TunnelForwardingType::dynamic << "8080" << "80" << "";
        QTest::newRow("no local port") << TunnelForwardingType::local << "" << "80" << "";
        QTest::newRow("local port not a number") << TunnelForwardingType::local << "80 80" << "80" << "";
    }

    void webURL()
    {
        QFETCH(TunnelForwardingType, type);
        QFETCH(QString, localPort);
        QFETCH(QString, destinationPort);
        QFETCH(QString, url);
        TunnelConfig tunnel;
        tunnel.type = type;
        tunnel.localPort = localPort;
        tunnel.destinationPort = destinationPort;
        const auto address = tunnel.webURL();
        // An absent address is turned into an empty string, so a row with an empty url expects no
        // address.
        QCOMPARE(address ? address->toString() : QString(), url);
    }

    void directHostSession_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("sshPort");
        QTest::addColumn<QString>("expectedHost");
        QTest::addColumn<qint64>("expectedPort");

        QTest::newRow("trimmed host and port") << true << " \t10.1.2.3 " << "2222" << "10.1.2.3" << qint64(2222);
        // A bad port gives the unreadable marker, so a typing error does not quietly lead to port
        // 22. Only an empty port means the default of 22.
        QTest::newRow("bad port: unreadable, not 22") << true << "h" << "22 -oX" << "h" << Session::unreadablePortNumber;
        QTest::newRow("empty port") << true << "h" << "" << "h" << qint64(22);
        // A host made of spaces is empty after trimming, so there is no session. In this row and
        // the next the expected port is a filler that is not compared.
        QTest::newRow("host of spaces") << true << "   " << "22" << "" << qint64(0);
        QTest::newRow("not direct") << false << "h" << "22" << "" << qint64(0);
    }

    void directHostSession()
    {
        QFETCH(bool, direct);
        QFETCH(QString, host);
        QFETCH(QString, sshPort);
        QFETCH(QString, expectedHost);
        QFETCH(qint64, expectedPort);
        TunnelConfig tunnel;
        tunnel.label = "jump";
        tunnel.useDirectHost = direct;
        tunnel.directHost = host;
        tunnel.directSSHPort = sshPort;
        tunnel.directUsername = "ops";
        const auto session = tunnel.directHostSession();
        // An empty expected host marks the rows where no session may be built; returning here
        // keeps the checks below from dereferencing an empty optional.
        if (expectedHost.isEmpty()) {
            QVERIFY(!session);
            return;
        }
        QVERIFY(session);
        // The session made on the fly carries the tunnel's own id and label, so repeated calls on
        // one tunnel give the same id.
        QCOMPARE(session->id, tunnel.id);
        QCOMPARE(session->name, "jump");
        QCOMPARE(session->host, expectedHost);
        QCOMPARE(session->port, expectedPort);
        QCOMPARE(session->username, "ops");
        QCOMPARE(session->type, SessionType::ssh);
        QCOMPARE(session->environment, EnvironmentID::dev);
    }
};

// The marker of a failed run waiting for a new SSH login: equal, and hashed, by all three ids.
class RunbookSSHRetryContextTest : public QObject {
    Q_OBJECT
private slots:
    void everyIdCounts_data()
    {
        // The number is an index into the pointer array in the partner slot and selects the one id
        // that is replaced.
        QTest::addColumn<int>("changed");
        QTest::newRow("target session") << 0;
        QTest::newRow("project") << 1;
        QTest::newRow("original run") << 2;
    }

    void everyIdCounts()
    {
        QFETCH(int, changed);
        const RunbookSSHRetryContext base{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
        RunbookSSHRetryContext other = base;
        // The pointers refer to the fields of the copy, so one assignment through the row's index
        // changes a single id and leaves base as it was.
        QUuid *const ids[] = {&other.targetSessionId, &other.projectId, &other.originalExecutionId};
        *ids[changed] = QUuid::createUuid();
        QVERIFY(other != base);
        // Unequal values may in general share a hash, but with random ids a clash is too unlikely
        // to matter. Both calls use seed 7, because hashes made with different seeds cannot be
        // compared.
        QVERIFY(qHash(other, 7) != qHash(base, 7));
        QCOMPARE(qHash(RunbookSSHRetryContext(base), 7), qHash(base, 7));
        QCOMPARE(QSet<RunbookSSHRetryContext>({base, other, base}).size(), 2);
    }
};

// Color::fromHex reads the text as one hexadecimal number and takes its low 24 bits as red, green
// and blue. It has no failure result: unreadable text gives black.
class HexColorTest : public QObject {
    Q_OBJECT
private slots:
    void fromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("rgb");
        QTest::newRow("hash") << "#4A90D9" << qRgb(0x4A, 0x90, 0xD9);
        QTest::newRow("lower case") << "4a90d9" << qRgb(0x4A, 0x90, 0xD9);
        QTest::newRow("spaces around") << "  #4A90D9 " << qRgb(0x4A, 0x90, 0xD9);
        QTest::newRow("0x prefix") << "0x4A90D9" << qRgb(0x4A, 0x90, 0xD9);
        // FFF is read as 0x000FFF, so red is 0, green 0x0F and blue 0xFF. It is not the CSS short
        // form, which would be white.
        QTest::newRow("three digits are one number") << "FFF" << qRgb(0, 0x0F, 0xFF);
        // 0x4A90D9FF loses its top byte 4A, leaving 90 D9 FF. The extra pair is not treated as
        // alpha.
        QTest::newRow("eight digits keep the low 24 bits") << "4A90D9FF" << qRgb(0x90, 0xD9, 0xFF);
        // Scanning ends at the first character that is no hex digit, so only 4A is read and it
        // lands in the lowest byte, blue.
        QTest::newRow("dash inside stops the scan") << "4A-90-D9" << qRgb(0, 0, 0x4A);
        // The scan stops at 'r' before any digit is found, so the 'e' and 'd' after it do not
        // count.
        QTest::newRow("no hex digit") << "red" << qRgb(0, 0, 0);
        QTest::newRow("empty") << "" << qRgb(0, 0, 0);
        // Eighteen digits need 72 bits. The number is capped at its largest value, all ones, which
        // gives white; plain wrapping would have left CDEF12.
        QTest::newRow("too long for 64 bits") << "#1234567890ABCDEF12" << qRgb(0xFF, 0xFF, 0xFF);
    }

    void fromHex()
    {
        QFETCH(QString, text);
        QFETCH(QRgb, rgb);
        const QColor colour = Color::fromHex(text);
        // qRgb sets alpha to 255, so comparing with rgba also catches a colour that is not opaque.
        QCOMPARE(colour.rgba(), rgb);
        QCOMPARE(colour.alpha(), 255);
        QCOMPARE(colour.spec(), QColor::Rgb);
    }

    void statusColours()
    {
        // rgb() reports full alpha whatever the colour holds, so only the three channels are
        // compared here.
        QCOMPARE(Color::statusOK().rgb(), qRgb(0x34, 0xC7, 0x59));
        QCOMPARE(Color::statusWarning().rgb(), qRgb(0xF5, 0x9E, 0x0B));
        QCOMPARE(Color::statusError().rgb(), qRgb(0xF8, 0x71, 0x71));
    }
};

// Subgroup colours are keyed by label and subgroup; names holding "/" must not meet, and a
// deleted subgroup takes its colour along however an earlier version stored it.
class SubgroupColorKeyTest : public QObject {
    Q_OBJECT
private slots:
    void eachSubgroupKeepsItsOwnColour_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("subgroup");
        QTest::newRow("plain names") << "PROD" << "api";
        // Joined with a bare "/", this row and the next would both give "A/B/C". The backslash row
        // covers names that contain a likely escape character.
        QTest::newRow("slash in the subgroup") << "A" << "B/C";
        QTest::newRow("slash in the label") << "A/B" << "C";
        QTest::newRow("backslash") << "A" << "B\\C";
    }

    void eachSubgroupKeepsItsOwnColour()
    {
        QFETCH(QString, group);
        QFETCH(QString, subgroup);
        // This list has to contain every row of the table, because the current pair is looked up
        // in it to find its expected colour. All four are stored together so that a clash between
        // any two would show.
        const QList<std::pair<QString, QString>> all{{"PROD", "api"}, {"A", "B/C"}, {"A/B", "C"}, {"A", "B\\C"}};
        QMap<QString, QString> colours;
        for (qsizetype i = 0; i < all.size(); ++i)
            colours.insert(subgroupColorKey(all[i].first, all[i].second), QString("#%1").arg(i));
        // QMap::insert overwrites an existing key, so a smaller map would mean that two pairs had
        // produced the same key.
        QCOMPARE(colours.size(), all.size());
        const qsizetype mine = all.indexOf(std::pair{group, subgroup});
        // The stored value is the pair's position, not a real colour: "A/B" with "C" has index 2
        // and must return "#2".
        QCOMPARE(storedSubgroupColor(colours, group, subgroup), std::optional<QString>(QString("#%1").arg(mine)));

        removeSubgroupColor(colours, group, subgroup);
        QCOMPARE(storedSubgroupColor(colours, group, subgroup), std::nullopt);
        // Exactly one entry may go, so the pair that looks alike once joined keeps its colour.
        QCOMPARE(colours.size(), all.size() - 1);
    }

    void anOlderEntryIsReadAndRemoved()
    {
        // Keys written as a plain join are still found: the lookup for "A" and "B/C" reaches
        // "A/B/C". Removal must delete that form as well, or the colour would come back for a new
        // subgroup of the same name, and it must leave "A/D" alone.
        QMap<QString, QString> colours{{"A/B/C", "#1"}, {"A/D", "#2"}};
        QCOMPARE(storedSubgroupColor(colours, "A", "B/C"), std::optional<QString>("#1"));
        removeSubgroupColor(colours, "A", "B/C");
        QCOMPARE(colours, (QMap<QString, QString>{{"A/D", "#2"}}));
    }
};

// The selected tunnel-workspace item: one case and one id; the case tells apart ids that
// are alike, and a value hashes its case index before its id.
class ConnectivitySelectionTest : public QObject {
    Q_OBJECT
private slots:
    void caseAndIdMakeTheValue()
    {
        using K = ConnectivitySelection::Kind;
        const QUuid id = QUuid::createUuid();
        // Both values carry the same id, so only the case can tell the forward from its web UI.
        const ConnectivitySelection forward{K::kubernetes, id};
        const ConnectivitySelection webUI = ConnectivitySelection::kubernetesWebUI(id);
        QVERIFY(forward != webUI);
        QVERIFY((ConnectivitySelection{K::ssh, id} != forward));
        // Four values go in and the ssh one is there twice, which leaves three.
        QCOMPARE((QSet<ConnectivitySelection>{{K::ssh, id}, forward, webUI, ConnectivitySelection{K::ssh, id}}).size(),
                 3);
        // Two values made apart from the same case and id are one value.
        const ConnectivitySelection a{K::ssh, id};
        // Sending the id through its text form builds a separate QUuid with the same value, so
        // equality cannot rest on sharing one object.
        const ConnectivitySelection b{K::ssh, QUuid(id.toString())};
        QCOMPARE(a, b);
        QCOMPARE(qHash(a, 7), qHash(b, 7));
        // The indexes are written out and not taken from the enum, so a changed number in the hash
        // makes the test fail.
        const struct {
            K kind;
            int index;
        } cases[] = {{K::ssh, 0}, {K::kubernetes, 1}, {K::kubernetesWebUI, 2}};
        for (const auto &c : cases)
            QCOMPARE(qHash(ConnectivitySelection{c.kind, id}, 7), qHashMulti(size_t(7), c.index, id));
        QVERIFY(qHash(forward, 7) != qHash(webUI, 7));
    }
};

// The .moc include after the registrations brings in the meta-object code for the Q_OBJECT classes
// declared in this source. It has to come after their definitions, and without it the program does
// not link.
OBRE_TEST(SessionRecordTest)
OBRE_TEST(SiteAndTunnelRecordTest)
OBRE_TEST(RunbookSSHRetryContextTest)
OBRE_TEST(HexColorTest)
OBRE_TEST(SubgroupColorKeyTest)
OBRE_TEST(ConnectivitySelectionTest)
#include "RecordsTest.moc"
