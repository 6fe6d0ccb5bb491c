/*
 * Tests how the inventory derives group names, subgroup names and colours, and what adding or
 * renaming a subgroup does to sessions, registered names, saving and the log. Every test builds
 * its own InventoryWindow, fills state->inventory() through seed() or the setters, makes the call
 * and reads the result back. Where saving or logging is checked, forgetSave() and ConsoleCapture
 * come after the setup, so that they tell of the tested call alone.
 */
#include "InventoryFixture.h"
#include "TestRegistry.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

class GroupsTest : public QObject {
    Q_OBJECT
private slots:
    void orderedGroupNames_data()
    {
        QTest::addColumn<QStringList>("sessionGroups");
        QTest::addColumn<QStringList>("customLabels");
        QTest::addColumn<QStringList>("groupOrder");
        QTest::addColumn<QStringList>("expected");

        const QStringList builtIn{"LOCAL", "DEV", "STAGING", "PROD"};
        QTest::newRow("nothing but the built-in groups") << QStringList{} << QStringList{} << QStringList{} << builtIn;
        // Names from sessions and custom labels are merged behind the built-ins and sorted by code
        // point, which puts capitals first: Apps, Zeta, apps, web. DEV and PROD come up again in
        // the input but are listed once.
        QTest::newRow("code-point order, built-ins once")
            << QStringList{"web", "Apps", "DEV"} << QStringList{"Zeta", "apps", "PROD"} << QStringList{}
            << builtIn + QStringList{"Apps", "Zeta", "apps", "web"};
        // The saved order leads with PROD and DEV. "Gone" is dropped because no session, label or
        // built-in bears that name. What the order leaves out follows in the usual sequence:
        // LOCAL, STAGING, then Apps.
        QTest::newRow("saved order first, unknown entries skipped")
            << QStringList{"Apps"} << QStringList{} << QStringList{"PROD", "Gone", "DEV"}
            << QStringList{"PROD", "DEV", "LOCAL", "STAGING", "Apps"};
        // Entries of the saved order are not made unique, so PROD shows twice; it is merely left
        // out of the remainder that follows.
        QTest::newRow("repeated entries repeat") << QStringList{} << QStringList{} << QStringList{"PROD", "PROD"}
                                                 << QStringList{"PROD", "PROD", "LOCAL", "DEV", "STAGING"};
        QTest::newRow("an empty group name sorts first")
            << QStringList{"", "Apps"} << QStringList{} << QStringList{} << builtIn + QStringList{"", "Apps"};
        // Names are compared with case here, so "prod" does not merge with PROD and is sorted
        // among the custom groups.
        QTest::newRow("lower-case built-in names are groups of their own")
            << QStringList{"prod", "local"} << QStringList{} << QStringList{} << builtIn + QStringList{"local", "prod"};
    }
    void orderedGroupNames()
    {
        QFETCH(QStringList, sessionGroups);
        QFETCH(QStringList, customLabels);
        QFETCH(QStringList, groupOrder);
        QFETCH(QStringList, expected);

        InventoryWindow w;
        // seed() runs once per group, and the rows with several groups rely on it adding to the
        // sessions already there.
        for (const QString &group : sessionGroups)
            w.seed({sessionIn(QStringLiteral("s"), group)});
        w.state->inventory().setCustomLabels(customLabels);
        w.state->inventory().setGroupOrder(groupOrder);
        QCOMPARE(w.state->inventory().orderedGroupNames(), expected);
        QCOMPARE(w.state->inventory().groupOrder(), groupOrder); // unknown entries stay saved
    }

    void subgroupsJoinSessionsAndRegisteredNames()
    {
        InventoryWindow w;
        w.seed({sessionIn("a", "PROD", "web"), sessionIn("b", "PROD", "api"), sessionIn("c", "PROD"),
                sessionIn("d", "DEV", "other")});
        // "api" is both in use and registered but is listed once. The session without a subgroup
        // adds no empty name, and DEV's "other" stays out of PROD's list. The result is sorted,
        // not in order of registration.
        w.state->inventory().setCustomSubgroups({{"PROD", {"db", "api"}}});
        QCOMPARE(w.state->inventory().subgroups("PROD"), (QStringList{"api", "db", "web"}));
        QCOMPARE(w.state->inventory().subgroups("STAGING"), QStringList{});
    }

