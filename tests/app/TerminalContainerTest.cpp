#include "AppTestSupport.h"
#include "DiagnosticCapture.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "app/ui/TerminalStackView.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalTabView.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPointer>
#include <QTest>

#include <csignal>

using namespace obre;

namespace {

QString containerScreenText(const TerminalView &view)
{
    const TerminalScreen &s = view.engine().screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
}

// The stack with a stand-in for the terminal tabs: it counts what it makes.
struct FakeTerminalStack {
    QList<QUuid> made;
    TerminalStackView stack{[this](const Session &session, QWidget *parent) {
        made << session.id;
        auto *pane = new QWidget(parent);
        pane->setObjectName(session.id.toString());
        return pane;
    }};
    TerminalStackInputs inputs;

    void open(const Session &session)
    {
        inputs.terminalTabs << WorkspaceTab::make(session.id, session, TabKind::terminal);
        inputs.hasAnyTabs = true;
        inputs.selectedTabId = session.id;
        stack.setInputs(inputs);
    }
    void select(const QUuid &id)
    {
        inputs.selectedTabId = id;
        stack.setInputs(inputs);
    }
    void setTokens(const QHash<QUuid, QUuid> &tokens)
    {
        inputs.reconnectTokens = tokens;
        stack.setInputs(inputs);
    }
    void close(const QUuid &id)
    {
        inputs.terminalTabs.removeIf([&](const WorkspaceTab &tab) { return tab.id == id; });
        stack.setInputs(inputs);
    }
    // Runs the layout pass that size changes have queued.
    void settle() { QCoreApplication::sendPostedEvents(&stack, QEvent::MetaCall); }
};

// The text of each "[HZOOM] CONTAINER Δt=… " line after its time, and forgets them.
QStringList containerTexts(QStringList &lines)
{
    QStringList found;
    for (const QString &line : std::as_const(lines)) {
        const qsizetype at = line.indexOf(u' ', line.indexOf(QStringLiteral("\u0394t=")));
        found << line.mid(at + 1);
    }
    lines.clear();
    return found;
}

} // namespace

// One terminal per open terminal tab: tab switches never make or end one; a new reconnect
// token remakes only its own; closing a tab ends its terminal.
class TerminalContainerTest : public QObject {
    Q_OBJECT
private slots:
    void reconcilesTerminalsWithTheOpenTabs()
    {
        FakeTerminalStack f;
        const Session a = apptest::localSession("a"), b = apptest::localSession("b");
        f.open(a);
        f.open(b);
        QPointer<QWidget> paneA = f.stack.pane(a.id), paneB = f.stack.pane(b.id);
        for (int i = 0; i < 3; ++i) {
            f.select(a.id);
            f.select(b.id);
        }
        QCOMPARE(f.made, (QList<QUuid>{a.id, b.id}));

        // A new token remakes A only; the same token again, and a token that goes away, change nothing.
        const QUuid first = QUuid::createUuid();
        f.setTokens({{a.id, first}});
        QVERIFY(!paneA);
        QCOMPARE(f.made.size(), 3);
        QCOMPARE(f.made.last(), a.id);
        paneA = f.stack.pane(a.id);
        const QUuid second = QUuid::createUuid();
        f.setTokens({{a.id, first}, {b.id, second}}); // B's first token: remade
        QCOMPARE(f.made.size(), 4);
        paneB = f.stack.pane(b.id);
        f.setTokens({{b.id, second}});
        f.setTokens({{b.id, second}});
        QVERIFY(paneA && paneB);
        QCOMPARE(f.made.size(), 4);

        // Closing A ends its terminal; opening it again makes a new one.
        f.close(a.id);
        QVERIFY(!paneA);
        QVERIFY(!f.stack.pane(a.id));
        f.open(a);
        QCOMPARE(f.made.size(), 5);
        QVERIFY(paneB);
    }

