/*
 * Checks the window chrome's pure rule functions without opening a window: inputs go in, and the
 * returned struct is flattened into one line of text and compared with an expected string. Qt Test
 * runs each private slot as a test. A slot with a twin ending in _data runs once per row of that
 * twin, and QFETCH reads the columns by name. The other slots build their inputs inline. Because
 * the comparison covers the whole line, a change to any printed figure or wording fails the row,
 * and the report shows the complete result.
 */
#include "TestRegistry.h"
#include "modules/ChipFill.h"
#include "app/ActivityRailItems.h"
#include "app/ChromeButtonLooks.h"
#include "app/FilesWorkspaceRules.h"
#include "app/TabStripSizing.h"
#include "app/TitleBarRules.h"

#include <QTest>

using namespace obre;

// The window chrome's rules as tables: the tab strip's figures, the title bar's parts per
// section, the rail's buttons and the files workspace's paths and lines.
class ChromeRulesTest : public QObject {
    Q_OBJECT

    static QString describe(const TabStripSizing &s)
    {
        // Flags print as 0 or 1 and whole-number widths print without decimals, which is the form
        // the rows expect. Each arg call fills the lowest-numbered marker still left, so the order
        // of the calls must match the numbering.
        return QStringLiteral(
                   "chips=%1 width=%2 overflow=%3 content=%4 viewport=%5 capacity=%6 first=%7 left=%8 right=%9")
            .arg(s.chipCount)
            .arg(s.tabWidth)
            .arg(s.isOverflowing)
            .arg(s.contentWidth)
            .arg(s.scrollerWidth)
            .arg(s.visibleTabCount)
            .arg(s.firstVisibleIndex)
            .arg(s.canScrollLeft)
            .arg(s.canScrollRight);
    }

private slots:
    void stripSizing_data()
    {
        // Column names and types must match the QFETCH calls in stripSizing. Row values must also
        // have the exact column type, which is why whole widths and offsets are written as 0.0 or
        // 740.0 and not as integers.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("split");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("expected");
        // With no width known, the chips keep the full 220 and nothing counts as overflowing,
        // although the content is wider than the zero viewport. The content is 3 × 220 plus two
        // gaps of 1, which makes 662. The capacity stays at 1 and does not drop to 0.
        QTest::newRow("not measured yet")
            << 3 << false << 0.0 << 0.0
            << "chips=3 width=220 overflow=0 content=662 viewport=0 capacity=1 first=0 left=0 right=0";
        QTest::newRow("740 points, 3 tabs: capped at 220")
            << 3 << false << 740.0 << 0.0
            << "chips=3 width=220 overflow=0 content=662 viewport=662 capacity=3 first=0 left=0 right=0";
        // At the minimum width the content is 12 × 28 plus 11 gaps, or 347, against a viewport of
        // 244, so the strip scrolls. At offset 0 there is something to the right and nothing to
        // the left.
        QTest::newRow("338 points, 12 tabs: overflows at minimum width")
            << 12 << false << 338.0 << 0.0
            << "chips=12 width=28 overflow=1 content=347 viewport=244 capacity=8 first=0 left=0 right=1";
        // A split counts as one chip whatever the number of tabs, so the content is a bare 220
        // with no gap. The next row shows that it does not need any tabs either.
        QTest::newRow("split with two tabs is one chip")
            << 2 << true << 740.0 << 0.0
            << "chips=1 width=220 overflow=0 content=220 viewport=220 capacity=1 first=0 left=0 right=0";
        QTest::newRow("split and no tabs: still one chip")
            << 0 << true << 740.0 << 0.0
            << "chips=1 width=220 overflow=0 content=220 viewport=220 capacity=1 first=0 left=0 right=0";
        // Without chips the content and the viewport are both 0, but the chip width and the
        // capacity keep usable values of 220 and 1.
        QTest::newRow("no chips")
            << 0 << false << 740.0 << 0.0
            << "chips=0 width=220 overflow=0 content=0 viewport=0 capacity=1 first=0 left=0 right=0";
        // The left limit is exclusive: an offset of exactly 2 still counts as the start, and the
        // 2.5 of the next row does not.
        QTest::newRow("offset 2 exactly: left disabled")
            << 12 << false << 338.0 << 2.0
            << "chips=12 width=28 overflow=1 content=347 viewport=244 capacity=8 first=0 left=0 right=1";
        QTest::newRow("offset 2.5: left enabled")
            << 12 << false << 338.0 << 2.5
            << "chips=12 width=28 overflow=1 content=347 viewport=244 capacity=8 first=0 left=1 right=1";
        // The furthest offset is 347 − 244 = 103, so 101 leaves exactly 2 points and the right
        // side is off; 100.5 leaves 2.5 and it is on. A chip and its gap take 29 points, so an
        // offset of 101 has passed three whole chips (87), which gives first=3.
        QTest::newRow("within 2 points of the end: right disabled")
            << 12 << false << 338.0 << 101.0
            << "chips=12 width=28 overflow=1 content=347 viewport=244 capacity=8 first=3 left=1 right=0";
        QTest::newRow("just short of the end: right enabled")
            << 12 << false << 338.0 << 100.5
            << "chips=12 width=28 overflow=1 content=347 viewport=244 capacity=8 first=3 left=1 right=1";
        // The viewport of 500 shared by 5 chips gives 100 each, between the bounds of 28 and 220.
        // The four gaps are not taken out of the share, so the content comes to 504. That is 4
        // more than the viewport, yet the strip must not be reported as overflowing.
        QTest::newRow("shared width between bounds")
            << 5 << false << 538.0 << 0.0
            << "chips=5 width=100 overflow=0 content=504 viewport=500 capacity=5 first=0 left=0 right=0";
    }