    // The rows walk down the lookup: the colour of "group/subgroup" first, then that of the group,
    // then the session's own. Apps/api falls through to the last, since the subgroup colour is
    // stored for PROD/api only.
    void groupColorHex_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("subgroup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("subgroup colour wins") << "PROD"
                                              << "api"
                                              << "#AAAAAA";
        QTest::newRow("group colour without subgroup") << "PROD"
                                                       << ""
                                                       << "#BBBBBB";
        QTest::newRow("group colour for an uncoloured subgroup") << "PROD"
                                                                 << "web"
                                                                 << "#BBBBBB";
        QTest::newRow("own colour otherwise") << "Apps"
                                              << "api"
                                              << "#123456";
    }
    void groupColorHex()
    {
        QFETCH(QString, group);
        QFETCH(QString, subgroup);
        QFETCH(QString, expected);
        InventoryWindow w;
        w.state->inventory().setSubgroupColors({{"PROD/api", "#AAAAAA"}});
        w.state->inventory().setGroupColors({{"PROD", "#BBBBBB"}});
        Session session = sessionIn("s", group, subgroup);
        session.colorHex = "#123456";
        QCOMPARE(w.state->inventory().groupColorHex(session), expected);
    }

    void addSubgroup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<bool>("saves");
        QTest::newRow("trimmed of spaces and tabs") << "  api\t" << QStringList{"db", "api"} << true;
        QTest::newRow("only spaces: nothing") << "   " << QStringList{"db"} << false;
        // An existing name leaves the list as it was, yet the call still saves; only a name that
        // is blank after trimming returns without saving.
        QTest::newRow("already registered: saved, not added") << "db" << QStringList{"db"} << true;
        // Trimming covers spaces and tabs but not line breaks, so "api\n" is registered as a name
        // of its own.
        QTest::newRow("a line break is kept") << "api\n" << QStringList{"db", "api\n"} << true;
    }
    void addSubgroup()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, registered);
        QFETCH(bool, saves);
        InventoryWindow w;
        w.state->inventory().setCustomSubgroups({{"PROD", {"db"}}});
        w.forgetSave();
        w.state->inventory().addSubgroup(typed, "PROD");
        QCOMPARE(w.state->inventory().customSubgroups().value("PROD"), registered);
        QCOMPARE(w.saved(), saves);
    }

    // The new name is trimmed and takes the old one's place in the registered list, between "db"
    // and "x". Only PROD's sessions change, not DEV's of the same subgroup name. The colour stays
    // under the old key "PROD/api".
    void renameSubgroupMovesSessionsAndKeepsColourKey()
    {
        InventoryWindow w;
        w.seed({sessionIn("a", "PROD", "api"), sessionIn("b", "PROD", "api"), sessionIn("c", "DEV", "api")});
        w.state->inventory().setCustomSubgroups({{"PROD", {"db", "api", "x"}}});
        w.state->inventory().setSubgroupColors({{"PROD/api", "#AAAAAA"}});
        ConsoleCapture console;
        w.state->inventory().renameSubgroup("PROD", "api", " web ");

        QStringList subgroups;
        // A new window already holds a local session, which is not part of what this test seeds.
        for (const Session &s : w.state->inventory().sessions())
            if (s.type != SessionType::local)
                subgroups << s.group + "/" + s.subgroup;
        QCOMPARE(subgroups, (QStringList{"PROD/web", "PROD/web", "DEV/api"}));
        QCOMPARE(w.state->inventory().customSubgroups().value("PROD"), (QStringList{"db", "web", "x"}));
        QVERIFY(w.state->inventory().subgroupColors().contains("PROD/api"));
        QCOMPARE(console.lines(),
                 QStringList{QString::fromUtf8("Activity: Renamed subgroup 'api' \u2192 'web' in PROD")});
    }

    void renameSubgroupRefusals_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("blank") << "  ";
        // Trimming comes before the comparison, so " api " counts as the old name: nothing is
        // saved or logged.
        QTest::newRow("same name") << " api ";
    }
    void renameSubgroupRefusals()
    {
        QFETCH(QString, to);
        InventoryWindow w;
        w.seed({sessionIn("a", "PROD", "api")});
        w.forgetSave();
        ConsoleCapture console;
        w.state->inventory().renameSubgroup("PROD", "api", to);
        QVERIFY(!w.saved());
        QVERIFY(console.lines().isEmpty());
    }

    void renameIntoExistingNameMerges()
    {
        InventoryWindow w;
        w.seed({sessionIn("a", "PROD", "api"), sessionIn("b", "PROD", "web")});
        w.state->inventory().setCustomSubgroups({{"PROD", {"api", "web"}}});
        w.state->inventory().renameSubgroup("PROD", "api", "web");
        // The registered list is renamed entry by entry and not made unique, so "web" stands there
        // twice. subgroups() removes the repetition when it builds its result.
        QCOMPARE(w.state->inventory().customSubgroups().value("PROD"), (QStringList{"web", "web"}));
        QCOMPARE(w.state->inventory().subgroups("PROD"), QStringList{"web"});
    }
};

OBRE_TEST(GroupsTest)
#include "GroupsTest.moc"