    // An area, or a split pane, under 32 points in either direction is not laid out: the
    // terminals keep their frames (their shells are not told to reflow to a sliver) and their
    // shown state until the area grows again.
    void tooSmallAnAreaLeavesTheTerminalsAsTheyAre()
    {
        FakeTerminalStack f;
        f.stack.resize(800, 600);
        f.stack.show();
        const Session a = apptest::localSession("a"), b = apptest::localSession("b");
        f.open(a);
        f.open(b);
        QWidget *paneA = f.stack.pane(a.id);
        QWidget *paneB = f.stack.pane(b.id);
        QCOMPARE(paneB->geometry(), QRect(0, 0, 800, 600));
        QVERIFY(paneB->isVisible() && !paneA->isVisible());

        for (const QSize tiny : {QSize(20, 600), QSize(800, 31)}) {
            f.stack.resize(tiny);
            f.settle();
            f.select(a.id); // not carried out while the area is too small
            QCOMPARE(paneB->geometry(), QRect(0, 0, 800, 600));
            QVERIFY(paneB->isVisible() && !paneA->isVisible());
            f.select(b.id);
        }

        f.stack.resize(800, 600);
        f.settle();
        QVERIFY(paneB->isVisible() && !paneA->isVisible());

        // Split panes that would be 22 points high are left alone too.
        f.inputs.splitState = SplitPaneState{SplitPaneMode::terminal, a.id, b.id, 0.5};
        f.stack.setInputs(f.inputs);
        QVERIFY(paneA->isVisible() && paneB->isVisible());
        const QRect left = paneA->geometry(), right = paneB->geometry();
        QCOMPARE(right.height(), 600 - 28);
        f.stack.resize(800, 50);
        f.settle();
        QCOMPARE(paneA->geometry(), left);
        QCOMPARE(paneB->geometry(), right);

        f.stack.resize(800, 400);
        f.settle();
        QCOMPARE(paneA->geometry().top(), 28);
        QCOMPARE(paneB->geometry().height(), 400 - 28);
    }

    // Where no terminal is shown (the selected tab is not a terminal tab) the area behind the
    // terminals shows its own dark colour.
    void areaBehindTheTerminalsIsDark()
    {
        FakeTerminalStack f;
        f.stack.resize(400, 300);
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        f.open(apptest::localSession("a"));
        f.select(QUuid::createUuid());
        QVERIFY(!f.stack.pane(f.inputs.terminalTabs.first().id)->isVisible());
        const QImage image = f.stack.grab().toImage();
        QCOMPARE(image.pixelColor(200, 150).name(), QColor::fromRgbF(0.04f, 0.05f, 0.07f).name());
    }

    // Hiding a terminal leaves its frame where it was: a split side hidden behind a third tab,
    // or a tab switched away from, is not resized to the whole area, also when the area changes.
    void hiddenTerminalsKeepTheirFrames()
    {
        FakeTerminalStack f;
        f.stack.resize(1000, 700);
        f.stack.show();
        const Session a = apptest::localSession("a"), b = apptest::localSession("b"), c = apptest::localSession("c");
        f.open(a);
        f.open(b);
        f.inputs.splitState = SplitPaneState{SplitPaneMode::terminal, a.id, b.id, 0.5};
        f.select(a.id);
        QWidget *paneA = f.stack.pane(a.id);
        QWidget *paneB = f.stack.pane(b.id);
        QCOMPARE(paneA->geometry(), QRect(0, 28, 500, 672));
        QCOMPARE(paneB->geometry(), QRect(508, 28, 492, 672));

        f.open(c);
        QWidget *paneC = f.stack.pane(c.id);
        QVERIFY(paneC->isVisible() && !paneA->isVisible() && !paneB->isVisible());
        QCOMPARE(paneC->geometry(), QRect(0, 0, 1000, 700));
        QCOMPARE(paneA->geometry(), QRect(0, 28, 500, 672));
        QCOMPARE(paneB->geometry(), QRect(508, 28, 492, 672));

        f.stack.resize(900, 700);
        f.settle();
        QCOMPARE(paneC->geometry(), QRect(0, 0, 900, 700));
        QCOMPARE(paneA->geometry(), QRect(0, 28, 500, 672));
        QCOMPARE(paneB->geometry(), QRect(508, 28, 492, 672));
    }

