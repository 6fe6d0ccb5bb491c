#include "kubernetes/ui/drawer/KubernetesLogsPanel.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/workspace/K8sLogStreamer.h"

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A panel over a streamer of the test server's cluster; its start action follows the
// shop/db-0 pod in the chosen container, and counts how often it ran.
struct LogsFixture {
    ServedCluster served;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    K8sLogStreamer streamer{{nullptr, &audit}};
    QString pod = u"db-0"_s;
    int starts = 0;
    KubernetesLogsPanel panel{streamer, [this] {
                                  ++starts;
                                  const QString container = panel.selectedContainer();
                                  streamer.start(*served.client, u"shop"_s, pod,
                                                 container.isEmpty() ? std::nullopt : std::optional(container), 500);
                              }};

    LogsFixture() { panel.resize(520, 260); }
    QStringList shownLines() const { return panel.logList()->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
    QColor colourOf(const QString &text) const
    {
        for (QTextBlock block = panel.logList()->document()->begin(); block.isValid(); block = block.next())
            if (block.text() == text)
                return block.begin().fragment().charFormat().foreground().color();
        return {};
    }
    void log(const QString &container, const QString &line)
    {
        served.server.appendLog(u"shop"_s, u"db-0"_s, container, line);
    }
};

} // namespace

class KubernetesLogsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void containerNames_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("statuses first") << R"({"spec":{"containers":[{"name":"a"}],"initContainers":[{"name":"init"}]},
                  "status":{"containerStatuses":[{"name":"app"},{"name":"sidecar"}]}})"_ba
                                        << QStringList{u"app"_s, u"sidecar"_s};
        QTest::newRow("spec when no status is named")
            << R"({"spec":{"containers":[{"name":"a"},{"name":"b"}]},"status":{"containerStatuses":[{"ready":true}]}})"_ba
            << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("none") << R"({"metadata":{"name":"p"}})"_ba << QStringList{};
    }
    void containerNames()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, names);
        const auto pod = kube::decodeObject<kube::Pod>(json);
        QVERIFY(pod);
        QCOMPARE(logContainerNames(*pod), names);
    }

    // The search ignores case as the user's language reads it, and takes the text as typed.
    void searchMatching_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("shown");
        QTest::newRow("capitals find lower case") << u"slow checkpoint"_s << u"CHECKPOINT"_s << true;
        QTest::newRow("full case mapping") << u"Straße closed"_s << u"STRASSE"_s << true;
        QTest::newRow("full case mapping, typed") << u"STRASSE closed"_s << u"straße"_s << true;
        QTest::newRow("no search") << u"anything"_s << QString() << true;
        QTest::newRow("blanks are kept") << u"ready"_s << u" ready"_s << false;
        QTest::newRow("no pattern") << u"ready"_s << u"r.*y"_s << false;
        QTest::newRow("a dot is a dot") << u"v1.2 ready"_s << u"1.2"_s << true;
    }
    void searchMatching()
    {
        QFETCH(QString, line);
        QFETCH(QString, search);
        QFETCH(bool, shown);
        QCOMPARE(logLineMatches(line, search), shown);
    }

    // A long row wraps with 2.5 pt between its lines; every row has 1 pt above and below.
    void rowsAreSpaced()
    {
        LogsFixture f;
        f.panel.show();
        f.panel.streamButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines().size(), 1, hang);
        const QString longLine = QStringList(40, u"vacuum-progress"_s).join(u' ');
        f.log(u"postgres"_s, longLine);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines().size(), 2, hang);
        for (QTextBlock block = f.panel.logList()->document()->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat row = block.blockFormat();
            QCOMPARE(row.topMargin(), 1.0);
            QCOMPARE(row.bottomMargin(), 1.0);
            if (block.text() != longLine)
                continue;
            const QTextLayout *layout = block.layout();
            QVERIFY(layout->lineCount() > 1);
            const QTextLine first = layout->lineAt(0);
            QCOMPARE(layout->lineAt(1).y() - first.y(), first.height() + 2.5);
        }
        f.panel.streamButton()->click();
    }

    // Stream, live lines in their colours, a case-insensitive search, stop keeps the lines.
    void followsSearchesAndStops()
    {
        LogsFixture f;
        f.panel.show();
        QCOMPARE(f.panel.streamButton()->text(), u"Stream"_s);
        QCOMPARE(f.panel.pane(), KubernetesLogsPanel::Pane::empty);
        QCOMPARE(f.panel.emptyText(), u"Press Stream to load logs"_s);
        QVERIFY(!f.panel.searchBar()->isVisible());

        f.panel.streamButton()->click();
        QCOMPARE(f.starts, 1);
        QCOMPARE(f.panel.statusText(), u"Connecting…"_s);
        QCOMPARE(f.panel.streamButton()->text(), u"Stop"_s);
        // The tint follows the live stream alone: still green while connecting.
        const auto tint = [&] {
            const QString sheet = f.panel.streamButton()->styleSheet();
            const qsizetype at = sheet.indexOf(u"color: "_s);
            return at < 0 ? QString() : sheet.mid(at + 7, 7).toUpper();
        };
        QCOMPARE(tint(), u"#34C759"_s);
        QCOMPARE(f.panel.pane(), KubernetesLogsPanel::Pane::loading);
        // Both say so with a turning spinner: the toolbar's at 0.55 of the platform's 20 points,
        // the pane's at 0.7.
        QList<int> spinners;
        for (const QWidget *spinner : f.panel.findChildren<QWidget *>(u"K8sLogsSpinner"_s))
            if (spinner->isVisibleTo(&f.panel))
                spinners << spinner->width();
        std::ranges::sort(spinners);
        QCOMPARE(spinners, (QList<int>{11, 14}));
        QTRY_VERIFY_WITH_TIMEOUT(f.streamer.isStreaming(), hang);
        QCOMPARE(f.panel.statusText(), u"Live"_s);
        QCOMPARE(tint(), u"#F87171"_s);
        QCOMPARE(f.panel.emptyText(), u"Waiting for log output…"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines(), QStringList{u"database system is ready to accept connections"_s},
                                  hang);
        QCOMPARE(f.panel.pane(), KubernetesLogsPanel::Pane::list);
        QVERIFY(f.panel.searchBar()->isVisible());

        f.log(u"postgres"_s, u"FATAL: role missing"_s);
        f.log(u"postgres"_s, u"warning: slow checkpoint"_s);
        f.log(u"postgres"_s, u"<b>checkpoint</b> complete"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines().size(), 4, hang);
        QCOMPARE(f.colourOf(u"FATAL: role missing"_s), QColor(u"#F87171"_s));
        QCOMPARE(f.colourOf(u"warning: slow checkpoint"_s), QColor(u"#F59E0B"_s));
        QCOMPARE(f.colourOf(u"<b>checkpoint</b> complete"_s), QColor(u"#C8D3E0"_s)); // shown as typed
        saveShot(f.panel, u"logs-live"_s);

        QVERIFY(!f.panel.clearSearchButton()->isVisible());
        QTest::keyClicks(f.panel.searchField(), u"CHECKPOINT"_s);
        QCOMPARE(f.shownLines(), (QStringList{u"warning: slow checkpoint"_s, u"<b>checkpoint</b> complete"_s}));
        QVERIFY(f.panel.clearSearchButton()->isVisible());
        saveShot(f.panel, u"logs-search"_s);
        // New lines go through the search as they arrive.
        f.log(u"postgres"_s, u"autovacuum"_s);
        f.log(u"postgres"_s, u"checkpoint starting"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines().size(), 3, hang);
        QCOMPARE(f.shownLines().last(), u"checkpoint starting"_s);

        f.panel.setSearch(u"no such text"_s);
        QCOMPARE(f.panel.pane(), KubernetesLogsPanel::Pane::list); // an empty list, not the empty pane
        QVERIFY(f.shownLines().isEmpty());
        f.panel.setSearch(u" "_s);
        QVERIFY(f.panel.clearSearchButton()->isVisible());
        f.panel.clearSearchButton()->click();
        QCOMPARE(f.panel.search(), QString());
        QCOMPARE(f.shownLines().size(), 6);

        f.panel.streamButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.served.server.openLogFollows(), 0, hang);
        QCOMPARE(f.panel.streamButton()->text(), u"Stream"_s);
        QCOMPARE(f.panel.statusText(), QString());
        QCOMPARE(f.shownLines().size(), 6);
    }

    // The picker shows for two containers; a change restarts only an open stream, for the new container.
    void containerChoiceRestartsAnOpenStream()
    {
        LogsFixture f;
        f.log(u"sidecar"_s, u"sidecar ready"_s);
        f.panel.show();
        f.panel.setContainers({u"postgres"_s}, u"postgres"_s);
        QVERIFY(!f.panel.containerPicker()->isVisible());
        f.panel.setContainers({u"postgres"_s, u"sidecar"_s}, u"postgres"_s);
        QVERIFY(f.panel.containerPicker()->isVisible());

        f.panel.containerPicker()->setCurrentIndex(1);
        emit f.panel.containerPicker()->activated(1);
        QCOMPARE(f.panel.selectedContainer(), u"sidecar"_s);
        QCOMPARE(f.starts, 0); // idle: waits for Stream

        f.panel.streamButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines(), QStringList{u"sidecar ready"_s}, hang);
        f.panel.containerPicker()->setCurrentIndex(0);
        emit f.panel.containerPicker()->activated(0);
        QCOMPARE(f.starts, 2);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines(), QStringList{u"database system is ready to accept connections"_s},
                                  hang);
        QTRY_COMPARE_WITH_TIMEOUT(f.served.server.openLogFollows(), 1, hang);
    }

    // A failure shows its text with Reconnect, over the lines collected; stopping while
    // connecting returns to Stream.
    void failureOffersReconnect()
    {
        LogsFixture f;
        f.pod = u"gone"_s;
        f.panel.show();
        f.panel.streamButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.panel.pane(), KubernetesLogsPanel::Pane::error, hang);
        QVERIFY2(f.panel.errorText().startsWith(u"HTTP 404"_s), qPrintable(f.panel.errorText()));
        QCOMPARE(f.panel.streamButton()->text(), u"Stream"_s);
        saveShot(f.panel, u"logs-error"_s);

        f.pod = u"db-0"_s;
        f.panel.reconnectButton()->click();
        QCOMPARE(f.starts, 2);
        QCOMPARE(f.panel.pane(), KubernetesLogsPanel::Pane::loading);
        QCOMPARE(f.panel.streamButton()->text(), u"Stop"_s);
        f.panel.streamButton()->click();
        QCOMPARE(f.panel.streamButton()->text(), u"Stream"_s);
        QCOMPARE(f.panel.statusText(), QString());
    }

    // Past the cap the oldest rows go with the oldest lines, the search applied.
    void capDropsTheOldestRows()
    {
        LogsFixture f;
        f.streamer.setLineCap(4);
        f.panel.setSearch(u"even"_s);
        f.panel.streamButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.streamer.isStreaming(), hang);
        for (int i = 1; i <= 9; ++i)
            f.log(u"postgres"_s, u"line %1 %2"_s.arg(i).arg(i % 2 ? u"odd"_s : u"even"_s));
        QTRY_COMPARE_WITH_TIMEOUT(f.streamer.lines().size(), 4, hang);
        QTRY_COMPARE_WITH_TIMEOUT(f.streamer.lines().last(), u"line 9 odd"_s, hang);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines(), (QStringList{u"line 6 even"_s, u"line 8 even"_s}), hang);
        f.panel.setSearch({});
        QCOMPARE(f.shownLines(), (QStringList{u"line 6 even"_s, u"line 7 odd"_s, u"line 8 even"_s, u"line 9 odd"_s}));
    }

    // A burst far past the cap, arriving in many batches between two frames of the list:
    // the rows end as exactly the kept lines under the search, oldest first.
    void burstPastTheCapKeepsTheNewestInOrder()
    {
        LogsFixture f;
        f.streamer.setLineCap(1000);
        f.panel.setSearch(u"even"_s);
        f.panel.show();
        f.panel.streamButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.streamer.isStreaming(), hang);
        for (int i = 1; i <= 6000; ++i)
            f.log(u"postgres"_s, u"line %1 %2"_s.arg(i).arg(i % 2 ? u"odd"_s : u"even"_s));
        // Until the first batch arrives there is no last line to read.
        QTRY_VERIFY_WITH_TIMEOUT(!f.streamer.lines().isEmpty() && f.streamer.lines().last() == u"line 6000 even"_s, hang);
        QStringList expected;
        for (int i = 5002; i <= 6000; i += 2)
            expected << u"line %1 even"_s.arg(i);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines(), expected, hang);
        f.panel.setSearch({});
        QTRY_COMPARE_WITH_TIMEOUT(f.shownLines().size(), 1000, hang);
        QCOMPARE(f.shownLines().first(), u"line 5001 odd"_s);
    }
};

OBRE_TEST(KubernetesLogsPanelTest)
#include "KubernetesLogsPanelTest.moc"
