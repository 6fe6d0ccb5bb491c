/*
 * Checks how sessions are sorted into bookmark folders and how a session's type, inventory and
 * guessed device kind pick its icon, symbol and tint. Small helpers build sessions and inventories
 * in memory, and the test slots pass them straight to the functions under test and compare the
 * results with literals. The table-driven slots come in pairs: Qt Test calls the slot ending in
 * _data first, then runs its partner once for each row. No state is shared between slots, so rows
 * and slots can be added or reordered freely.
 */
#include "AppStateHarness.h"
#include "TestRegistry.h"
#include "app/SessionBookmarks.h"
#include "monitoring/SessionIconLook.h"

#include <QTest>

using namespace obre;
using namespace obre::SessionBookmarks;

namespace {

// The type defaults to ssh, so a call has to name it just where the type matters, as for the LOCAL
// session below.
Session inGroup(const QString &name, const QString &group, SessionType type = SessionType::ssh,
                const QString &subgroup = {})
{
    Session s = test::makeSession(name, type);
    s.group = group;
    s.subgroup = subgroup;
    return s;
}

// Keeps the input order, so comparing its result checks the sorting of a folder as well as its
// contents. It reads the display name, which can differ from the name given: the local session
// made as "shell" shows as "My Computer".
QStringList displayNamesOf(const QList<Session> &sessions)
{
    QStringList out;
    for (const Session &s : sessions)
        out << s.displayName();
    return out;
}

// An empty argument leaves the field at its default instead of assigning an empty string. Device
// kind and family are never set here, so whatever depends on them sees the defaults of
// HostInventory.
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
        // Folder order comes from this list, not from the sessions. DEV, STAGING and "Empty label"
        // hold no session and must drop out, while "Web" and "web" stay separate because group
        // names are matched by case.
        const QStringList ordered = {"LOCAL", "DEV", "STAGING", "PROD", "Empty label", "Web", "web"};
        QCOMPARE(visibleGroups(ordered, sessions), (QStringList{"LOCAL", "PROD", "Web", "web"}));
        // Sorting ignores case: a case-sensitive sort would give Alpha, Gamma, beta. Alpha is
        // listed although it sits in subgroup "api", and "x" is left out because its group is
        // "web".
        QCOMPARE(displayNamesOf(groupSessions("Web", sessions)), (QStringList{"Alpha", "beta", "Gamma"}));
        QCOMPARE(displayNamesOf(groupSessions("LOCAL", sessions)), QStringList{"My Computer"});
        // Without sessions even the LOCAL folder is hidden.
        QVERIFY(visibleGroups(ordered, {}).isEmpty());
    }

    // The two answers treat case differently. Deletion is refused for DEV, STAGING and PROD in
    // either spelling tried, but for LOCAL just in capitals, so "Local" is deletable. The
    // environment needs the exact capitals: "Staging" and "prod" are protected from deletion yet
    // still propose dev, the fallback that "Backend" also gets.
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
        // Tells a host with no inventory from one whose inventory has empty fields; both would
        // look the same from the distro and kernel columns alone.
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
        // The distribution alone says plain Debian; the "pve" ending of the kernel is what turns
        // the result into the Proxmox badge.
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
        // The distro text is filled in on purpose: for telnet it must yield neither a badge nor a
        // logo, so the result is the plain "network" symbol.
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
        // The second argument is null, so these rows exercise type and inventory without any
        // guess; symbolAndTint covers the guesses. The third points at a local object, which
        // outlives the call.
        const SessionIconLook look = sessionIconLook(session, nullptr, hasInventory ? &inv : nullptr);
        QCOMPARE(int(look.kind), kind);
        QCOMPARE(look.name, name);
        QCOMPARE(look.tooltip, tooltip);
        if (look.kind == SessionIconLook::Kind::symbol)
            QCOMPARE(look.colourHex, QString("#A0A0A0"));
        // Glyphs take 0.85 of the side; images and the Windows logo all of it.
        QCOMPARE(20 * look.scale(), look.kind == SessionIconLook::Kind::symbol ? 17.0 : 20.0);
    }

    // An SSH host's inventory decides its symbol and, for Windows and network systems, its
    // tint, over the guess from its name; the guess tints only SSH sessions.
    void symbolAndTint_data()
    {
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<QString>("inventory"); // "deviceKind/osFamily", empty for none
        QTest::addColumn<int>("guess");         // a DetectedDeviceKind, -1 for none
        QTest::addColumn<QString>("symbol");
        // Either a literal colour or the word "group", which the test replaces with the group
        // colour it passed in.
        QTest::addColumn<QString>("tint");
        using D = DetectedDeviceKind;
        QTest::newRow("windows server by inventory, linux by guess")
            << SessionType::ssh << "server/windows" << int(D::linuxServer) << "pc"
            << "#7C93B8";
        // The family decides the tint, not the device kind: a networkDevice of family linux gets
        // the network symbol but keeps the group colour, while the next row, a server of family
        // network, gets a tint of its own.
        QTest::newRow("network device") << SessionType::ssh << "networkDevice/linux" << -1
                                        << "network.badge.shield.half.filled"
                                        << "group";
        QTest::newRow("network family") << SessionType::ssh << "server/network" << int(D::firewall) << "network"
                                        << "#8F86A6";
        QTest::newRow("mac workstation") << SessionType::ssh << "workstation/macos" << -1 << "applelogo"
                                         << "group";
        QTest::newRow("linux workstation") << SessionType::ssh << "workstation/linux" << -1 << "desktopcomputer"
                                           << "group";
        QTest::newRow("unknown kind, mac") << SessionType::ssh << "unknown/macos" << -1 << "applelogo"
                                           << "group";
        QTest::newRow("server of unknown family") << SessionType::ssh << "server/unknown" << -1 << "server.rack"
                                                  << "group";
        // Symbol and tint come from different sources here: server.rack from the inventory,
        // #6B9E82 from the guessed switch. Compare the "guessed switch" row, where the guess
        // supplies both.
        QTest::newRow("linux inventory leaves the guess's tint")
            << SessionType::ssh << "server/linux" << int(D::networkSwitch) << "server.rack"
            << "#6B9E82";
        QTest::newRow("guessed switch") << SessionType::ssh << "" << int(D::networkSwitch) << "network"
                                        << "#6B9E82";
        QTest::newRow("guessed router") << SessionType::ssh << "" << int(D::router) << "wifi.router.fill"
                                        << "#7C93B8";
        QTest::newRow("guessed firewall") << SessionType::ssh << "" << int(D::firewall) << "lock.shield.fill"
                                          << "#B87878";
        QTest::newRow("guessed appliance")
            << SessionType::ssh << "" << int(D::networkAppliance) << "network.badge.shield.half.filled"
            << "#8F86A6";
        QTest::newRow("guessed linux server") << SessionType::ssh << "" << int(D::linuxServer) << "server.rack"
                                              << "group";
        // Off SSH the inventory is ignored, otherwise the symbol would be "pc" as in the first
        // row. The guess still picks the router symbol but no longer the tint.
        QTest::newRow("telnet router keeps the group colour")
            << SessionType::telnet << "server/windows" << int(D::router) << "wifi.router.fill"
            << "group";
        QTest::newRow("local is grey whatever its guess")
            << SessionType::local << "" << int(D::networkSwitch) << "applelogo"
            << "#8E8E93";
    }

    void symbolAndTint()
    {
        QFETCH(SessionType, type);
        // This local hides the helper function of the same name, so the slot fills a HostInventory
        // by hand, which also lets it set the device kind and family.
        QFETCH(QString, inventory);
        QFETCH(int, guess);
        QFETCH(QString, symbol);
        QFETCH(QString, tint);
        const Session session = test::makeSession("host", type, "10.0.0.9");
        HostInventory inv;
        if (!inventory.isEmpty()) {
            // "server/windows" splits into "server" for the kind and "windows" for the family.
            // Each lookup is dereferenced at once, so both halves of a new row must be spellings
            // the tables hold.
            inv.deviceKind = *legacyHostDeviceKinds.fromRaw(inventory.section('/', 0, 0));
            inv.osFamily = *legacyHostOSFamilies.fromRaw(inventory.section('/', 1, 1));
        }
        const HostInventory *known = inventory.isEmpty() ? nullptr : &inv;
        const SessionFingerprint fingerprint{session.id, DetectedOS::unknown, DetectedDeviceKind(guess), 0.5f, {},
                                             false};
        // A guess of -1 becomes a null pointer, so the fingerprint built above from that value is
        // not passed on.
        const SessionFingerprint *guessed = guess < 0 ? nullptr : &fingerprint;
        QCOMPARE(sessionSymbolName(session, guessed, known), symbol);
        const QString group = "#48BB78";
        // The expected colour is resolved here, so a "group" row passes when the function hands
        // back the very colour it was given.
        QCOMPARE(sessionIconTint(session, group, guessed, known), tint == "group" ? group : tint);
    }

    // The two lists run in parallel: the tint at each position belongs to the name at the same
    // position, so a new name needs its colour inserted at the same index. The last, distro_mint,
    // expects #A0A0A0, the same grey iconLook requires for symbols.
    void distributionTints()
    {
        const QStringList names{"distro_ubuntu",    "distro_redhat",     "distro_debian",    "distro_fedora",
                                "distro_centos",    "distro_rockylinux", "distro_almalinux", "distro_alpinelinux",
                                "distro_archlinux", "distro_opensuse",   "distro_mint"};
        QStringList tints;
        for (const QString &name : names)
            tints << distroIconTint(name);
        QCOMPARE(tints,
                 (QStringList{"#E95420", "#EE0000", "#A81D33", "#294172", "#932279", "#10B981", "#0E7CFF", "#0D597F",
                              "#1793D1", "#73BA25", "#A0A0A0"}));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the class definition it refers to; without it the meta-object code would be missing at link
// time.
OBRE_TEST(SessionChromeLogicTest)
#include "SessionChromeLogicTest.moc"