    // With the zoom trace on, every configuration, size change and layout pass is written, each
    // shown terminal's frame with it: written when it moved, skipped when it stayed.
    void tracesConfigurationsAndLayoutPasses()
    {
        FakeTerminalStack f;
        f.stack.resize(800, 600);
        f.stack.show();
        const Session a = apptest::localSession("a");
        QStringList lines;
        QLoggingCategory::setFilterRules(QStringLiteral("obre.terminal.zoom.info=true"));
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        std::optional<test::TaggedLineCapture> capture(std::in_place, u"HZOOM", lines);
        const auto texts = [&] { return containerTexts(lines); };
        f.settle();
        texts();
        f.open(a);
        QStringList written = texts();
        const QString id = a.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        QCOMPARE(written.value(0), QStringLiteral("setConfiguration  sessions=1 selectedTabId=%1 split=N totalSize=800x600").arg(id));
        QVERIFY(written.contains(QStringLiteral("scheduleLayoutPass called originator=TerminalContainerNSView.setConfiguration")));
        QVERIFY(!written.filter(QStringLiteral("scheduleLayoutPass STACK:\n  [ 0] ")).isEmpty());
        QVERIFY(written.contains(QStringLiteral("layoutTerminals.IN  bounds=800x600 children=1")));
        QVERIFY(written.filter(QRegularExpression(QStringLiteral("^tv=[0-9a-f]{4} tv.frame.IN  pt=0.00 cols=0 rows=0 old=\\d+x\\d+ new=800x600 "))).size() == 1);
        QVERIFY(written.filter(QRegularExpression(QStringLiteral("^tv=[0-9a-f]{4} tv.frame.OUT pt=0.00 cols=0\u21920 rows=0\u21920 frame=800x600$"))).size() == 1);
        QCOMPARE(written.mid(written.size() - 2), (QStringList{"layoutTerminals.OUT", "performLayoutPass.OUT"}));

        // The same inputs again: a pass that only skips.
        f.select(a.id);
        written = texts();
        QVERIFY(written.value(0).startsWith(QStringLiteral("window model update")));
        // A later update is asked for through the window model's update bridge.
        QVERIFY(written.contains(QStringLiteral("scheduleLayoutPass called originator=window-model-update-bridge")));
        QCOMPARE(written.filter(QStringLiteral("tv.frame.SKIP")).size(), 1);
        QVERIFY(written.filter(QStringLiteral("tv.frame.IN")).isEmpty());

        f.stack.resize(900, 600);
        f.settle();
        written = texts();
        QCOMPARE(written.value(0), QStringLiteral("setFrameSize  old=800x600 new=900x600"));
        QVERIFY(written.contains(QStringLiteral("scheduleLayoutPass called originator=TerminalContainerNSView.setFrameSize")));
        QCOMPARE(written.filter(QStringLiteral("tv.frame.IN")).filter(QStringLiteral("new=900x600")).size(), 1);

        QLoggingCategory::setFilterRules(QString());
        f.stack.resize(700, 600);
        f.settle();
        QVERIFY(texts().isEmpty());
    }

    // Size changes that come before the queued pass runs join it: one pass for ten of them,
    // each request still written. A configuration is laid out at once, in place of the queued
    // pass. A stack whose window was never shown places nothing.
    void sizeChangesJoinOneQueuedPass()
    {
        FakeTerminalStack f;
        f.stack.resize(800, 600);
        f.stack.show();
        const Session a = apptest::localSession("a");
        f.open(a);
        f.settle();
        QWidget *pane = f.stack.pane(a.id);
        QStringList lines;
        QLoggingCategory::setFilterRules(QStringLiteral("obre.terminal.zoom.info=true"));
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        test::TaggedLineCapture capture(u"HZOOM", lines);

        for (int i = 1; i <= 10; ++i)
            f.stack.resize(800 + 10 * i, 600);
        QCOMPARE(pane->geometry(), QRect(0, 0, 800, 600));
        f.settle();
        QStringList written = containerTexts(lines);
        const QStringList requests = written.filter(QStringLiteral("scheduleLayoutPass called"));
        QCOMPARE(requests.size(), 10);
        QCOMPARE(requests.filter(QStringLiteral(" (coalesced \u2014 already pending) ")).size(), 9);
        QCOMPARE(written.filter(QStringLiteral("scheduleLayoutPass STACK:")).size(), 10);
        QCOMPARE(written.count(QStringLiteral("performLayoutPass.IN  window=Y")), 1);
        QCOMPARE(pane->geometry(), QRect(0, 0, 900, 600));

        f.stack.resize(700, 600);
        f.select(a.id);
        QCOMPARE(pane->geometry(), QRect(0, 0, 700, 600));
        f.settle();
        written = containerTexts(lines);
        QCOMPARE(written.count(QStringLiteral("performLayoutPass.IN  window=Y")), 1);

        FakeTerminalStack unshown;
        unshown.stack.resize(800, 600);
        unshown.open(a);
        unshown.settle();
        written = containerTexts(lines);
        QVERIFY(written.contains(QStringLiteral("performLayoutPass.IN  window=N")));
        QVERIFY(written.contains(QStringLiteral("performLayoutPass.OUT (skipped \u2014 no window)")));
        QVERIFY(!written.contains(QStringLiteral("layoutTerminals.OUT")));
        QVERIFY(unshown.stack.pane(a.id)->geometry() != QRect(0, 0, 800, 600));
        unshown.stack.show();
        unshown.settle();
        QCOMPARE(unshown.stack.pane(a.id)->geometry(), QRect(0, 0, 800, 600));
    }

