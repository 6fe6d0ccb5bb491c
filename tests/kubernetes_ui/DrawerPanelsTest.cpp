#include "RunProgram.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/drawer/K8sDebugTab.h"
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "logging/AuditLogStore.h"
#include "platform/ui/OBRETimeText.h"
#include "platform/ui/Symbols.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBrowser>
#include <QTimeZone>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace drawertest {

// Listens where it is told and says so, as kubectl does, until it is stopped.
constexpr const char *listeningKubectl = R"PY(#!/usr/bin/env python3
import socket, sys, time
local, remote = sys.argv[-1].split(":")
server = socket.socket()
server.bind(("127.0.0.1", int(local)))
server.listen(4)
print("Forwarding from 127.0.0.1:%s -> %s" % (local, remote), flush=True)
while True:
    time.sleep(1)
)PY";

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QJsonObject eventJson(const char *type, const char *name)
{
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("Event")},
                       {QStringLiteral("type"), QLatin1StringView(type)},
                       {QStringLiteral("reason"), QStringLiteral("Pulled")},
                       {QStringLiteral("involvedObject"), QJsonObject{{QStringLiteral("name"), QLatin1StringView(name)}}}};
}


// The drawer's Events, Activity, Port Forwards and Debug tabs.
class DrawerPanelsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private slots:
    // The seven tabs in bar order, each titled with its raw value (read back exactly, case
    // and all) and drawn with an icon of the set.
    void tabVocabulary()
    {
        QVERIFY(Symbols::registerIconResource());
        QStringList titles;
        for (const K8sDrawerTab tab : allK8sDrawerTabs) {
            titles << title(tab);
            QCOMPARE(k8sDrawerTabFromRaw(title(tab)), std::optional(tab));
            QVERIFY2(QFile::exists(Symbols::resourcePath(icon(tab))), qPrintable(icon(tab)));
        }
        QCOMPARE(titles, (QStringList{"Activity", "Logs", "Exec", "YAML", "Events", "Port Forwards", "Debug"}));
        QCOMPARE(k8sDrawerTabFromRaw(QStringLiteral("logs")), std::nullopt);
        QCOMPARE(k8sDrawerTabFromRaw(QStringLiteral("Port forwards")), std::nullopt);
    }

    // The newest 100 events, newest first, one line each; "No events" without any.
    void eventsPanel()
    {
        WorkspaceFixture f;
        // 150 events seven seconds apart, in arrival order oldest first.
        QJsonArray timed;
        for (int i = 0; i < 150; ++i) {
            QJsonObject e = eventJson(i % 2 ? "Warning" : "Normal", "web-1");
            e[QStringLiteral("metadata")] = QJsonObject{{QStringLiteral("name"), QStringLiteral("e%1").arg(i)},
                                                        {QStringLiteral("uid"), QStringLiteral("ev-%1").arg(i)}};
            e[QStringLiteral("lastTimestamp")] =
                QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc()).addSecs(i * 7).toString(Qt::ISODate);
            e[QStringLiteral("message")] = QStringLiteral("event %1\nsecond line").arg(i);
            timed.append(e);
        }
        f.store.mergeListing(f.record.id, fixtureObjects<kube::KubeEvent>(timed));
        KubernetesEventsPanel panel(f.record.id, f.store);
        QCOMPARE(panel.list()->rowCount(), KubernetesEventsPanel::maxShown);
        const QStringList newest = panel.list()->rowTexts(0);
        QCOMPARE(newest.value(0), "web-1");
        QCOMPARE(newest.value(1), "Pulled");
        QCOMPARE(newest.value(2), "event 149\nsecond line"); // drawn on one line
        QCOMPARE(panel.list()->rowTexts(99).value(2), "event 50\nsecond line");
        QCOMPARE(panel.list()->row(0)->layout()->contentsMargins(), QMargins(14, 5, 14, 5));
        // A message of two lines takes the height of one: the row is as tall as its reason.
        const QWidget *reason = panel.list()->row(0)->layout()->itemAt(2)->widget();
        QCOMPARE(panel.list()->row(0)->sizeHint().height(), reason->sizeHint().height() + 10);
        // The age is as of the rebuild (it does not tick), the full date and time in its tooltip.
        const auto *age = panel.list()->row(0)->findChild<OBRETimeText *>();
        QVERIFY(age);
        QCOMPARE(age->value().style, OBRETime::Style::relativeShort);
        QVERIFY(!age->refreshes());
        QCOMPARE(age->toolTip(),
                 OBRETime::fullText(QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc()).addSecs(149 * 7)));
        panel.resize(1000, 300);
        saveShot(panel, QStringLiteral("drawer-events"));

        KubernetesEventsPanel none(QUuid::createUuid(), f.store);
        QVERIFY(none.showsEmptyState());
        QCOMPARE(none.findChild<QLabel *>(QStringLiteral("K8sDrawerEmptyText"))->text(), "No events");
    }

    // The age reads the last sighting, else the first; with neither, or a text that is no
    // time, it shows the placeholder dash. The ages are as of the last rebuild.
    void eventAgeFallsBackToTheFirstSighting()
    {
        WorkspaceFixture f;
        QJsonObject firstOnly = eventJson("Normal", "web-1");
        firstOnly[QStringLiteral("metadata")] = QJsonObject{{QStringLiteral("name"), QStringLiteral("first")},
                                                            {QStringLiteral("uid"), QStringLiteral("ev-first")}};
        firstOnly[QStringLiteral("firstTimestamp")] = QStringLiteral("2026-12-01T08:00:00Z");
        QJsonObject garbled = eventJson("Normal", "web-2");
        garbled[QStringLiteral("metadata")] = QJsonObject{{QStringLiteral("name"), QStringLiteral("garbled")},
                                                          {QStringLiteral("uid"), QStringLiteral("ev-garbled")}};
        garbled[QStringLiteral("lastTimestamp")] = QStringLiteral("yesterday");
        f.store.mergeListing(f.record.id, fixtureObjects<kube::KubeEvent>(QJsonArray{firstOnly, garbled}));
        KubernetesEventsPanel panel(f.record.id, f.store);
        QCOMPARE(panel.list()->rowCount(), 2);
        QHash<QString, const OBRETimeText *> ages;
        for (int i = 0; i < 2; ++i)
            ages.insert(panel.list()->rowTexts(i).value(0), panel.list()->row(i)->findChild<OBRETimeText *>());
        QVERIFY(ages.value(QStringLiteral("web-1")) && ages.value(QStringLiteral("web-2")));
        QCOMPARE(ages.value(QStringLiteral("web-1"))->value().date,
                 std::optional(QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc())));
        QCOMPARE(ages.value(QStringLiteral("web-2"))->value().date, std::nullopt);
        QCOMPARE(ages.value(QStringLiteral("web-2"))->text(), QStringLiteral("\u2014"));

        // Any change the store makes to the cluster rebuilds the rows, and so their ages.
        const QPointer<QWidget> before = panel.list()->row(0);
        K8sKindLoad loaded;
        loaded.state = K8sKindLoad::State::loaded;
        f.store.setKindLoad(f.record.id, K8sResource::pods, loaded);
        QTRY_VERIFY_WITH_TIMEOUT(before.isNull() || panel.list()->row(0) != before.data(), hang);
        QCOMPARE(panel.list()->rowCount(), 2);
    }

    // Only the type "Warning", exactly so written, gives the amber dot; the columns keep their
    // widths when the object or the reason is absent.
    void eventSeverityDotAndColumns()
    {
        WorkspaceFixture f;
        QJsonArray events;
        const QStringList types{QStringLiteral("Warning"), QStringLiteral("Normal"), QStringLiteral("warning"),
                                QString()};
        for (int i = 0; i < types.size(); ++i) {
            QJsonObject e = eventJson("", QStringLiteral("obj-%1").arg(i).toLatin1().constData());
            if (types[i].isEmpty())
                e.remove(QStringLiteral("type"));
            else
                e[QStringLiteral("type")] = types[i];
            e[QStringLiteral("metadata")] = QJsonObject{{QStringLiteral("name"), QStringLiteral("t%1").arg(i)},
                                                        {QStringLiteral("uid"), QStringLiteral("ev-t%1").arg(i)}};
            e[QStringLiteral("lastTimestamp")] =
                QDateTime(QDate(2026, 12, 1), QTime(8, 0), QTimeZone::utc()).addSecs(-i).toString(Qt::ISODate);
            events.append(e);
        }
        QJsonObject bare{{QStringLiteral("kind"), QStringLiteral("Event")},
                         {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("name"), QStringLiteral("bare")},
                                                                  {QStringLiteral("uid"), QStringLiteral("ev-bare")}}},
                         {QStringLiteral("message"), QStringLiteral("no object")},
                         {QStringLiteral("lastTimestamp"), QStringLiteral("2026-11-30T08:00:00Z")}};
        events.append(bare);
        f.store.mergeListing(f.record.id, fixtureObjects<kube::KubeEvent>(events));
        KubernetesEventsPanel panel(f.record.id, f.store);
        panel.resize(1000, 300);
        QCOMPARE(panel.list()->rowCount(), 5);
        const auto dotColour = [&](int row) {
            QWidget *dot = panel.list()->row(row)->layout()->itemAt(0)->widget();
            return dot->grab().toImage().pixelColor(2, 2).name();
        };
        QCOMPARE(dotColour(0), QStringLiteral("#f59e0b"));
        for (int row : {1, 2, 3, 4})
            QVERIFY2(dotColour(row) == QStringLiteral("#6e6e6e"), qPrintable(panel.list()->rowTexts(row).join(u'|')));
        // The texts of a warning are coloured like any other's.
        const auto texts = [&](int row) {
            QStringList colours;
            for (int i = 1; i <= 3; ++i) {
                auto *label = qobject_cast<QLabel *>(panel.list()->row(row)->layout()->itemAt(i)->widget());
                colours << label->palette().color(QPalette::WindowText).name();
            }
            return colours;
        };
        QCOMPARE(texts(0), (QStringList{"#e8e8e8", "#6e6e6e", "#a0a0a0"}));
        QCOMPARE(texts(0), texts(1));
        const QStringList bareTexts = panel.list()->rowTexts(4);
        QCOMPARE(bareTexts.mid(0, 3), (QStringList{QString(), QString(), QStringLiteral("no object")}));
        QLayout *line = panel.list()->row(4)->layout();
        QCOMPARE(line->itemAt(1)->widget()->width(), 140);
        QCOMPARE(line->itemAt(2)->widget()->width(), 100);
    }

    // Every cluster's operations, newest first, until the service drops them.
    void activityPanel()
    {
        K8sOperations operations;
        operations.setLingerMs(0);
        qint64 ahead = 0;
        KubernetesActivityPanel panel(operations, nullptr,
                                      [&ahead] { return QDateTime::currentDateTimeUtc().addSecs(ahead); });
        panel.show();
        QVERIFY(panel.showsEmptyState());
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("K8sDrawerEmptyText"))->text(), "No recent operations");
        const QUuid first = operations.begin(QStringLiteral("Cordon node-a"), QStringLiteral("Node"),
                                             QStringLiteral("node-a"));
        const QUuid second =
            operations.begin(QStringLiteral("Delete Pod db-0"), QStringLiteral("Pod"), QStringLiteral("db-0"));
        QCOMPARE(panel.list()->rowCount(), 2);
        QCOMPARE(panel.list()->rowTexts(0).mid(0, 2), (QStringList{"Delete Pod db-0", "db-0"}));
        panel.resize(700, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::sendPostedEvents();
        saveShot(panel, QStringLiteral("drawer-activity-running"));
        // The start reads as the time elapsed and follows the clock, without the rows (and their
        // spinners) being made again.
        QCOMPARE(panel.list()->rowTexts(0).value(2), QStringLiteral("just now"));
        QWidget *row = panel.list()->row(0);
        ahead = 125;
        QTRY_COMPARE_WITH_TIMEOUT(panel.list()->rowTexts(0).value(2), QStringLiteral("2m ago"), hang);
        QCOMPARE(panel.list()->rowTexts(1).value(2), QStringLiteral("2m ago"));
        QCOMPARE(panel.list()->row(0), row);
        // Off screen the clock stops; coming back shows the time at once.
        const auto ticking = [&panel] {
            const QList<QTimer *> timers = panel.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
            return std::ranges::any_of(timers, [](const QTimer *t) { return t->isActive(); });
        };
        // The running operations' spinners turn only while on screen as well.
        const auto spinning = [&panel] {
            const QList<QTimer *> timers = panel.list()->findChildren<QTimer *>();
            return std::ranges::count_if(timers, [](const QTimer *t) { return t->isActive(); });
        };
        QVERIFY(ticking());
        QCOMPARE(spinning(), 2);
        panel.hide();
        QVERIFY(!ticking());
        QCOMPARE(spinning(), 0);
        ahead = 185;
        panel.show();
        QCOMPARE(panel.list()->rowTexts(0).value(2), QStringLiteral("3m ago"));
        QVERIFY(ticking());
        QCOMPARE(spinning(), 2);
        operations.finish(second, QStringLiteral("pods \"db-0\" is forbidden"));
        // The failure shows as its colour only.
        QVERIFY(!panel.list()->rowTexts(0).join(u' ').contains(u"forbidden"));
        operations.finish(first);
        // A failure leaves after the linger time as a success does.
        QTRY_COMPARE_WITH_TIMEOUT(panel.list()->rowCount(), 0, hang);
        QVERIFY(panel.showsEmptyState());
    }

    // A running forward of any cluster is listed with its address; the open button opens
    // the IPv4 loopback address and the stop button ends it, leaving the empty state.
    void portForwardsPanel()
    {
        QVERIFY(writeExecutable(m_folder.filePath(QStringLiteral("kubectl")), listeningKubectl));
        QFile snapshot(m_folder.filePath(QStringLiteral("snapshot.yaml")));
        QVERIFY(snapshot.open(QIODevice::WriteOnly));
        snapshot.close();
        WorkspaceFixture f;
        UserDefaults defaults(m_folder.filePath(QStringLiteral("defaults.ini")));
        AuditLogStore audit(std::nullopt, defaults);
        KubernetesPortForwardManager::Environment environment(
            [this](const QUuid &) { return std::optional(m_folder.filePath(QStringLiteral("snapshot.yaml"))); },
            [this] { return std::optional(m_folder.filePath(QStringLiteral("kubectl"))); });
        environment.audit = &audit;
        KubernetesPortForwardManager manager(f.store, environment);
        QList<QUrl> opened;
        KubernetesPortForwardsPanel panel(manager, f.store, [&](const QUrl &url) { opened << url; });
        QVERIFY(panel.showsEmptyState());
        // The drawer's tab bar counts the running forwards, of every cluster.
        K8sBottomDrawer::Services drawerServices;
        drawerServices.store = &f.store;
        drawerServices.portForwards = &manager;
        K8sBottomDrawer drawer(f.record.id, drawerServices);
        K8sForwardedBadge *badge = drawer.forwardedBadge();
        QVERIFY(!badge->isVisibleTo(&drawer));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("K8sDrawerEmptyText"))->text(), "No active port forwards");

        const int port = freePort();
        const auto forward = manager.add(f.record, {QString(), QString::number(port), QStringLiteral("80"),
                                                    QStringLiteral("shop"), QStringLiteral("service"),
                                                    QStringLiteral("web")});
        QVERIFY(forward);
        QVERIFY(panel.showsEmptyState()); // saved, not running
        QVERIFY(manager.start(forward->id, f.record.contextName));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.showsEmptyState(), hang);
        QTRY_COMPARE_WITH_TIMEOUT(panel.list()->rowTexts(0).value(1), QStringLiteral("localhost:%1").arg(port), hang);
        QVERIFY(badge->isVisibleTo(&drawer));
        QCOMPARE(badge->text(), QStringLiteral("1 forwarded"));
        drawer.resize(1000, 240);
        drawer.show();
        saveShot(drawer, QStringLiteral("drawer-tab-bar-forwarded"));
        const QStringList texts = panel.list()->rowTexts(0);
        // An empty label shows the target's name.
        QCOMPARE(texts.value(0), forward->label.isEmpty() ? QStringLiteral("web") : forward->label);
        QCOMPARE(texts.value(2), "\u2192 80");
        panel.resize(700, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        saveShot(panel, QStringLiteral("drawer-forwards-running"));

        auto *open = panel.list()->row(0)->findChild<QToolButton *>(QStringLiteral("K8sForwardOpen"));
        QVERIFY(open);
        QCOMPARE(open->toolTip(), "Open in browser");
        open->click();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://localhost:%1").arg(port))});
        panel.list()->row(0)->findChild<QToolButton *>(QStringLiteral("K8sForwardStop"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(panel.showsEmptyState(), hang);
        QTRY_VERIFY_WITH_TIMEOUT(!manager.isRunning(forward->id), hang);
        QVERIFY(!badge->isVisibleTo(&drawer));
    }

    // The level chips and the text filter apply together; Clear empties the shared log for
    // every tab; the clear-search button shows only with a search.
    void debugTab()
    {
        K8sDebugLog log;
        log.log(QStringLiteral("GET /api/v1/pods 200"));
        log.log(QStringLiteral("watch pods: read timeout, restarting"), K8sDebugLog::Level::warn);
        log.log(QStringLiteral("list nodes failed: Timeout"), K8sDebugLog::Level::error);
        log.log(QStringLiteral("list services failed: 403"), K8sDebugLog::Level::error);
        K8sDebugTab tab(log);
        K8sDebugTab other(log);
        QCOMPARE(tab.shown().size(), 4);
        tab.setFilterLevel(K8sDebugLog::Level::warn);
        QCOMPARE(tab.shown().size(), 1);
        tab.levelChip(K8sDebugLog::Level::error)->click();
        QCOMPARE(tab.shown().size(), 2);
        QVERIFY(!tab.clearSearchButton()->isVisibleTo(&tab));
        tab.searchField()->setText(QStringLiteral("TIMEOUT"));
        QVERIFY(tab.clearSearchButton()->isVisibleTo(&tab));
        QCOMPARE(tab.shown().size(), 1);
        QCOMPARE(tab.shown().first().message, "list nodes failed: Timeout");
        tab.levelChip(std::nullopt)->click();
        QCOMPARE(tab.shown().size(), 2);
        tab.resize(700, 200);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        saveShot(tab, QStringLiteral("drawer-debug-filtered"));
        tab.clearSearchButton()->click();
        QCOMPARE(tab.searchField()->text(), QString());
        QVERIFY(!tab.clearSearchButton()->isVisibleTo(&tab));
        tab.levelChip(std::nullopt)->click();
        QCOMPARE(tab.shown().size(), 4);
        QVERIFY(tab.lines()->toPlainText().contains(u"GET /api/v1/pods 200"));
        saveShot(tab, QStringLiteral("drawer-debug"));

        tab.clearButton()->click();
        QVERIFY(log.entries().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(other.shown().size(), 0, hang);
        QTRY_COMPARE_WITH_TIMEOUT(tab.shown().size(), 0, hang);
        log.log(QStringLiteral("after clear"));
        QTRY_COMPARE_WITH_TIMEOUT(tab.shown().size(), 1, hang);

        // The filter itself: exact level, case-insensitive search of the message only.
        const QList<K8sDebugLog::Entry> entries{{QUuid::createUuid(), {}, K8sDebugLog::Level::info, QStringLiteral("a")},
                                                {QUuid::createUuid(), {}, K8sDebugLog::Level::error, QStringLiteral("warn")}};
        QCOMPARE(k8sDebugFilter(entries, K8sDebugLog::Level::warn, QString()).size(), 0);
        QCOMPARE(k8sDebugFilter(entries, std::nullopt, QStringLiteral("WARN")).size(), 1);
        QCOMPARE(k8sDebugFilter(entries, std::nullopt, QStringLiteral(" a")).size(), 0); // not trimmed
    }

    // A line: 10 points in, the time centred in a column of 60, 6 points, the 5-point dot,
    // 6 points, then the message, which wraps under itself while the time and dot stay at the top.
    void debugLineGeometry()
    {
        K8sDebugLog log;
        log.log(QStringLiteral("first line\nsecond line"), K8sDebugLog::Level::warn);
        K8sDebugTab tab(log);
        tab.resize(700, 200);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTextBrowser *lines = tab.lines();
        const QString plain = lines->document()->toPlainText();
        const auto leftOf = [&](const QString &text) {
            QTextCursor cursor(lines->document());
            cursor.setPosition(int(plain.indexOf(text)));
            return lines->cursorRect(cursor);
        };
        const QString timeText = plain.left(plain.indexOf(u"first")).trimmed();
        QFont timeFont = lines->font();
        timeFont.setPixelSize(9);
        const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(timeText);
        const QRect time = leftOf(timeText);
        const QRect message = leftOf(QStringLiteral("first"));
        const QRect wrapped = leftOf(QStringLiteral("second"));
        QVERIFY2(qAbs(time.left() - (40 - timeWidth / 2)) <= 1, qPrintable(QString::number(time.left())));
        QVERIFY2(qAbs(message.left() - 87) <= 1, qPrintable(QString::number(message.left())));
        QVERIFY2(qAbs(message.top() - 2) <= 1, qPrintable(QString::number(message.top())));
        QCOMPARE(time.top(), message.top());
        // The dot: 5 points square, 3 below the message's top, in the level's colour.
        const QImage drawn = lines->viewport()->grab().toImage();
        QCOMPARE(drawn.pixelColor(78, 7).name(), u"#f59e0b"_s);
        QCOMPARE(drawn.pixelColor(78, 3).name(), u"#0a0e14"_s);
        QCOMPARE(drawn.pixelColor(83, 7).name(), u"#0a0e14"_s);
        QCOMPARE(wrapped.left(), message.left());
        QVERIFY(wrapped.top() > message.top());
    }

    // A change of the count brings the newest line into view; a tab shown again starts at the
    // top, with every level and no search.
    void debugTabFollowsTheNewestLine()
    {
        K8sDebugLog log;
        for (int i = 0; i < 80; ++i)
            log.log(QStringLiteral("line %1").arg(i), i % 5 == 0 ? K8sDebugLog::Level::error : K8sDebugLog::Level::info);
        K8sDebugTab tab(log);
        tab.resize(1000, 650);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QScrollBar *scroll = tab.lines()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), 0); // opens at the top

        log.log(QStringLiteral("newest"));
        QTRY_COMPARE_WITH_TIMEOUT(tab.shown().size(), 81, hang);
        QCOMPARE(scroll->value(), scroll->maximum());
        saveShot(tab, QStringLiteral("drawer-debug-following"));

        tab.resize(1000, 200);
        QCoreApplication::processEvents();
        scroll->setValue(0);
        tab.setFilterLevel(K8sDebugLog::Level::error);
        QCOMPARE(tab.shown().size(), 16);
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), scroll->maximum());

        tab.searchField()->setText(QStringLiteral("line"));
        tab.startOver();
        QCOMPARE(tab.filterLevel(), std::nullopt);
        QCOMPARE(tab.searchField()->text(), QString());
        QCOMPARE(tab.shown().size(), 81);
        QCOMPARE(scroll->value(), 0);
    }
};

} // namespace drawertest

using drawertest::DrawerPanelsTest;
OBRE_TEST(DrawerPanelsTest)
#include "DrawerPanelsTest.moc"
