/*
 * Checks the functions that decide how tabs look, move, split and close. Small helpers build tabs
 * from single letters, the rule under test runs on them, and its result is turned back into a
 * short text that can be compared with one expected string. Tests with many cases come in pairs: a
 * slot ending in _data fills a table and the slot of the same name reads one row per run. The
 * functions are called on plain values, except in closeSequence, which builds an application state
 * and drives it through its close commands.
 */
#include "app/TabStripRules.h"
#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/SplitMenu.h"
#include "monitoring/HostInventory.h"
#include "monitoring/SessionFingerprint.h"

#include <QTest>

using namespace obre;

// chipIcons_data stores these two types in table columns and chipIcons fetches them back, which
// goes through Qt's metatype system. The macro has to stand at global scope, so the names are
// fully qualified.
Q_DECLARE_METATYPE(obre::WorkspaceTab)
Q_DECLARE_METATYPE(obre::KubernetesClusterRecord::CloudProvider)

namespace {

// Tabs named by single letters; the tab's id is derived from its letter.
QUuid idOf(QChar letter)
{
    // A version 5 UUID is computed from its name, so idOf('a') gives the same id on each call.
    // Tests can therefore name a tab again later without keeping the id they first made.
    return QUuid::createUuidV5(QUuid(), QString(letter));
}

// Keeps the order of the letters, and a letter given twice yields its id twice.
QList<QUuid> ids(const QString &letters)
{
    QList<QUuid> result;
    for (QChar c : letters)
        result << idOf(c);
    return result;
}

// The inverse of ids(). A name-based UUID can't be turned back into its name, so each id is
// compared with the ids of the alphabet's letters. An id outside the alphabet adds nothing to the
// text, so the alphabet must hold each letter a test wants to see, and hold it once.
QString letters(const QList<QUuid> &list, const QString &alphabet)
{
    QString text;
    for (const QUuid &id : list)
        for (QChar c : alphabet)
            if (idOf(c) == id)
                text += c;
    return text;
}

// Kind and session type are set independently, so a test can pair them freely, for example a
// terminal tab with a web session. tab('a') has a session named "a" on "host-a", port 22, with the
// user "ops".
WorkspaceTab tab(QChar letter, TabKind kind = TabKind::terminal, SessionType type = SessionType::ssh)
{
    Session session = apptest::sshSession(QString(letter), "host-" + QString(letter), 22, "ops");
    // The helper returns an SSH session, so the type is replaced before the session is handed to
    // make().
    session.type = type;
    WorkspaceTab t = WorkspaceTab::make(idOf(letter), session, kind);
    return t;
}

} // namespace