    // Real shells in the window: switching tabs while the theme changes keeps every bash (same
    // pid, same view). Open terminals keep the colours they were made with; a terminal opened
    // afterwards takes the theme chosen last.
    void shellsKeepRunningAcrossSwitchesWhileTheThemeChanges()
    {
        ContentView view(apptest::makeAppState(), nullptr, ContentView::Options{});
        view.resize(1000, 640);
        view.show();
        AppState &state = view.appState();
        const Session a = apptest::localSession("a"), b = apptest::localSession("b"), c = apptest::localSession("c");
        const auto terminal = [&](const Session &s) -> PasswordAwareTerminalView * {
            QWidget *pane = view.terminalStack().pane(s.id);
            auto *tab = pane ? pane->findChild<TerminalTabView *>() : nullptr;
            return tab ? tab->terminalView() : nullptr;
        };
        TerminalPreferences &preferences = apptest::root().terminalPreferences();
        const auto restore = qScopeGuard([&] { preferences.setThemeId("iterm2.default"); });
        preferences.setThemeId("solarized.dark");
        const TerminalTheme first = TerminalTheme::theme("solarized.dark", {});
        apptest::openTerminalTab(state, a);
        apptest::openTerminalTab(state, b);
        QTRY_VERIFY_WITH_TIMEOUT(terminal(a) && terminal(b), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(terminal(a)->processId() > 0 && terminal(b)->processId() > 0, 60000);
        const QPointer<PasswordAwareTerminalView> viewA = terminal(a), viewB = terminal(b);
        const pid_t pidA = viewA->processId(), pidB = viewB->processId();

        const QStringList themes = {"one.dark", "snazzy", "tokyo.night"};
        for (const QString &id : themes) {
            state.openSession(id == "snazzy" ? b : a);
            preferences.setThemeId(id);
            for (PasswordAwareTerminalView *terminalView : {viewA.data(), viewB.data()}) {
                QVERIFY(terminalView);
                QCOMPARE(terminalView->backgroundColor(), first.background.toRgb());
                QCOMPARE(terminalView->paletteColor(1), first.ansi.at(1).toRgb());
            }
            QCOMPARE(terminal(a), viewA.data());
            QCOMPARE(terminal(b), viewB.data());
            QCOMPARE(viewA->processId(), pidA);
            QCOMPARE(viewB->processId(), pidB);
            QVERIFY(::kill(pidA, 0) == 0 && ::kill(pidB, 0) == 0);
        }
        const TerminalTheme last = TerminalTheme::theme("tokyo.night", {});
        QVERIFY(last.background.toRgb() != first.background.toRgb());
        apptest::openTerminalTab(state, c);
        QTRY_VERIFY_WITH_TIMEOUT(terminal(c), 60000);
        QCOMPARE(terminal(c)->backgroundColor(), last.background.toRgb());
        QCOMPARE(terminal(c)->paletteColor(1), last.ansi.at(1).toRgb());

        // The shell still answers, in colour.
        viewA->sendText(
            "printf '\\033[31mred \\033[32mgreen \\033[34mblue \\033[35mmagenta\\033[0m %s\\n' ok-$((6*7))\n");
        QTRY_VERIFY_WITH_TIMEOUT(containerScreenText(*viewA).contains("ok-42"), 60000);
        const QString folder = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            view.grab().save(QDir(folder).filePath("themed-terminal.png"));
    }
};

OBRE_TEST(TerminalContainerTest)
#include "TerminalContainerTest.moc"
