/*
 * Checks which layers, pane frames, side panel widths and nested host names follow from a given
 * window state, by calling the layout functions with hand-built inputs, so no window is needed.
 * Three of the tests are table driven: Qt Test runs a slot once for each row that the slot of the
 * same name with the _data suffix adds, and QFETCH reads the columns by name. For the layer table,
 * parseInputs turns a row's words into inputs and describe turns the result back into words, so
 * both sides are compared as text. The other two tests build their state in code, and activePanes
 * changes one input object step by step, so the order of its steps matters.
 */
#include "TestRegistry.h"
#include "app/TerminalStackLayout.h"
#include "app/WorkspaceLayers.h"

#include <QTest>

using namespace obre;

// Inputs and expected layers are written as words so each row reads like the rule it checks.
//   inputs:   section=<raw> tabs=<kind,kind> selected=<kind> split inSplit hiddenSidebar
//             dashboard noBookmarks cluster wizard tunnelRecord
//   expected: toolbar bookmarks console terminal files web dashboards yaml textFiles
//             content=<SectionContent> panel=<DashboardPlacement>
class WorkspaceLayersTest : public QObject {
    Q_OBJECT

    static WorkspaceInputs parseInputs(const QString &text)
    {
        WorkspaceInputs in;
        // The sidebar starts visible, so a row has to say hiddenSidebar to get the other case.
        // Fields without a word in the row keep the defaults of WorkspaceInputs.
        in.isSidebarVisible = true;
        for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
            const QString key = word.section('=', 0, 0);
            // A word without an equals sign, such as split, gives itself as the key and an empty
            // value. For section, tabs and selected the value must be a raw name of the enum,
            // because the result of fromRaw is dereferenced directly.
            const QString value = word.section('=', 1);
            if (key == "section")
                in.section = *fromRaw<SidebarSection>(value);
            else if (key == "tabs")
                for (const QString &kind : value.split(','))
                    in.tabKinds.append(*fromRaw<TabKind>(kind));
            else if (key == "selected")
                in.selectedKind = *fromRaw<TabKind>(value);
            else if (key == "split")
                in.hasSplit = true;
            else if (key == "inSplit")
                in.hasSplit = in.selectedTabInSplit = true;
            else if (key == "hiddenSidebar")
                in.isSidebarVisible = false;
            else if (key == "dashboard")
                in.isDashboardVisible = true;
            else if (key == "noBookmarks")
                in.showSessionBookmarksBar = false;
            else if (key == "cluster")
                in.hasSelectedCluster = true;
            else if (key == "wizard")
                in.isShowingTunnelWizard = true;
            else if (key == "tunnelRecord")
                in.hasSelectedTunnelRecord = true;
            else
                qFatal("unknown input word %s", qPrintable(word));
        }
        return in;
    }

    // Writes the layers in the fixed order of the table below, whatever order the row used for its
    // inputs. Expected strings must keep that order, because they are compared as whole text.
    static QString describe(const WorkspaceLayers &l)
    {
        QStringList words;
        const std::pair<bool, const char *> flags[] = {
            {l.toolbarGroup, "toolbar"}, {l.bookmarksBar, "bookmarks"}, {l.consolePanel, "console"},
            {l.terminalLayer, "terminal"}, {l.filesLayer, "files"}, {l.webLayer, "web"},
            {l.dashboardTabs, "dashboards"}, {l.yamlTabs, "yaml"}, {l.textFileTabs, "textFiles"}};
        for (const auto &[on, word] : flags)
            if (on)
                words << word;
        // These two words are written even when the value is none, so each expected string ends
        // with both content and panel.
        words << "content=" + toRaw(l.sectionContent) << "panel=" + toRaw(l.dashboard);
        return words.join(' ');
    }