// The tab strip's rules as tables: chip density, reorder, the strip's items, the context
// menu, the split's geometry and chooser, and the close commands' selection.
class TabStripRulesTest : public QObject {
    Q_OBJECT
private slots:
    void density()
    {
        // The rows probe the thresholds. 175 is still wide and 174.9 is not; 72 is still narrow
        // and 71.9 is not, so both lower limits are inclusive. The other two changes are only
        // bracketed: regular ends somewhere above 120 and at or below 145, and compact ends above
        // 72 and at or below 120.
        const std::pair<double, ChipDensity> rows[] = {{175, ChipDensity::wide},    {174.9, ChipDensity::regular},
                                                       {145, ChipDensity::regular}, {120, ChipDensity::compact},
                                                       {72, ChipDensity::narrow},   {71.9, ChipDensity::iconOnly}};
        for (const auto &[width, density] : rows)
            QCOMPARE(chipDensity(width), density);
        // With the flag set the padding shrinks, from 14 to 10 on a wide chip, and an icon-only
        // chip has none.
        QCOMPARE(chipLeadingPadding(ChipDensity::wide, false), 14);
        QCOMPARE(chipLeadingPadding(ChipDensity::wide, true), 10);
        QCOMPARE(chipLeadingPadding(ChipDensity::regular, true), 8);
        QCOMPARE(chipLeadingPadding(ChipDensity::iconOnly, true), 0);

        WorkspaceTab prod = tab('a');
        prod.session.environment = EnvironmentID::prod;
        // The same environment is spelled by density: in full on a wide chip, in three letters on
        // a compact one, and not at all on a narrow one.
        QCOMPARE(chipBadgeText(prod, ChipDensity::wide), "PROD");
        QCOMPARE(chipBadgeText(prod, ChipDensity::compact), "PRD");
        QCOMPARE(chipBadgeText(prod, ChipDensity::narrow), QString());
        QCOMPARE(chipBadgeText(tab('l', TabKind::terminal, SessionType::local), ChipDensity::compact), "LCL");
        QCOMPARE(chipBadgeText(tab('w', TabKind::web), ChipDensity::wide), QString());
        // The badge's bold text: 8 px on wide chips, 7 px on regular and compact ones.
        QCOMPARE(chipBadgeLook(ChipDensity::wide, true), (ChipBadgeLook{8, 0.9, 0.18, 4, 2, 3}));
        // The flag changes just the second and third values, here 0.9 to 0.55 and 0.18 to 0.1. The
        // remaining four depend on the density.
        QCOMPARE(chipBadgeLook(ChipDensity::wide, false), (ChipBadgeLook{8, 0.55, 0.1, 4, 2, 3}));
        QCOMPARE(chipBadgeLook(ChipDensity::regular, true), (ChipBadgeLook{7, 0.85, 0.16, 3, 1.5, 2}));
        QCOMPARE(chipBadgeLook(ChipDensity::compact, false), (ChipBadgeLook{7, 0.5, 0.09, 3, 1.5, 2}));

        // A cluster's tab and a program tab reaching a cluster carry a local placeholder
        // session: their badge takes the colour of the environment they name.
        WorkspaceTab cluster = tab('k', TabKind::kubernetes, SessionType::local);
        // Replaces the tab's whole data with a cluster reference. The session stays local, so the
        // badge and colour below can come only from this reference.
        cluster.data = KubernetesTabData{KubernetesClusterRef{QUuid::createUuid(), "prod", "PROD", "prod"}};
        QCOMPARE(chipBadgeText(cluster, ChipDensity::wide), "PROD");
        QCOMPARE(chipEnvironmentColorHex(cluster), environmentColorHex(EnvironmentID::prod));
        WorkspaceTab yaml = tab('y', TabKind::kubernetesYAML, SessionType::local);
        // yaml() points into the tab's own data, so the assignment changes the tab in place and
        // leaves the rest of its YAML data as it was.
        yaml.yaml()->cluster = KubernetesClusterRef{QUuid::createUuid(), "prod", "PROD", "prod"};
        QCOMPARE(chipBadgeText(yaml, ChipDensity::compact), "PRD");
        QCOMPARE(chipEnvironmentColorHex(yaml), environmentColorHex(EnvironmentID::prod));
        WorkspaceTab program = tab('p', TabKind::terminal, SessionType::local);
        // A badge text is enough to choose the colour: "STAGING" gives the staging colour though
        // the second field is empty.
        program.data = TerminalTabData{"STAGING", std::nullopt};
        QCOMPARE(chipEnvironmentColorHex(program), environmentColorHex(EnvironmentID::staging));
        QCOMPARE(chipEnvironmentColorHex(prod), environmentColorHex(EnvironmentID::prod));
        // A local tab that names no environment falls back to a fixed grey.
        QCOMPARE(chipEnvironmentColorHex(tab('l', TabKind::terminal, SessionType::local)), "#8E8E93");
    }

    void tooltip()
    {
        // The values trace to "eu/ db (Files) (ops@host-a:2200)", followed by the environment.
        // Port 2200 is spelled out because it differs from the SSH default.
        WorkspaceTab files = tab('a', TabKind::sftp);
        files.session.name = "db";
        files.session.subgroup = "eu";
        files.session.port = 2200;
        files.session.environment = EnvironmentID::prod;
        const QString text = chipTooltip(files);
        QVERIFY2(text.startsWith("eu/ db (Files) ("), qPrintable(text));
        QVERIFY2(text.contains("ops@host-a:2200)"), qPrintable(text));
        // Accepts the environment label at the very end or no bracket at all; a label anywhere
        // else fails.
        QVERIFY2(text.endsWith("[PROD]") || !text.contains('['), qPrintable(text));
        WorkspaceTab plain = tab('b');
        plain.session.name = "web-1";
        // Port 22 is the SSH default and is left out of the address. The name "web-1" and the host
        // "host-b" contain no ":22" that could confuse the search.
        QVERIFY2(!chipTooltip(plain).contains(":22"), qPrintable(chipTooltip(plain)));
        // A web session's address carries its own port; the stored one is not added to it.
        WorkspaceTab web = tab('w', TabKind::web, SessionType::web);
        web.session.name = "marker-web";
        web.session.host = "http://127.0.0.1:18781/";
        web.session.port = 443;
        // No environment is assigned to this tab, so the full text also fixes DEV as the label of
        // a session made by tab().
        QCOMPARE(chipTooltip(web), "marker-web (http://127.0.0.1:18781/) [DEV]");
    }