    void stripSizing()
    {
        QFETCH(int, tabs);
        QFETCH(bool, split);
        QFETCH(double, width);
        QFETCH(double, offset);
        QFETCH(QString, expected);
        QCOMPARE(describe(tabStripSizing(tabs, split, width, offset)), expected);
    }

    void chipFills()
    {
        // The first flag decides alone: when it is set, the second one changes nothing. The second
        // counts only when the first is off, and with neither set the colour is an empty string.
        QCOMPARE(chipFill(true, false), "#353535");
        QCOMPARE(chipFill(true, true), "#353535");
        QCOMPARE(chipFill(false, true), "#2A2D34");
        QCOMPARE(chipFill(false, false), QString());
    }

    void titleBar_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("sidebarVisible");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        // An empty selection means that no tab is selected; titleBar turns it into an empty
        // optional before it calls the rule.
        QTest::newRow("sessions, no tab") << "sessions" << true << ""
                                          << "slot=240 strip=tabs bottom=Toggle console right=Toggle host dashboard";
        // Compared with the row above, the kubernetes tab changes the bottom toggle and nothing
        // else.
        QTest::newRow("kubernetes tab in sessions: drawer toggle")
            << "sessions" << true << "kubernetes"
            << "slot=240 strip=tabs bottom=Toggle bottom panel right=Toggle host dashboard";
        // The section is looked at before the tab: the same kubernetes selection no longer brings
        // the drawer toggle, and the header slot narrows from 240 to 224.
        QTest::newRow("runbooksV2 wins over a kubernetes tab")
            << "runbooksV2" << true << "kubernetes"
            << "slot=224 strip=runbook bottom=Toggle Runbook bottom panel (Ctrl+J) right=Toggle Runbook Targets "
               "sidebar";
        QTest::newRow("files has the session strip")
            << "files" << true << "terminal"
            << "slot=240 strip=tabs bottom=Toggle console right=Toggle host dashboard";
        QTest::newRow("tunnels: no strip, no right toggle") << "tunnels" << true << "terminal"
                                                            << "slot=240 strip=none bottom=Toggle console right=none";
        // The bottom toggle follows the selected tab even in a section that has neither a strip
        // nor a right toggle.
        QTest::newRow("history with a kubernetes tab") << "history" << true << "kubernetes"
                                                       << "slot=240 strip=none bottom=Toggle bottom panel right=none";
        // Hiding the sidebar changes just the slot and the extra button; the strip and both
        // toggles are the same as in the first row.
        QTest::newRow("hidden sidebar: slot closed, show button")
            << "sessions" << false << ""
            << "slot=0 show strip=tabs bottom=Toggle console right=Toggle host dashboard";
    }

    void titleBar()
    {
        QFETCH(QString, section);
        QFETCH(bool, sidebarVisible);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        // The section is dereferenced without a check, so each row has to name a raw value that
        // SidebarSection knows.
        TitleBarInputs in{*fromRaw<SidebarSection>(section), sidebarVisible,
                          selected.isEmpty() ? std::nullopt : fromRaw<TabKind>(selected)};
        const TitleBarLayout l = titleBarLayout(in);
        QStringList words{"slot=" + QString::number(l.headerSlotWidth)};
        // The word appears only when the button is shown, so in the other rows its absence is part
        // of what is compared.
        if (l.showsShowSidebarButton)
            words << "show";
        words << (l.strip == TitleBarStrip::sessionTabs        ? "strip=tabs"
                      : l.strip == TitleBarStrip::runbookSteps ? "strip=runbook"
                                                               : "strip=none");
        words << "bottom=" + panelToggleTooltip(l.bottomToggle);
        // The right toggle is optional, and "none" stands for its absence. The bottom toggle is
        // present in every layout.
        words << "right=" + (l.rightToggle ? panelToggleTooltip(*l.rightToggle) : "none");
        QCOMPARE(words.join(' '), expected);
    }

    void headerToolsPerSection()
    {
        // Joins the tooltips in the order headerTools returns them, so these checks pin the order
        // of the buttons as well as their wording.
        const auto tooltips = [](SidebarSection section) {
            QStringList texts;
            for (HeaderTool tool : headerTools(section))
                texts << headerToolLook(tool).tooltip;
            return texts.join(" | ");
        };
        QCOMPARE(tooltips(SidebarSection::sessions), "Bulk Import SSH Sessions | Collapse All Groups");
        // Compared with the result for sessions and not with a literal, so the two sections have
        // to change together.
        QCOMPARE(tooltips(SidebarSection::files), tooltips(SidebarSection::sessions));
        QCOMPARE(tooltips(SidebarSection::tunnels), "Tunnel Presets | New Tunnel | Delete All Tunnels…");
        QCOMPARE(tooltips(SidebarSection::runbooks), "New Runbook");
        QCOMPARE(tooltips(SidebarSection::runbooksV2), "New Runbook | Import Scripts…");
        QCOMPARE(tooltips(SidebarSection::issues), "Rescan for Issues");
        for (SidebarSection none : {SidebarSection::monitoring, SidebarSection::history, SidebarSection::kubernetes})
            QVERIFY(headerTools(none).isEmpty());
        // The second argument selects the look for groups that are already collapsed. The calls in
        // the lambda leave it out and get "Collapse All Groups".
        QCOMPARE(headerToolLook(HeaderTool::expandCollapseGroups, true),
                 (ToolLook{"arrow.down.and.line.horizontal.and.arrow.up", "Expand All Groups"}));
        // One tunnel takes the singular noun, while the number itself is still printed.
        QCOMPARE(deleteAllTunnelsText(1), "This will permanently remove all 1 tunnel and stop any that are running.");
        QCOMPARE(deleteAllTunnelsText(3), "This will permanently remove all 3 tunnels and stop any that are running.");
        // The argument is the number of existing projects and the name takes the next number, so 3
        // projects give "New Runbook 4".
        QCOMPARE(newRunbookProjectName(0), "New Runbook 1");
        QCOMPARE(newRunbookProjectName(3), "New Runbook 4");
    }

    void railButtons()
    {
        using C = TunnelLifecycleState::Case;
        // Writes each button as its tooltip plus marks: "*" for active, "~" for running and
        // "[count colour]" for a badge. A button without marks is the bare tooltip, so a mark that
        // should not be there also fails the comparison.
        const auto describe = [](const RailInputs &in) {
            QStringList words;
            for (const RailItem &item : railItems(in)) {
                QString word = item.tooltip;
                if (item.isActive)
                    word += "*";
                if (item.isRunning)
                    word += "~";
                if (item.badgeCount)
                    word += "[" + railBadgeText(*item.badgeCount) + " " + item.badgeColor + "]";
                words << word;
            }
            return words.join(' ');
        };
        // The steps below change this one object in turn, so each expectation depends on all the
        // assignments before it. Default inputs select Sessions and show neither a running mark
        // nor a badge.
        RailInputs in;
        QCOMPARE(describe(in), "Sessions* Tunnels Runbooks Monitoring Issues History Search (Ctrl+Shift+F)");
        in.section = SidebarSection::runbooks; // the first generation has no button
        QCOMPARE(describe(in), "Sessions Tunnels Runbooks Monitoring Issues History Search (Ctrl+Shift+F)");
        in.section = SidebarSection::runbooksV2;
        const auto state = [](C c, int attempt = 0) { return TunnelLifecycleState{c, attempt, {}}; };
        // None of these three states counts as running, so Tunnels stays unmarked. Adding one
        // reconnecting tunnel to the same list is enough to mark it.
        in.tunnelStates = {state(C::starting), state(C::failed), state(C::stopped)};
        QCOMPARE(describe(in), "Sessions Tunnels Runbooks* Monitoring Issues History Search (Ctrl+Shift+F)");
        in.tunnelStates.append(state(C::reconnecting, 3));
        in.warningIssues = 3;
        QCOMPARE(describe(in),
                 "Sessions Tunnels~ Runbooks* Monitoring Issues[3 #F59E0B] History Search (Ctrl+Shift+F)");
        in.section = SidebarSection::tunnels;
        // The badge adds both kinds, 2 + 1 = 3. The number is the same as with three warnings, so
        // only the colour shows that critical issues are among them.
        in.criticalIssues = 2;
        in.warningIssues = 1;
        QCOMPARE(describe(in),
                 "Sessions Tunnels*~ Runbooks Monitoring Issues[3 #F87171] History Search (Ctrl+Shift+F)");
        in.criticalIssues = 150;
        // Index 4 is Issues in the order listed above. The item keeps the real sum, 150 + 1 = 151;
        // the cap belongs to railBadgeText, which shows 99 as it is and turns 100 into "99+".
        QCOMPARE(railItems(in).at(4).badgeCount, 151);
        QCOMPARE(railBadgeText(99), "99");
        QCOMPARE(railBadgeText(100), "99+");

        // Running wins the symbol; active takes the bar and a faint tint.
        QCOMPARE(railButtonColors(false, true, false), (RailButtonColors{"", systemGreen, "", 1}));
        // The arguments are active, running and hovered; the result holds the bar, the symbol, the
        // fill and the fill's opacity. When the button is both active and running, green replaces
        // amber in all three colours.
        QCOMPARE(railButtonColors(true, true, false), (RailButtonColors{systemGreen, systemGreen, systemGreen, 0.08}));
        // Active outranks hovered: the fill is the amber tint at 0.08 and not the solid hover grey
        // of the next check.
        QCOMPARE(railButtonColors(true, false, true), (RailButtonColors{"#F59E0B", "#F59E0B", "#F59E0B", 0.08}));
        QCOMPARE(railButtonColors(false, false, true), (RailButtonColors{"", "#E8E8E8", "#33373E", 1}));
        QCOMPARE(railButtonColors(false, false, false), (RailButtonColors{"", "#A0A0A0", "", 1}));
    }

    // The toolbar's round buttons and the section header's square ones, as "symbol colour
    // opacity size [bold] | fill [circle] | border | scale".
    void buttonLooks_data()
    {
        QTest::addColumn<QString>("button"); // "nav" or a header button's icon
        // Means enabled for "nav" and active for a header button, so false is the resting state of
        // "trash" but the disabled state of "nav".
        QTest::addColumn<bool>("enabledOrActive");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QString>("look");
        QTest::newRow("nav at rest") << "nav" << true << false << "#FFFFFF 0.68 13.5 bold | - | - | 1";
        QTest::newRow("nav hovered") << "nav" << true << true << "#FFFFFF 0.92 13.5 bold | #FFFFFF 0.1 circle | - | 1";
        // The row sets hovered, so it proves that a disabled button ignores the pointer: no fill,
        // and a symbol fainter than at rest.
        QTest::newRow("nav disabled, hovered or not") << "nav" << false << true << "#FFFFFF 0.18 13.5 bold | - | - | 1";
        QTest::newRow("trash at rest") << "trash" << false << false << "#FFFFFF 0.38 15 | - | - | 1";
        QTest::newRow("trash hovered") << "trash" << false << true << "#FFFFFF 0.82 15 | #FFFFFF 0.1 | - | 1";
        // Hovering an active button leaves the symbol alone and doubles the fill's opacity, from
        // 0.14 to 0.28.
        QTest::newRow("trash active, hovered") << "trash" << true << true << "#F59E0B 1 15 | #F59E0B 0.28 | - | 1";
        QTest::newRow("trash active") << "trash" << true << false << "#F59E0B 1 15 | #F59E0B 0.14 | - | 1";
        QTest::newRow("plus at rest") << "plus" << false << false << "#FFFFFF 0.38 16 bold | - | - | 1";
        // For "plus", hovering alone already gives the full accent look, so the active row below
        // expects the same text.
        QTest::newRow("plus hovered: accent, bordered, larger")
            << "plus" << false << true << "#F59E0B 1 16 bold | #F59E0B 0.28 | #F59E0B 0.65 | 1.08";
        QTest::newRow("plus active, hovered")
            << "plus" << true << true << "#F59E0B 1 16 bold | #F59E0B 0.28 | #F59E0B 0.65 | 1.08";
    }

    void buttonLooks()
    {
        QFETCH(QString, button);
        QFETCH(bool, enabledOrActive);
        QFETCH(bool, hovered);
        QFETCH(QString, look);
        const ChromeButtonLook l = button == "nav" ? navControlLook(enabledOrActive, hovered)
                                                   : utilButtonLook(button, enabledOrActive, hovered);
        const QString symbol = QStringLiteral("%1 %2 %3%4")
                                   .arg(l.symbolHex)
                                   .arg(l.symbolOpacity)
                                   .arg(l.symbolSize)
                                   .arg(l.boldSymbol ? " bold" : "");
        // An empty colour means that nothing is drawn, so the part becomes "-" and its opacity is
        // left out of the comparison.
        const QString fill = l.fillHex.isEmpty()
            ? QStringLiteral("-")
            : QStringLiteral("%1 %2%3").arg(l.fillHex).arg(l.fillOpacity).arg(l.roundFill ? " circle" : "");
        const QString border =
            l.borderHex.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1 %2").arg(l.borderHex).arg(l.borderOpacity);
        QCOMPARE(QStringList({symbol, fill, border, QString::number(l.scale)}).join(" | "), look);
    }

    void filesWorkspaceDiagnosticLines()
    {
        SFTPAttachment attachment;
        attachment.id = QUuid("{0a1b2c3d-0000-0000-0000-000000000000}");

        Session session;
        session.id = QUuid("{11112222-0000-0000-0000-000000000000}");
        // The name contains a format marker on purpose. The expected line keeps it unchanged,
        // which fails if the name is put into the text and a later arg call then replaces the
        // marker.
        session.name = "db %2";
        session.host = "db.internal";
        session.username = "ops";
        session.port = 2222;
        const QUuid tab("{aabbccdd-0000-0000-0000-000000000000}");
        // The null pointer is a missing attachment: each field that depends on it reads false or
        // <nil>, while the session's fields are still filled in. Ids are cut to their first eight
        // digits, in capitals.
        QCOMPARE(
            sftpPaneRenderLine(tab, true, session, nullptr, 0).line(),
            "[SFTP-DIAG-A] FilesWorkspaceView render tabId=AABBCCDD isActive=true sessionId=11112222 "
            "sessionName='db %2' sessionHost='db.internal' sessionUser='ops' sessionPort=2222 attachmentExists=false "
            "attachmentId=<nil> transportPresent=false transportDesc=<nil> transportEndpointHost='<nil>' "
            "attachmentsDictCount=0");
        // The flag alone decides between hit and miss: the tab's own id is among the keys passed
        // in, and the line still says MISS.
        QCOMPARE(sftpSelectedMountLine(tab, false, {attachment.id, tab}).line(),
                 "[SFTP-DIAG-D] selected SFTP tab mount selectedSFTPTabId=AABBCCDD lookupKey=AABBCCDD "
                 "lookupResult=MISS dictKeys=[0A1B2C3D,AABBCCDD]");
    }
};

// The class is declared in a source file, so the moc output included below has to come after it;
// without that include its meta-object code would not be built.
OBRE_TEST(ChromeRulesTest)
#include "ChromeRulesTest.moc"