private slots:
    void layers_data()
    {
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no tab, sessions")
            << "section=sessions" << "toolbar console terminal content=none panel=none";
        // Without a selected word, selectedKind stays at its default although a tab is open. The
        // result has to equal the row above, which has no tab at all.
        QTest::newRow("selected id names no open tab")
            << "section=sessions tabs=terminal" << "toolbar console terminal content=none panel=none";
        QTest::newRow("kubernetes tab in sessions: no toolbar, console stays, panel floats")
            << "section=sessions tabs=terminal,kubernetes selected=kubernetes cluster dashboard"
            << "console terminal content=clusterWorkspace panel=besideWide";
        QTest::newRow("rdp tab in sessions: console stays, panel beside")
            << "section=sessions tabs=rdp selected=rdp dashboard" << "console terminal content=rdpSession panel=beside";
        // The selected web tab would normally bring the web layer, as the next row shows. Being a
        // pane of the split takes that layer away, and the open sftp tab does not bring the files
        // layer either.
        QTest::newRow("web tab that is a split pane: no web, no files layer")
            << "section=sessions tabs=terminal,web,sftp selected=web inSplit"
            << "toolbar console terminal content=none panel=none";
        QTest::newRow("selected web tab")
            << "section=sessions tabs=terminal,web selected=web" << "toolbar console terminal web content=none panel=none";
        QTest::newRow("files section without a browser: placeholder")
            << "section=files tabs=terminal selected=terminal"
            << "toolbar console terminal content=filesPlaceholder panel=none";
        QTest::newRow("files section with a browser: files layer instead")
            << "section=files tabs=terminal,localFiles selected=localFiles"
            << "toolbar console terminal files content=none panel=none";
        // Compared with the placeholder row, only the split differs in effect: a selected pane
        // inside it suppresses the placeholder, and without a browser tab there is no files layer
        // to take its place.
        QTest::newRow("files section, selected pane in split, no browser: neither")
            << "section=files tabs=terminal,terminal selected=terminal inSplit"
            << "toolbar console terminal content=none panel=none";
        QTest::newRow("tunnels: live dashboard without a record")
            << "section=tunnels tabs=terminal selected=terminal" << "console content=tunnelLiveDashboard panel=none";
        QTest::newRow("tunnels: details of the selected record")
            << "section=tunnels tunnelRecord" << "console content=tunnelDetails panel=none";
        QTest::newRow("tunnels: the wizard wins over a record")
            << "section=tunnels tunnelRecord wizard" << "console content=tunnelWizard panel=none";
        // The selected terminal tab keeps the toolbar here but does not bring the terminal layer.
        // The next row drops the tab and loses the toolbar, unlike the sessions section, where the
        // toolbar shows with no tab open.
        QTest::newRow("kubernetes section, no cluster, terminal tab selected")
            << "section=kubernetes tabs=terminal selected=terminal" << "toolbar console content=none panel=none";
        QTest::newRow("kubernetes section, no tab: no toolbar")
            << "section=kubernetes" << "console content=none panel=none";
        QTest::newRow("kubernetes section with a cluster")
            << "section=kubernetes cluster" << "console content=clusterWorkspace panel=none";
        // The dashboard word is set on purpose: the panel must stay none even when the dashboard
        // is switched on.
        QTest::newRow("runbooksV2: no console, no panel, no terminal layer")
            << "section=runbooksV2 tabs=terminal selected=terminal dashboard" << "content=runbooksV2Root panel=none";
        QTest::newRow("runbooksV2 with a split: the terminal layer stays")
            << "section=runbooksV2 tabs=terminal,terminal selected=terminal inSplit" << "terminal content=runbooksV2Root panel=none";
        // The three layers must appear although a terminal is selected, so they depend on the open
        // tabs and not on the selection.
        QTest::newRow("keep-alive layers exist whenever such a tab is open")
            << "section=sessions tabs=terminal,dashboard,kubernetesYAML,localTextFile selected=terminal"
            << "toolbar console terminal dashboards yaml textFiles content=none panel=none";
        QTest::newRow("yaml tab selected: toolbar hidden")
            << "section=sessions tabs=kubernetesYAML selected=kubernetesYAML" << "console terminal yaml content=none panel=none";
        // This row and the next two change one condition each: the bar needs a hidden sidebar, the
        // setting switched on and a section that allows it.
        QTest::newRow("bookmarks bar only with the sidebar hidden")
            << "section=sessions tabs=terminal selected=terminal hiddenSidebar"
            << "toolbar bookmarks console terminal content=none panel=none";
        QTest::newRow("bookmarks bar off by setting")
            << "section=sessions tabs=terminal selected=terminal hiddenSidebar noBookmarks"
            << "toolbar console terminal content=none panel=none";
        QTest::newRow("bookmarks bar not in files")
            << "section=files tabs=sftp selected=sftp hiddenSidebar" << "toolbar console terminal files content=none panel=none";
        QTest::newRow("dashboard is not drawn outside session sections")
            << "section=issues dashboard" << "console content=issuesMain panel=none";
        QTest::newRow("other sections")
            << "section=history" << "console content=historyMain panel=none";
        QTest::newRow("monitoring")
            << "section=monitoring" << "console content=monitoringWorkspace panel=none";
        QTest::newRow("legacy runbooks")
            << "section=runbooks" << "console content=automationWorkspace panel=none";
    }

    void layers()
    {
        QFETCH(QString, inputs);
        QFETCH(QString, expected);
        // Comparing the whole text also catches a layer that appears without being expected, not
        // just one that is absent.
        QCOMPARE(describe(workspaceLayers(parseInputs(inputs))), expected);
    }

    // Pane frames of the terminal stack, from the window's split rules.
    void terminalLayout_data()
    {
        QTest::addColumn<int>("pane"); // 0 left, 1 right, 2 another tab
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hasRight");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QRectF>("frame");
        // The expected frames start 28 below the top, so a height of 600 leaves 572. A fraction of
        // 0.9 would put the divider at 900, but the right pane keeps 320 and the gap takes 8,
        // which leaves 1000 - 320 - 8 = 672 for the left pane.
        QTest::newRow("clamped fraction, left") << 0 << "tab" << true << 0.9 << 1000.0 << 600.0 << true << QRectF(0, 28, 672, 572);
        QTest::newRow("clamped fraction, right") << 1 << "tab" << true << 0.9 << 1000.0 << 600.0 << true << QRectF(680, 28, 320, 572);
        // A width of 600 cannot hold two panes of 320 and the gap, so the fraction of 0.8 is
        // ignored and the left pane gets half, 300.
        QTest::newRow("narrow: half") << 0 << "terminal" << true << 0.8 << 600.0 << 400.0 << true << QRectF(0, 28, 300, 372);
        // 20 - 28 would be negative, so the height is held at 1. The right pane starts at 500 + 8
        // = 508 and takes the remaining 492.
        QTest::newRow("low: height 1") << 1 << "tab" << true << 0.5 << 1000.0 << 20.0 << true << QRectF(508, 28, 492, 1);
        // The left pane keeps its share of 500 even with nothing to its right.
        QTest::newRow("no right pane: left only") << 0 << "tab" << false << 0.5 << 1000.0 << 600.0 << true << QRectF(0, 28, 500, 572);
        // A hidden terminal is expected to have the full area as its frame, without the 28 offset
        // or a pane's width.
        QTest::newRow("other tab hidden") << 2 << "tab" << true << 0.5 << 1000.0 << 600.0 << false << QRectF(0, 0, 1000, 600);
        QTest::newRow("sftp split hides terminals") << 0 << "sftp" << true << 0.5 << 1000.0 << 600.0 << false << QRectF(0, 0, 1000, 600);
    }

    void terminalLayout()
    {
        QFETCH(int, pane);
        QFETCH(QString, mode);
        QFETCH(bool, hasRight);
        QFETCH(double, fraction);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, visible);
        QFETCH(QRectF, frame);
        // The pane column indexes this array. The third id is never put into the split, so it
        // stands for a tab outside it.
        const QUuid ids[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
        TerminalStackInputs in;
        SplitPaneState split;
        split.mode = mode == "tab" ? SplitPaneMode::tab : mode == "sftp" ? SplitPaneMode::sftp : SplitPaneMode::terminal;
        split.leftSessionId = ids[0];
        // Without a right pane the id keeps its default value, which is how the split says that
        // this side is empty.
        if (hasRight)
            split.rightSessionId = ids[1];
        split.dividerFraction = fraction;
        in.splitState = split;
        in.selectedTabId = ids[0];
        // The qualifier is required: inside the class the plain name finds this test slot, which
        // hides the function under test.
        const TerminalLayout layout = obre::terminalLayout(in, ids[pane], width, height);
        QCOMPARE(layout.isVisible, visible);
        QCOMPARE(layout.frame, frame);
    }

    // The right column beside the workspace never takes the workspace's minimum; in a narrow
    // row it folds away unless asked for, and then lies over the workspace.
    void dashboardFrames_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("overlays");
        // 683: the row of a 1000-wide window beside the sidebar; 963: of a 1280-wide one.
        QTest::newRow("none") << "none" << 1600 << true << 0 << false;
        // The beside rows fit one rule: the column gets what is left after 601 of the row, up to a
        // preferred width. Here 963 - 601 = 362 is more than the 240 the summary uses. At 841
        // exactly 240 is left, and at 840 only 239, so it folds to width 0.
        QTest::newRow("summary, wide row") << "beside" << 963 << false << 240 << false;
        QTest::newRow("summary, just room") << "beside" << 841 << false << 240 << false;
        QTest::newRow("summary, one short: folds") << "beside" << 840 << false << 0 << false;
        QTest::newRow("summary, 1000 window: folds") << "beside" << 683 << false << 0 << false;
        QTest::newRow("summary, 1000 window, asked: over") << "beside" << 683 << true << 240 << true;
        QTest::newRow("inspector, wide row") << "besideWide" << 1283 << false << 440 << false;
        // The inspector can shrink from 440 down to 320 before it folds: 963 - 601 = 362 here, and
        // 921 - 601 = 320 in the next row.
        QTest::newRow("inspector, narrower beside") << "besideWide" << 963 << false << 362 << false;
        QTest::newRow("inspector, narrowest beside") << "besideWide" << 921 << false << 320 << false;
        QTest::newRow("inspector, empty, 1000 window: folds") << "besideWide" << 683 << false << 0 << false;
        QTest::newRow("inspector, object, 1000 window: over") << "besideWide" << 683 << true << 440 << true;
        // An overlay does not have to leave the workspace its share, but it still stays 1 short of
        // the row: 300 - 1 = 299 instead of 440.
        QTest::newRow("inspector, object, tiny row") << "besideWide" << 300 << true << 299 << true;
    }

    void dashboardFrames()
    {
        QFETCH(QString, placement);
        QFETCH(int, row);
        QFETCH(bool, asked);
        QFETCH(int, width);
        QFETCH(bool, overlays);
        // Any word other than the two tested here means none, so a misspelled placement would run
        // as the none case.
        const DashboardPlacement p = placement == "beside"       ? DashboardPlacement::beside
            : placement == "besideWide" ? DashboardPlacement::besideWide
                                        : DashboardPlacement::none;
        const DashboardFrame frame = dashboardFrame(p, row, asked);
        QCOMPARE(frame.width, width);
        QCOMPARE(frame.overlays, overlays);
    }

    // Active panes take keys; a pane may be visible in the files section without being active.
    void activePanes()
    {
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        TerminalStackInputs in;
        in.terminalTabs = {WorkspaceTab::make(a, {}, TabKind::terminal), WorkspaceTab::make(b, {}, TabKind::terminal)};
        in.selectedTabId = a;
        QVERIFY(isTerminalActive(in, a));
        QVERIFY(!isTerminalActive(in, b));
        in.sidebarSection = SidebarSection::files;
        QVERIFY(!isTerminalActive(in, a));
        // The same state that just refused keys must still report the pane as visible, so
        // visibility cannot be used as a test for activity.
        QVERIFY(obre::terminalLayout(in, a, 800, 600).isVisible);

        in.sidebarSection = SidebarSection::sessions;
        in.splitState = SplitPaneState{SplitPaneMode::terminal, a, b, 0.5};
        QVERIFY(isTerminalActive(in, a) && isTerminalActive(in, b)); // both panes of a terminal split
        // Outside the sessions section both panes of a terminal split stay visible, and neither
        // takes keys.
        for (const SidebarSection section : {SidebarSection::files, SidebarSection::tunnels}) {
            // Only the section changes inside the loop. The terminal split set above stays in
            // place, and it keeps b visible although a is the selected tab.
            in.sidebarSection = section;
            QVERIFY(!isTerminalActive(in, a) && !isTerminalActive(in, b));
            QVERIFY(obre::terminalLayout(in, a, 800, 600).isVisible && obre::terminalLayout(in, b, 800, 600).isVisible);
        }
        // Back to sessions, because the loop leaves the section at tunnels, where neither pane
        // would be active whatever the split mode is.
        in.sidebarSection = SidebarSection::sessions;
        in.splitState->mode = SplitPaneMode::tab;
        // In tab mode only the selected pane takes keys, although the split still holds both ids.
        QVERIFY(isTerminalActive(in, a) && !isTerminalActive(in, b));
        in.splitState->mode = SplitPaneMode::sftp;
        QVERIFY(!isTerminalActive(in, a) && !isTerminalActive(in, b));

        // The keyboard's target: the selected side of a split, none while a tab outside it is
        // selected, and the selected tab as without a split in a file-browser split.
        in.splitState->mode = SplitPaneMode::terminal;
        // The selection is still a from the start of the test, and the split holds a and b, so a
        // is the target. Selecting b moves the target with it.
        QCOMPARE(terminalFocusTarget(in), std::optional(a));
        in.selectedTabId = b;
        QCOMPARE(terminalFocusTarget(in), std::optional(b));
        const QUuid c = QUuid::createUuid();
        in.selectedTabId = c;
        // c is in neither side of the split, so there is no target rather than a fallback to one
        // of the panes.
        QCOMPARE(terminalFocusTarget(in), std::nullopt);
        in.splitState->mode = SplitPaneMode::sftp;
        // c was never added to terminalTabs, so the target comes from the selected id alone and is
        // not looked up among the tabs.
        QCOMPARE(terminalFocusTarget(in), std::optional(c));
        in.splitState.reset();
        QCOMPARE(terminalFocusTarget(in), std::optional(c));
    }

    void nestedHosts()
    {
        // Each id names the case it stands for: no inner layer, one ssh hop, a kubectl exec inside
        // a hop, a return to the transport, and a second layer on the transport's own host.
        const QUuid plain = QUuid::createUuid(), hopped = QUuid::createUuid(), exec = QUuid::createUuid(),
                    back = QUuid::createUuid(), again = QUuid::createUuid();
        const RuntimeContext transport{RuntimeContextKind::sshHost("bastion"), {}};
        RuntimeContext kubectl;
        kubectl.kind.kind = RuntimeContextKind::Case::kubernetesExec;
        // A layer of the same host as the transport is still a layer of its own.
        const RuntimeContext bastionAgain{RuntimeContextKind::sshHost("bastion"), 7};
        // Each stack holds its id, the transport and the inner layers from outermost to innermost.
        // The last layer decides the result: exec ends in kubectl, which is no ssh host, and back
        // ends in the transport itself, so neither reports the db-1 beneath.
        const QHash<QUuid, TerminalContextStack> stacks{
            {plain, {plain, transport, {}}},
            {hopped, {hopped, transport, {RuntimeContext{RuntimeContextKind::sshHost("db-1", "ops"), {}}}}},
            {exec, {exec, transport, {RuntimeContext{RuntimeContextKind::sshHost("db-1"), {}}, kubectl}}},
            {back, {back, transport, {RuntimeContext{RuntimeContextKind::sshHost("db-1"), {}}, transport}}},
            {again, {again, transport, {bastionAgain}}},
        };
        // plain, exec and back must be absent, not present with an empty name, since the whole
        // hash is compared. The user ops given for hopped does not become part of the name.
        const QHash<QUuid, QString> expected{{hopped, "db-1"}, {again, "bastion"}};
        QCOMPARE(nestedRuntimeHosts(stacks), expected);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc file included below must come after the
// class definition. Without it the meta-object that Qt Test uses to find the slots would not be
// linked.
OBRE_TEST(WorkspaceLayersTest)
#include "WorkspaceLayersTest.moc"