    // Pinned tabs take part in a drag like any other tab; in the rows below "1" and "2" stand
    // for the pinned tabs at the front.
    void reorder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QChar>("dragged");
        QTest::addColumn<QChar>("target");
        QTest::addColumn<QString>("expected");
        // The dragged tab takes the place the target held. Moving forward, 1 goes to the fourth
        // place and so lands behind 4; moving backward, 5 goes to the second place and lands in
        // front of 2.
        QTest::newRow("1 onto 4") << "12345" << QChar('1') << QChar('4') << "23415";
        QTest::newRow("5 onto 2") << "12345" << QChar('5') << QChar('2') << "15234";
        QTest::newRow("onto itself") << "12345" << QChar('3') << QChar('3') << "12345";
        QTest::newRow("pinned among pinned") << "12345" << QChar('1') << QChar('2') << "21345";
        QTest::newRow("pinned past the unpinned") << "12345" << QChar('1') << QChar('5') << "23451";
        QTest::newRow("unpinned in front of the pinned") << "12345" << QChar('5') << QChar('1') << "51234";
        // 9 is in no row's order. Whether it is the dragged tab or the target, the list comes back
        // unchanged.
        QTest::newRow("unknown target") << "12345" << QChar('1') << QChar('9') << "12345";
        QTest::newRow("unknown dragged") << "12345" << QChar('9') << QChar('1') << "12345";
    }

    void reorder()
    {
        QFETCH(QString, order);
        QFETCH(QChar, dragged);
        QFETCH(QChar, target);
        QFETCH(QString, expected);
        // reorderedTabs receives no pin information, just the order and two ids, so pinned tabs
        // can't be treated differently here. The alphabet includes 9, so an unknown tab slipped
        // into the result would show up.
        QCOMPARE(letters(reorderedTabs(ids(order), idOf(dragged), idOf(target)), "123456789"), expected);
    }

    void items()
    {
        const QList<WorkspaceTab> tabs{tab('a'), tab('b'), tab('c'), tab('d'), tab('e')};
        // Writes the strip as one word per item: "b*" is active, "c<" has the active tab before
        // it, "b+d" is a split group and "(d)" is the right pane's tab, which is hidden in its own
        // place. Marks are appended in a fixed order, so the expected strings must use that order
        // too.
        const auto describe = [&](const std::optional<QChar> &selected, const std::optional<SplitPaneState> &split) {
            QStringList words;
            for (const StripItem &item :
                 stripItems(tabs, selected ? std::optional(idOf(*selected)) : std::nullopt, split)) {
                QString word = letters({item.tabId}, "abcde");
                if (item.kind == StripItem::Kind::hiddenRightPane)
                    word = "(" + word + ")";
                // A "?" stands for a group whose right tab is absent. An id that is present but
                // unknown would leave nothing after the plus sign, so the two cases stay distinct.
                if (item.kind == StripItem::Kind::splitGroup)
                    word += "+" + (item.rightTabId ? letters({*item.rightTabId}, "abcde") : QString("?"));
                if (item.isActive)
                    word += "*";
                if (item.prevIsActive)
                    word += "<";
                words << word;
            }
            return words.join(' ');
        };
        QCOMPARE(describe(QChar('b'), std::nullopt), "a b* c< d e");
        QCOMPARE(describe(std::nullopt, std::nullopt), "a b c d e");
        SplitPaneState split;
        split.leftSessionId = idOf('b');
        split.rightSessionId = idOf('d');
        // With the right pane's tab selected, the group is drawn active. The "<" mark, however,
        // follows the selected tab's own place in the order: it falls on e, right behind the
        // hidden d, and not on c, which follows the group.
        QCOMPARE(describe(QChar('d'), split), "a b+d* c (d) e<");
        QCOMPARE(describe(QChar('a'), split), "a* b+d< c (d) e");
        split.rightSessionId.reset();
        // With the right side empty, d is an ordinary chip again and the group stays, showing an
        // open half.
        QCOMPARE(describe(QChar('b'), split), "a b+?* c< d e");
        split.rightSessionId = idOf('z'); // its tab was closed
        // The split still stores z's id, but no tab has it, so the group reads like one with an
        // empty right side. Nothing is hidden and d stays visible.
        QCOMPARE(describe(QChar('c'), split), "a b+? c* d< e");
    }

    void menu()
    {
        // Flattens a menu into one line, with "|" for a separator and "(off)" after a disabled
        // title, so that order, wording and state are compared together.
        const auto describe = [](const QList<TabMenuItem> &items) {
            QStringList words;
            for (const TabMenuItem &item : items) {
                if (item.action == TabMenuAction::separator) {
                    words << "|";
                    continue;
                }
                words << item.title + (item.enabled ? "" : " (off)");
            }
            return words.join(", ");
        };
        // The numbers are the tab's index and the tab count. The single tab at index 0 of 1 has no
        // others and nothing to its right, so both of those commands are off.
        QCOMPARE(
            describe(tabMenuItems(tab('a'), 0, 1, false, std::nullopt)),
            "New Tab to the Right, Split View with This Tab, |, Reload, Open Files for This Host, Duplicate Session, "
            "Pin Tab, |, Close Tab, Close Other Tabs (off), Close Tabs to the Right (off)");
        // The pinned flag turns "Pin Tab" into "Unpin Tab" and disables "Close Tab". The host in
        // the last argument adds the "Attach Files" entry. Index 1 of 3 still has a neighbour to
        // the right.
        QCOMPARE(describe(tabMenuItems(tab('a'), 1, 3, true, QString("inner.example"))),
                 "New Tab to the Right, Split View with This Tab, |, Reload, Open Files for This Host, "
                 "Attach Files to inner.example, Duplicate Session, Unpin Tab, |, Close Tab (off), Close Other Tabs, "
                 "Close Tabs to the Right");
        // A files tab offers the way back to a terminal instead of opening files. It is the last
        // of three, so closing to the right is off while closing the others is on.
        QCOMPARE(describe(tabMenuItems(tab('a', TabKind::sftp), 2, 3, false, std::nullopt)),
                 "New Tab to the Right, Split View with This Tab, |, Reload (off), Open Terminal for This Host, "
                 "Duplicate Session (off), Pin Tab, |, Close Tab, Close Other Tabs, Close Tabs to the Right (off)");
        QCOMPARE(
            describe(tabMenuItems(tab('a', TabKind::web, SessionType::web), 0, 2, false, std::nullopt)),
            "New Tab to the Right, Split View with This Tab, |, Reload (off), Duplicate Session (off), Pin Tab, |, "
            "Close Tab, Close Other Tabs, Close Tabs to the Right");
        QCOMPARE(describe(tabMenuItems(tab('a', TabKind::terminal, SessionType::local), 0, 2, false, std::nullopt)),
                 "New Tab to the Right, Split View with This Tab, |, Reload (off), Open Files for This Computer, "
                 "Duplicate Session, Pin Tab, |, Close Tab, Close Other Tabs, Close Tabs to the Right");
        // A cluster's tab has neither a split entry nor one for opening files or a terminal; those
        // entries are missing, not disabled.
        QCOMPARE(describe(tabMenuItems(tab('a', TabKind::kubernetes, SessionType::local), 0, 2, false, std::nullopt)),
                 "New Tab to the Right, |, Reload (off), Duplicate Session, Pin Tab, |, Close Tab, Close Other Tabs, "
                 "Close Tabs to the Right");
    }

    void prodShellConfirmations()
    {
        // The tabs end up as a on dev, b and c as production terminals, and d as a production
        // files tab. The names returned are the session names, which tab() sets to the letters.
        QList<WorkspaceTab> tabs{tab('a'), tab('b'), tab('c'), tab('d', TabKind::sftp)};
        for (WorkspaceTab &t : tabs)
            t.session.environment = EnvironmentID::prod;
        tabs[0].session.environment = EnvironmentID::dev;
        const QSet<QUuid> pinned{idOf('c')};
        // The command is given on a, at index 0. b is reported; c is pinned and stays open, and d
        // is no shell. Without pins, the next check reports c as well.
        QCOMPARE(prodShellsEndedBy(TabMenuAction::closeOthers, tabs, 0, pinned), QStringList{"b"});
        QCOMPARE(prodShellsEndedBy(TabMenuAction::closeToTheRight, tabs, 0, {}), (QStringList{"b", "c"}));
        // Reload concerns the tab it is given on: b is production and is reported, while a is dev
        // and gives an empty list.
        QCOMPARE(prodShellsEndedBy(TabMenuAction::reload, tabs, 1, {}), QStringList{"b"});
        QCOMPARE(prodShellsEndedBy(TabMenuAction::reload, tabs, 0, {}), QStringList{});
        QCOMPARE(prodShellsEndedBy(TabMenuAction::closeToTheRight, tabs, 3, {}), QStringList{});
    }

    void splitGeometry()
    {
        const auto left = [](double fraction, double width) {
            return splitPaneGeometry(fraction, width, 600).leftPane.width();
        };
        // The divider takes its 8 pixels from the right pane: 1000 - 500 - 8 leaves 492. A
        // 28-pixel strip above both panes leaves 600 - 28 = 572 for the content.
        QCOMPARE(left(0.5, 1000), 500.0);
        const SplitPaneGeometry g = splitPaneGeometry(0.5, 1000, 600);
        QCOMPARE(g.divider, QRectF(500, 0, 8, 600));
        QCOMPARE(g.rightPane, QRectF(508, 0, 492, 600));
        QCOMPARE(g.leftContent, QRectF(0, 28, 500, 572));
        QCOMPARE(g.rightContent, QRectF(508, 28, 492, 572));
        // The left pane keeps at least 320 and must leave 320 for the right pane plus 8 for the
        // divider. So 0.1 of 1000 is raised from 100 to 320, and 0.95 is lowered from 950 to 1000
        // - 328 = 672.
        QCOMPARE(left(0.1, 1000), 320.0);
        QCOMPARE(left(0.95, 1000), 672.0);
        // A width of 648 is exactly 320 + 8 + 320, which leaves the divider no room to move. The
        // split is then halved whatever the fraction: 324 on the left and 648 - 324 - 8 = 316 on
        // the right. One pixel more and the limits apply again.
        QCOMPARE(left(0.9, 648), 324.0);
        QCOMPARE(splitPaneGeometry(0.9, 648, 600).rightPane.width(), 316.0);
        QCOMPARE(left(0.9, 649), 321.0); // the clamp applies: hi = (649 - 328) / 649
        // On a wide workspace the fraction itself is limited to the range 0.2 to 0.8: 3000 gives
        // 600 and 2400, both well inside the pixel limits.
        QCOMPARE(left(0.05, 3000), 600.0);
        QCOMPARE(left(0.95, 3000), 2400.0);
        // A height of 10 is less than the strip above the content, so the content's height stops
        // at zero instead of going negative.
        QCOMPARE(splitPaneGeometry(0.5, 1000, 10).leftContent.height(), 0.0);
        // The move is divided by the width at the start of the drag and added to the starting
        // fraction: 0.5 + 100 / 1000 = 0.6. A starting width of zero returns the fraction as it
        // was, without dividing.
        QCOMPARE(draggedDividerFraction(0.5, 100, 1000, 1000), 0.6);
        QCOMPARE(draggedDividerFraction(0.5, 100, 0, 1000), 0.5);
        // The workspace narrowed during the drag: the move is measured by the width it began at.
        QCOMPARE(draggedDividerFraction(0.5, 100, 2000, 1000), 0.55);
    }

    void splitMenu()
    {
        using C = SplitMenuCommand;
        // Just the left side is filled, with tab a; the right side is still open.
        SplitPaneState split{SplitPaneMode::tab, idOf('a'), std::nullopt, 0.3};
        QCOMPARE(splitMenuItems(split).last().enabled, false); // "Reverse Views" needs two sides
        // An outcome holds the split that remains and the tab to select. Closing the left side of
        // a half-filled split leaves neither, so both are empty; closing the right side ends the
        // split and selects a.
        QCOMPARE(splitMenuOutcome(C::closeLeft, split), (SplitMenuOutcome{}));
        QCOMPARE(splitMenuOutcome(C::closeRight, split), (SplitMenuOutcome{std::nullopt, idOf('a')}));
        QCOMPARE(splitMenuOutcome(C::separate, split), (SplitMenuOutcome{}));
        QCOMPARE(splitMenuOutcome(C::closeRight, std::nullopt), (SplitMenuOutcome{}));
        QCOMPARE(splitMenuOutcome(C::reverse, split), (SplitMenuOutcome{split, std::nullopt})); // one side: as it is
        split.rightSessionId = idOf('b');
        QVERIFY(splitMenuItems(split).last().enabled);
        // With both sides filled, closing one ends the split and selects the tab of the other
        // side.
        QCOMPARE(splitMenuOutcome(C::closeLeft, split), (SplitMenuOutcome{std::nullopt, idOf('b')}));
        const SplitMenuOutcome once = splitMenuOutcome(C::reverse, split);
        // Reversing swaps the two tabs but leaves the divider at 0.3, so the panes keep their
        // widths and exchange their contents.
        QCOMPARE(once.split->leftSessionId, idOf('b'));
        QCOMPARE(once.split->dividerFraction, 0.3);
        QCOMPARE(once.select, std::nullopt);
        // Compares the whole state, so a second reversal must also leave the mode and the divider
        // unchanged.
        QCOMPARE(splitMenuOutcome(C::reverse, once.split).split, split); // twice restores
        QStringList titles;
        // An item without a command is a separator. The joined text also confirms that "Reverse
        // Views" is the last item, which the last() checks above rely on.
        for (const SplitMenuItem &item : splitMenuItems(split))
            titles << (item.command ? item.title : "|");
        QCOMPARE(titles.join(", "), "Separate Views, |, Close Left View, Close Right View, |, Reverse Views");
    }

    // A chip's icon: the first rule that holds, from the cluster's provider down to the kind's
    // symbol; a provider logo that is not bundled falls through.
    void chipIcons_data()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        using K = ChipIcon::Kind;
        QTest::addColumn<WorkspaceTab>("tab");
        QTest::addColumn<P>("provider");
        QTest::addColumn<QString>("distro");
        QTest::addColumn<bool>("logosBundled");
        // The icon's kind is not declared as a metatype here, so it travels as an int and
        // chipIcons casts before comparing.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        const QUuid clusterId = QUuid::createUuid();
        WorkspaceTab cluster = tab('k', TabKind::kubernetes, SessionType::local);
        // Dereferencing kubernetes() and yaml(), and taking TerminalTabData with std::get, rely on
        // make() having filled the data that belongs to the tab's kind. std::get throws if the
        // data holds another type.
        cluster.kubernetes()->cluster.id = clusterId;
        WorkspaceTab podShell = tab('p', TabKind::terminal);
        std::get<TerminalTabData>(podShell.data).kubernetesClusterId = clusterId;
        WorkspaceTab yaml = tab('y', TabKind::kubernetesYAML, SessionType::local);
        yaml.yaml()->cluster.id = clusterId;
        const WorkspaceTab shell = tab('s');
        QTest::newRow("EKS cluster") << cluster << P::eks << "" << true << int(K::providerLogo) << "aws";
        QTest::newRow("GKE cluster") << cluster << P::gke << "" << true << int(K::providerLogo) << "GoogleCloud";
        QTest::newRow("AKS cluster") << cluster << P::aks << "" << true << int(K::providerLogo) << "azure";
        // Without its logo an EKS cluster drops to the kind's symbol, not to the Kubernetes logo,
        // which the generic provider gets.
        QTest::newRow("EKS cluster, logo missing")
            << cluster << P::eks << "" << false << int(K::symbol) << "square.3.layers.3d";
        QTest::newRow("generic cluster") << cluster << P::generic << "" << true << int(K::kubernetesLogo)
                                         << "KubernetesLogo";
        QTest::newRow("OpenShift cluster") << cluster << P::openshift << "" << true << int(K::symbol)
                                           << "square.3.layers.3d";
        QTest::newRow("shell in an EKS pod") << podShell << P::eks << "" << true << int(K::providerLogo) << "aws";
        QTest::newRow("shell in a generic pod") << podShell << P::generic << "" << true << int(K::kubernetesLogo)
                                                << "KubernetesLogo";
        // Like the OpenShift cluster, this falls through to the kind's symbol, which for a
        // terminal is a different one.
        QTest::newRow("shell in an OpenShift pod") << podShell << P::openshift << "" << true << int(K::symbol)
                                                   << "terminal.fill";
        // The YAML tab carries the cluster's id and is given a provider, yet keeps its document
        // symbol. The next row shows the reverse: a provider without a cluster id is ignored by a
        // terminal.
        QTest::newRow("YAML of an EKS cluster") << yaml << P::eks << "" << true << int(K::symbol) << "doc.text";
        QTest::newRow("terminal without a cluster ignores the provider")
            << shell << P::eks << "" << true << int(K::symbol) << "terminal.fill";
        QTest::newRow("Ubuntu host") << shell << P::generic << "Ubuntu 22.04.4 LTS" << true << int(K::distroLogo)
                                     << "distro_ubuntu";
        // The distribution's logo is for terminals; a files tab on the same system keeps its
        // folder.
        QTest::newRow("files of an Ubuntu host") << tab('f', TabKind::sftp) << P::generic << "Ubuntu" << true
                                                 << int(K::symbol) << "folder.fill";
        QTest::newRow("this computer's files") << tab('l', TabKind::localFiles, SessionType::local) << P::generic << ""
                                               << true << int(K::fileManager) << "";
        QTest::newRow("remote desktop") << tab('r', TabKind::rdp, SessionType::rdp) << P::generic << "" << true
                                        << int(K::windowsLogo) << "";
        // The Windows logo needs a remote-desktop session as well as the tab's kind. With an SSH
        // session the tab shows the plain display symbol.
        QTest::newRow("remote-desktop kind of another session")
            << tab('d', TabKind::rdp, SessionType::ssh) << P::generic << "" << true << int(K::symbol) << "display";
    }
    void chipIcons()
    {
        // This local variable hides the tab() helper for the rest of the method. The fetched types
        // and names must match the columns in chipIcons_data.
        QFETCH(WorkspaceTab, tab);
        QFETCH(KubernetesClusterRecord::CloudProvider, provider);
        QFETCH(QString, distro);
        QFETCH(bool, logosBundled);
        QFETCH(int, kind);
        QFETCH(QString, name);
        HostInventory inventory;
        inventory.id = tab.session.id;
        inventory.distro = distro;
        // Gives one answer for all names, so the rows don't depend on which logos are really
        // bundled.
        const auto bundled = [logosBundled](const QString &) { return logosBundled; };
        // An empty distribution stands for a host without an inventory, so a null pointer is
        // passed rather than an inventory with a blank field.
        const ChipIcon icon = chipIcon(tab, provider, nullptr, distro.isEmpty() ? nullptr : &inventory, bundled);
        QCOMPARE(int(icon.kind), kind);
        QCOMPARE(icon.name, name);
    }

    // The square each icon is drawn in, on an ordinary chip and on an icon-only one.
    void chipIconSides()
    {
        using K = ChipIcon::Kind;
        const QList<std::tuple<K, int, int>> sides{
            {K::providerLogo, 15, 18}, {K::kubernetesLogo, 15, 18}, {K::distroLogo, 11, 14},
            {K::fileManager, 18, 20},  {K::windowsLogo, 14, 16},    {K::symbol, 11, 13},
        };
        for (const auto &[kind, ordinary, iconOnly] : sides) {
            // The name is left empty because the side must follow from the kind alone.
            const ChipIcon icon{kind, {}};
            QCOMPARE(icon.side(false), ordinary);
            QCOMPARE(icon.side(true), iconOnly);
        }
    }

    // A terminal's symbol and tint follow its session's guessed device and its host's inventory;
    // the other kinds keep their own.
    void terminalChipsFollowTheFingerprint()
    {
        const auto bundled = [](const QString &) { return true; };
        const WorkspaceTab shell = tab('s');
        SessionFingerprint firewall;
        firewall.deviceKind = DetectedDeviceKind::firewall;
        QCOMPARE(chipIcon(shell, {}, &firewall, nullptr, bundled).name, "lock.shield.fill");
        // "#123456" is a tint the rules would not choose themselves, so it shows when the caller's
        // value is passed through. A firewall replaces it; no fingerprint, or a Linux server,
        // keeps it.
        QCOMPARE(chipTint(shell, "#123456", &firewall), "#B87878");
        QCOMPARE(chipTint(shell, "#123456", nullptr), "#123456");
        SessionFingerprint linux;
        linux.deviceKind = DetectedDeviceKind::linuxServer;
        QCOMPARE(chipTint(shell, "#123456", &linux), "#123456");
        // The probed inventory beats the guess.
        HostInventory windows;
        windows.osFamily = HostOSFamily::windows;
        QCOMPARE(chipIcon(shell, {}, &firewall, &windows, bundled).name, "pc");
        // A local terminal and a files tab have their own tints, which win over both the
        // firewall's and the caller's.
        QCOMPARE(chipTint(tab('l', TabKind::terminal, SessionType::local), "#123456", &firewall), "#8E8E93");
        QCOMPARE(chipTint(tab('f', TabKind::sftp), "#123456", &firewall), "#64B5F6");
        QCOMPARE(chipIcon(tab('f', TabKind::sftp), {}, &firewall, nullptr, bundled).name, "folder.fill");
    }

    // The halves of a split-group chip: a cluster's provider logo or the Kubernetes logo, the
    // file manager, else the kind's symbol (a terminal by its session's type).
    void splitChipIcons()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        using K = ChipIcon::Kind;
        const auto bundled = [](const QString &) { return true; };
        WorkspaceTab cluster = tab('k', TabKind::kubernetes, SessionType::local);
        cluster.kubernetes()->cluster.id = QUuid::createUuid();
        QCOMPARE(splitChipIcon(cluster, P::eks, bundled), (ChipIcon{K::providerLogo, "aws"}));
        // The halves fall back differently from whole chips: OpenShift, or a provider whose logo
        // is missing, gets the Kubernetes logo here, where chipIcon() goes on to the kind's
        // symbol.
        QCOMPARE(splitChipIcon(cluster, P::openshift, bundled), (ChipIcon{K::kubernetesLogo, "KubernetesLogo"}));
        QCOMPARE(splitChipIcon(cluster, P::eks, [](const QString &) { return false; }).kind, K::kubernetesLogo);
        QCOMPARE(splitChipIcon(tab('l', TabKind::localFiles, SessionType::local), P::generic, bundled).kind,
                 K::fileManager);
        QCOMPARE(splitChipIcon(tab('t', TabKind::terminal, SessionType::telnet), P::generic, bundled),
                 (ChipIcon{K::symbol, "network"}));
    }

    void chooser()
    {
        const QList<WorkspaceTab> tabs{tab('a'),
                                       tab('b', TabKind::terminal, SessionType::web),
                                       tab('c', TabKind::terminal, SessionType::telnet),
                                       tab('d', TabKind::sftp),
                                       tab('e', TabKind::kubernetes),
                                       tab('f', TabKind::localTextFile),
                                       tab('g', TabKind::terminal, SessionType::local),
                                       tab('h', TabKind::web)};
        SplitPaneState split;
        // a fills the left side, so it must not be offered for the right one in any mode.
        split.leftSessionId = idOf('a');
        split.mode = SplitPaneMode::terminal;
        // The terminal mode looks at the session as well as the kind: b and c are terminal tabs,
        // but with web and telnet sessions they are left out, and the local terminal g remains.
        QCOMPARE(letters(splitCandidates(tabs, split), "abcdefgh"), "g");
        split.mode = SplitPaneMode::sftp;
        QCOMPARE(letters(splitCandidates(tabs, split), "abcdefgh"), "d");
        split.mode = SplitPaneMode::tab;
        // The tab mode is the widest. Besides a, it leaves out the cluster's tab e and the text
        // file f.
        QCOMPARE(letters(splitCandidates(tabs, split), "abcdefgh"), "bcdgh");
    }

    void closeSequence_data()
    {
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<QChar>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QChar>("on");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QChar>("selectedAfter");
        QTest::newRow("others on D, B selected") << "" << QChar('b') << "others" << QChar('d') << "d" << QChar('d');
        QTest::newRow("right of B, D selected") << "" << QChar('d') << "right" << QChar('b') << "ab" << QChar('b');
        // Pinning moves d to the front, so the strip reads d, a, b, c before the command. Closing
        // to the right of a removes b and c and leaves "da".
        QTest::newRow("right of A keeps pinned D") << "d" << QChar('a') << "right" << QChar('a') << "da" << QChar('a');
        // The selection ends on c, not on a where the command was given. This agrees with closing
        // one tab at a time: b hands the selection to d, and d, being last, hands it to c.
        QTest::newRow("others on pinned A keeps pinned")
            << "ac" << QChar('b') << "others" << QChar('a') << "ac" << QChar('c');
        QTest::newRow("closing the selected last selects the one before")
            << "" << QChar('d') << "close" << QChar('d') << "abc" << QChar('c');
        QTest::newRow("closing the selected middle selects its successor")
            << "" << QChar('b') << "close" << QChar('b') << "acd" << QChar('c');
        // The tab is still moved to the front by pinning, hence "bacd", and the selection stays on
        // it.
        QTest::newRow("a pinned tab refuses to close")
            << "b" << QChar('b') << "close" << QChar('b') << "bacd" << QChar('b');
    }

    void closeSequence()
    {
        QFETCH(QString, pinned);
        QFETCH(QChar, selected);
        QFETCH(QString, command);
        QFETCH(QChar, on);
        QFETCH(QString, remaining);
        QFETCH(QChar, selectedAfter);
        auto state = apptest::makeAppState();
        // Empties the state first, so the strip holds exactly the four tabs added below.
        apptest::closeAllTabs(*state);
        for (QChar c : QString("abcd"))
            state->tabs().addTab(tab(c));
        // Pins are toggled after the tabs exist and in the order of the string, so a letter must
        // not occur twice in it.
        for (QChar c : pinned)
            state->tabs().togglePin(idOf(c));
        // Selecting comes last, so that neither adding nor pinning can leave another tab selected.
        state->tabs().setSelectedTabId(idOf(selected));
        // Any command other than "others" and "right" runs closeTab, so a new command in the table
        // needs its own branch here.
        if (command == "others")
            state->closeOtherTabs(idOf(on));
        else if (command == "right")
            state->closeTabsToTheRight(idOf(on));
        else
            state->closeTab(idOf(on));
        QList<QUuid> open;
        for (const WorkspaceTab &t : state->tabs().activeTabs())
            open << t.id;
        // Compares the order as well as the set of open tabs, which is how the rows see that
        // pinned tabs moved to the front.
        QCOMPARE(letters(open, "abcd"), remaining);
        // With nothing selected the text comes out empty and the comparison fails, rather than an
        // empty optional being dereferenced.
        QCOMPARE(letters({state->tabs().selectedTabId().value_or(QUuid())}, "abcd"), QString(selectedAfter));
    }
};

// The class is defined in a source file and uses Q_OBJECT, so the generated .moc file has to be
// included below, after the full definition.
OBRE_TEST(TabStripRulesTest)
#include "TabStripRulesTest.moc"
