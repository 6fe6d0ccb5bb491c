#include "AppStateHarness.h"
#include "TestRegistry.h"
#include "app/SessionBookmarks.h"
#include "monitoring/SessionIconLook.h"

#include <QTest>

using namespace obre;
using namespace obre::SessionBookmarks;

namespace {

Session inGroup(const QString &name, const QString &group, SessionType type = SessionType::ssh,
                const QString &subgroup = {})
{
    Session s = test::makeSession(name, type);
    s.group = group;
    s.subgroup = subgroup;
    return s;
}

QStringList displayNamesOf(const QList<Session> &sessions)
{
    QStringList out;
    for (const Session &s : sessions)
        out << s.displayName();
    return out;
}

HostInventory inventory(const QString &distro, const QString &kernel = {})
{
    HostInventory inv;
    if (!distro.isEmpty())
        inv.distro = distro;
    if (!kernel.isEmpty())
        inv.kernel = kernel;
    return inv;
}

} // namespace

// The bookmarks bar's folders and menus, and which look a session's icon takes.
class SessionChromeLogicTest : public QObject {
    Q_OBJECT
private slots:
    void foldersAndTheirSessions()
    {
        const QList<Session> sessions = {inGroup("beta", "Web"),  inGroup("Alpha", "Web", SessionType::ssh, "api"),
                                         inGroup("Gamma", "Web"), inGroup("x", "web"),
                                         inGroup("db", "PROD"),   inGroup("shell", "LOCAL", SessionType::local)};
        const QStringList ordered = {"LOCAL", "DEV", "STAGING", "PROD", "Empty label", "Web", "web"};
        QCOMPARE(visibleGroups(ordered, sessions), (QStringList{"LOCAL", "PROD", "Web", "web"}));
        QCOMPARE(displayNamesOf(groupSessions("Web", sessions)), (QStringList{"Alpha", "beta", "Gamma"}));
        QCOMPARE(displayNamesOf(groupSessions("LOCAL", sessions)), QStringList{"My Computer"});
        QVERIFY(visibleGroups(ordered, {}).isEmpty());
    }

    void deletableFoldersAndProposedEnvironment_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("deletable");
        QTest::addColumn<EnvironmentID>("environment");
        QTest::newRow("LOCAL") << "LOCAL" << false << EnvironmentID::dev;
        QTest::newRow("Local") << "Local" << true << EnvironmentID::dev;
        QTest::newRow("DEV") << "DEV" << false << EnvironmentID::dev;
        QTest::newRow("dev") << "dev" << false << EnvironmentID::dev;
        QTest::newRow("STAGING") << "STAGING" << false << EnvironmentID::staging;
        QTest::newRow("Staging") << "Staging" << false << EnvironmentID::dev;
        QTest::newRow("PROD") << "PROD" << false << EnvironmentID::prod;
        QTest::newRow("prod") << "prod" << false << EnvironmentID::dev;
        QTest::newRow("Backend") << "Backend" << true << EnvironmentID::dev;
    }

    void deletableFoldersAndProposedEnvironment()
    {
        QFETCH(QString, group);
        QFETCH(bool, deletable);
        QFETCH(EnvironmentID, environment);
        QCOMPARE(canDeleteGroup(group), deletable);
        QCOMPARE(environmentForGroup(group), environment);
    }

    void iconLook_data()
    {
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<QString>("distro");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("hasInventory");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        using K = SessionIconLook::Kind;
        QTest::newRow("remote desktop whatever its guess") << SessionType::rdp << "ubuntu"
                                                           << "" << true << int(K::windowsLogo) << "windowslogo"
                                                           << "";
        QTest::newRow("platform wins over distribution") << SessionType::ssh << "Proxmox VE on Debian GNU/Linux 12"
                                                         << "" << true << int(K::platformAsset) << "platform_proxmox"
                                                         << "Proxmox VE";
        QTest::newRow("platform by kernel") << SessionType::ssh << "Debian"
                                            << "6.8.12-4-pve" << true << int(K::platformAsset) << "platform_proxmox"
                                            << "Proxmox VE";
        QTest::newRow("distribution logo") << SessionType::ssh << "Ubuntu 22.04.4 LTS"
                                           << "" << true << int(K::distroAsset) << "distro_ubuntu"
                                           << "";
        // The symbol then comes from the inventory's device kind and family (a server of an
        // unknown family), not from the session's type.
        QTest::newRow("unknown distribution falls to the symbol") << SessionType::ssh << "Plan 9"
                                                                  << "" << true << int(K::symbol) << "server.rack"
                                                                  << "";
        QTest::newRow("telnet never takes the badge") << SessionType::telnet << "Cisco IOS-XE"
                                                      << "" << true << int(K::symbol) << "network"
                                                      << "";
        QTest::newRow("ssh without inventory") << SessionType::ssh << ""
                                               << "" << false << int(K::symbol) << "terminal.fill"
                                               << "";
        QTest::newRow("web") << SessionType::web << ""
                             << "" << false << int(K::symbol) << "globe"
                             << "";
    }

    void iconLook()
    {
        QFETCH(SessionType, type);
        QFETCH(QString, distro);
        QFETCH(QString, kernel);
        QFETCH(bool, hasInventory);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        Session session = test::makeSession("host", type, "10.0.0.9");
        const HostInventory inv = inventory(distro, kernel);
        const SessionIconLook look = sessionIconLook(session, nullptr, hasInventory ? &inv : nullptr);
        QCOMPARE(int(look.kind), kind);
        QCOMPARE(look.name, name);
        QCOMPARE(look.tooltip, tooltip);
        if (look.kind == SessionIconLook::Kind::symbol)
            QCOMPARE(look.colourHex, QString("#A0A0A0"));
        // Glyphs take 0.85 of the side; images and the Windows logo all of it.
        QCOMPARE(20 * look.scale(), look.kind == SessionIconLook::Kind::symbol ? 17.0 : 20.0);
    }
};

OBRE_TEST(SessionChromeLogicTest)
#include "SessionChromeLogicTest.moc"
