#include "ClusterRecords.h"
#include "InventoryFixture.h"
#include "SaveShot.h"
#include "SidebarTestActions.h"
#include "TestRegistry.h"

#include "../kubernetes_client/KubernetesClientFixture.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/store/KubernetesStoreFile.h"
#include "sessionlist/ui/ClusterRowPainter.h"
#include "sessionlist/ui/SessionListPanel.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

using StatusKind = ClusterConnectionStatus::Kind;
constexpr int hangs = 120'000; // only catches hangs

// A window's session list over the window's own cluster store, whose file is in `dir`.
struct ClusterList {
    QTemporaryDir dir;
    InventoryWindow w;
    KubernetesStore &store = w.h.kubernetes;
    SessionListPanel panel{*w.state, nullptr, nullptr, &w.h.kubernetes};

    explicit ClusterList(const QList<KubernetesClusterRecord> &clusters)
    {
        store.load(KubernetesStoreFile(dir.path()));
        store.setClusters(clusters);
        panel.resize(320, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
    }

    int row(const KubernetesClusterRecord &cluster) { return panel.model().rowOfCluster(cluster.id); }
    QRect rectOf(int row) { return panel.listView()->visualRect(panel.model().index(row, 0)); }
    QList<KubernetesClusterRecord> saved() const { return KubernetesStoreFile(dir.path()).load().data.clusters; }
    void setStatus(const KubernetesClusterRecord &cluster, StatusKind kind)
    {
        store.updateState(cluster.id, [kind](KubernetesClusterRuntimeState &state) {
            state.connectionStatus = ClusterConnectionStatus::of(kind);
        });
    }

    // Whether the row's dot shows `colour`, over the row's own background as a pulsing dot fades.
    bool dotShows(int row, const QColor &colour)
    {
        const QImage image = panel.listView()->viewport()->grab().toImage();
        const QRect dot = ClusterRowPainter::clusterDot(rectOf(row));
        const QColor pixel = image.pixelColor(dot.center());
        const QColor background = image.pixelColor(dot.left() - 3, dot.center().y());
        for (int percent = 60; percent <= 100; ++percent) {
            const double a = percent / 100.0;
            const auto near = [a](int shown, int over, int under) {
                return std::abs(shown - (a * over + (1 - a) * under)) <= 3;
            };
            if (near(pixel.red(), colour.red(), background.red())
                && near(pixel.green(), colour.green(), background.green())
                && near(pixel.blue(), colour.blue(), background.blue()))
                return true;
        }
        return false;
    }
};

// The row's menu as "title" lines ("-" for a divider, "(off)" after a disabled item).
QStringList menuLines(SessionListPanel &panel, int row)
{
    QMenu menu;
    panel.fillRowMenu(menu, row);
    QStringList lines;
    for (QAction *action : menu.actions())
        lines << (action->isSeparator()
                      ? QStringLiteral("-")
                      : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return lines;
}

QMessageBox *shownMessage(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == title)
            return box;
    }
    return nullptr;
}

} // namespace

class SidebarClusterStatesTest : public QObject {
    Q_OBJECT
private slots:
    // Every item stays offered whatever the connection does; the dot follows the status.
    void menuAndDotPerRuntimeState_data()
    {
        QTest::addColumn<int>("status"); // -1: the cluster has no live state
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QString>("spoken"); // what a screen reader hears of the dot
        QTest::newRow("never connected") << -1 << "#6E6E6E" << "Cluster status: Unknown state";
        QTest::newRow("connecting") << int(StatusKind::connecting) << "#F59E0B" << "Cluster status: Refreshing cluster";
        QTest::newRow("connected") << int(StatusKind::connected) << "#34C759" << "Cluster status: Connected";
        QTest::newRow("unreachable") << int(StatusKind::unreachable) << "#F87171" << "Cluster status: Connection failed";
        QTest::newRow("unauthorized") << int(StatusKind::unauthorized) << "#F87171"
                                      << "Cluster status: Connection failed";
        QTest::newRow("disconnected") << int(StatusKind::unknown) << "#6E6E6E" << "Cluster status: Unknown state";
        QTest::newRow("metrics unavailable") << int(StatusKind::metricsUnavailable) << "#6E6E6E"
                                             << "Cluster status: Unknown state";
    }
    void menuAndDotPerRuntimeState()
    {
        QFETCH(int, status);
        QFETCH(QString, dot);
        QFETCH(QString, spoken);
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        ClusterList list({lab});
        if (status >= 0)
            list.setStatus(lab, StatusKind(status));
        QCOMPARE(menuLines(list.panel, list.row(lab)),
                 (QStringList{"Open", "Reconnect Now", "Disconnect", "Edit", "-", "Move to Environment",
                              "Add to Favorites", "Set Vault Secret\u2026", "-", "Delete"}));
        QTRY_VERIFY_WITH_TIMEOUT(list.dotShows(list.row(lab), QColor(dot)), hangs);
        QCOMPARE(list.panel.model().index(list.row(lab), 0).data(Qt::AccessibleDescriptionRole).toString(), spoken);
    }

    // A notice about one cluster repaints that cluster's rows (both of a starred one) only.
    void dotFollowsTheStoresNotice()
    {
        const KubernetesClusterRecord starred = clusterIn("prod-eu", EnvironmentID::prod, {}, true);
        const KubernetesClusterRecord other = clusterIn("lab", EnvironmentID::dev);
        ClusterList list({starred, other});
        const QList<int> rows = list.panel.model().rowsOfCluster(starred.id);
        QCOMPARE(rows.size(), 2);
        QRegion expected;
        for (int row : rows)
            expected += list.rectOf(row);

        struct PaintLog : QObject {
            QRegion painted;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } log;
        list.panel.listView()->viewport()->installEventFilter(&log);
        // Until the first show has painted all it had to.
        QDeadlineTimer deadline(hangs);
        do {
            log.painted = {};
            QTest::qWait(200);
        } while (!log.painted.isEmpty() && !deadline.hasExpired());
        list.setStatus(starred, StatusKind::connected);
        QTRY_VERIFY_WITH_TIMEOUT(!log.painted.isEmpty(), hangs);
        QVERIFY2((log.painted - expected).isEmpty(), "more than the cluster's rows was repainted");
        // The new colour is reached once the dot's 0.22-second change has run.
        for (int row : rows)
            QTRY_VERIFY_WITH_TIMEOUT(list.dotShows(row, QColor("#34C759")), hangs);
        QVERIFY(list.dotShows(list.row(other), QColor("#6E6E6E")));

        // A removed state reads as never connected.
        list.store.removeState(starred.id);
        QTRY_VERIFY_WITH_TIMEOUT(list.dotShows(rows.first(), QColor("#6E6E6E")), hangs);
    }

    // Reconnect, Disconnect and Delete go to the store, against the test API server. Deleting a
    // PROD cluster asks for "PROD" and clears the selection when it was the selected one.
    void menuItemsReachTheStore()
    {
        K8sServerFixture server;
        KubernetesClusterRecord prod = clusterIn("prod-eu", EnvironmentID::prod);
        prod.serverURL = server.server.baseUrl().toString();
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        ClusterList list({prod, lab});
        K8sConnectionDiagnostics diagnostics;
        KubernetesStore::Environment environment;
        environment.diagnostics = &diagnostics;
        environment.audit = &list.w.audit;
        environment.params = [&](const KubernetesClusterRecord &) { return std::optional(server.params()); };
        list.store.setEnvironment(environment);
        QList<std::optional<QUuid>> selections;
        list.panel.setOnSelectCluster([&](const std::optional<QUuid> &id) { selections << id; });

        QVERIFY(choose(list.panel, list.row(prod), "Reconnect Now"));
        QTRY_COMPARE_WITH_TIMEOUT(list.store.state(prod.id).connectionStatus.kind, StatusKind::connected, hangs);
        QTRY_VERIFY_WITH_TIMEOUT(list.dotShows(list.row(prod), QColor("#34C759")), hangs);
        QVERIFY(list.store.apiClient(prod.id));

        QVERIFY(choose(list.panel, list.row(prod), "Disconnect"));
        QCOMPARE(list.store.state(prod.id).connectionStatus.kind, StatusKind::unknown);
        QVERIFY(!list.store.apiClient(prod.id));
        QVERIFY(list.store.runtime(prod.id)); // kept for the next connect
        QTRY_VERIFY_WITH_TIMEOUT(list.dotShows(list.row(prod), QColor("#6E6E6E")), hangs);

        // A DEV cluster that is not the selected one: a plain confirmation, the selection stays.
        {
            DialogAnswerer answer("Delete");
            QVERIFY(choose(list.panel, list.row(lab), "Delete"));
            QTRY_COMPARE_WITH_TIMEOUT(list.store.clusters().size(), 1, hangs);
            QCOMPARE(answer.titles, QStringList{"Delete Session?"});
        }
        QVERIFY(selections.isEmpty());

        QVERIFY(choose(list.panel, list.row(prod), "Open"));
        QCOMPARE(list.w.state->tabs().selectedTab()->id, prod.id);
        {
            DialogAnswerer answer("PROD");
            QVERIFY(choose(list.panel, list.row(prod), "Delete"));
            QTRY_VERIFY_WITH_TIMEOUT(list.store.clusters().isEmpty(), hangs);
            QCOMPARE(answer.titles, QStringList{"Delete PROD Session?"});
        }
        QVERIFY(!list.store.runtime(prod.id) && !list.store.hasState(prod.id));
        QVERIFY(list.saved().isEmpty());
        QCOMPARE(selections, (QList<std::optional<QUuid>>{std::nullopt}));
        QCOMPARE(list.panel.model().rowOfCluster(prod.id), -1);
    }

    // Starring and moving store the record at once; a file that cannot be written keeps the
    // change in memory and says so.
    void editsAreSavedAtOnce()
    {
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        ClusterList list({lab});
        QVERIFY(list.saved().isEmpty()); // the list was only set

        QVERIFY(choose(list.panel, list.row(lab), "Add to Favorites"));
        QCOMPARE(list.saved().size(), 1);
        QVERIFY(list.saved().first().isStarred);

        list.panel.clickRow(list.row(lab), {}, ClusterRowPainter::clusterStar(list.rectOf(list.row(lab))).center());
        QVERIFY(!list.saved().first().isStarred);

        {
            DialogAnswerer answer("STAGING");
            QVERIFY(list.panel.dropText(list.panel.dragText(list.row(lab)), "STAGING", {}));
            QTRY_COMPARE_WITH_TIMEOUT(list.store.clusters().first().environmentId, EnvironmentID::staging, hangs);
        }
        QCOMPARE(list.saved().first().environmentId, EnvironmentID::staging);

        const QString file = list.dir.filePath(KubernetesStoreFile::fileName);
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + "/x"));
        QVERIFY(choose(list.panel, list.row(lab), "Add to Favorites"));
        QVERIFY(list.store.clusters().first().isStarred);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = shownMessage("Cluster Not Saved")), hangs);
        QVERIFY(box->text().startsWith("The saved clusters could not be written to \"kubernetes.json\""));
        box->accept();
    }

    // The Vault reference is stored trimmed at both ends; a blank one clears it; Cancel keeps it.
    void vaultReferenceIsSavedTrimmed_data()
    {
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<std::optional<QString>>("after");
        QTest::newRow("trimmed") << std::optional<QString>() << "  k8s/prod#token  " << true
                                 << std::optional<QString>("k8s/prod#token");
        QTest::newRow("no field part, kept as typed") << std::optional<QString>() << "k8s/prod" << true
                                                      << std::optional<QString>("k8s/prod");
        QTest::newRow("blank clears") << std::optional<QString>("k8s/old#token") << "   " << true
                                      << std::optional<QString>();
        QTest::newRow("cancel keeps") << std::optional<QString>("k8s/old#token") << "k8s/new#token" << false
                                      << std::optional<QString>("k8s/old#token");
    }
    void vaultReferenceIsSavedTrimmed()
    {
        QFETCH(std::optional<QString>, before);
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(std::optional<QString>, after);
        KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        lab.secretRef = before;
        ClusterList list({lab});
        bool answered = false;
        int dialogWidth = 0;
        bool explanationWhole = false;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto *field = dialog->findChild<QLineEdit *>("promptField");
            QVERIFY(field);
            QCOMPARE(field->text(), before.value_or(QString()));
            QCOMPARE(field->size(), QSize(300, 24));
            // The long explanation wraps: the dialog stays about as wide as its field, and the
            // text shows whole. Read here, checked once the dialog is gone.
            dialogWidth = dialog->width();
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (label->text().startsWith(u"KV v2 path#field for the API token"))
                    explanationWhole = label->minimumSizeHint().width() <= label->width()
                        && label->heightForWidth(label->width()) <= label->height();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, typed);
            answered = true;
            if (save)
                QTest::keyClick(field, Qt::Key_Return);
            else
                dialog->close();
        });
        QVERIFY(choose(list.panel, list.row(lab), before ? "Vault Secret \u2713\u2026" : "Set Vault Secret\u2026"));
        QVERIFY(answered);
        QVERIFY2(dialogWidth < 420, qPrintable(QString::number(dialogWidth)));
        QVERIFY(explanationWhole);
        QCOMPARE(list.store.clusters().first().secretRef, after);
        if (save) {
            QCOMPARE(list.saved().size(), 1);
            QCOMPARE(list.saved().first().secretRef, after);
        }
    }

    // The submenu offers every environment in order, the current one checked and off. Every
    // move asks for the name of the stricter environment to be typed, names the cluster by its
    // context, and a wrong answer leaves the cluster where it was.
    void moveSubmenuAsksForTheStricterEnvironment_data()
    {
        QTest::addColumn<EnvironmentID>("from");
        QTest::addColumn<EnvironmentID>("to");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("moved");
        using E = EnvironmentID;
        QTest::newRow("DEV to STAGING") << E::dev << E::staging << "STAGING" << "Move Session to STAGING?" << true;
        QTest::newRow("DEV to PROD") << E::dev << E::prod << "PROD" << "Move Session to PROD?" << true;
        QTest::newRow("STAGING to DEV") << E::staging << E::dev << "STAGING" << "Move STAGING Session to DEV?" << true;
        QTest::newRow("STAGING to PROD") << E::staging << E::prod << "PROD" << "Move Session to PROD?" << true;
        QTest::newRow("PROD to STAGING") << E::prod << E::staging << "PROD" << "Move PROD Session to STAGING?" << true;
        QTest::newRow("PROD to DEV, typed in lower case") << E::prod << E::dev << "prod"
                                                          << "Move PROD Session to DEV?" << false;
    }
    void moveSubmenuAsksForTheStricterEnvironment()
    {
        QFETCH(EnvironmentID, from);
        QFETCH(EnvironmentID, to);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(bool, moved);
        KubernetesClusterRecord cluster = clusterIn("eu-ctx", from);
        cluster.nickname = "Europe";
        ClusterList list({cluster});

        QMenu menu;
        list.panel.fillRowMenu(menu, list.row(cluster));
        QMenu *submenu = nullptr;
        for (QAction *action : menu.actions())
            if (action->text() == "Move to Environment")
                submenu = action->menu();
        QVERIFY(submenu);
        QStringList items;
        QAction *target = nullptr;
        for (QAction *action : submenu->actions()) {
            items << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            if (action->text() == displayName(to))
                target = action;
        }
        QStringList expected{"DEV", "STAGING", "PROD"};
        expected[expected.indexOf(displayName(from))] += " (off)";
        QCOMPARE(items, expected);
        QVERIFY(target);

        DialogAnswerer answer(typed);
        target->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!answer.titles.isEmpty(), hangs);
        QCOMPARE(answer.titles.first(), title);
        QVERIFY2(answer.messages.first().contains("'eu-ctx'"), qPrintable(answer.messages.first()));
        QVERIFY(!answer.messages.first().contains("Europe"));
        if (moved) {
            QTRY_COMPARE_WITH_TIMEOUT(list.store.clusters().first().environmentId, to, hangs);
            QCOMPARE(list.saved().first().environmentId, to);
        } else {
            // The wrong word is told, and nothing changes.
            QTRY_COMPARE_WITH_TIMEOUT(answer.titles.size(), 2, hangs);
            QCOMPARE(answer.titles.last(), QString("Incorrect confirmation"));
            QCOMPARE(list.store.clusters().first().environmentId, from);
            QVERIFY(list.saved().isEmpty());
        }
    }

    // A picture of clusters in each state, for a person to look at.
    void shot()
    {
        if (qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR"))
            QSKIP("OBRE_SHOTS_DIR is not set");
        InventoryWindow w;
        w.seed({sessionIn("api-1", "PROD"), sessionIn("web-1", "STAGING"), sessionIn("db-1", "DEV")});
        const QList<KubernetesClusterRecord> clusters{clusterIn("prod-eu-connected", EnvironmentID::prod, {}, true),
                                                      clusterIn("prod-us-unauthorized", EnvironmentID::prod),
                                                      clusterIn("staging-connecting", EnvironmentID::staging),
                                                      clusterIn("staging-unreachable", EnvironmentID::staging),
                                                      clusterIn("dev-never-connected", EnvironmentID::dev),
                                                      clusterIn("dev-disconnected", EnvironmentID::dev)};
        w.h.kubernetes.setClusters(clusters);
        const QList<int> states{int(StatusKind::connected),
                                int(StatusKind::unauthorized),
                                int(StatusKind::connecting),
                                int(StatusKind::unreachable),
                                -1,
                                int(StatusKind::unknown)};
        for (qsizetype i = 0; i < clusters.size(); ++i) {
            if (states[i] >= 0)
                w.h.kubernetes.updateState(clusters[i].id, [kind = StatusKind(states[i])](auto &state) {
                    state.connectionStatus = ClusterConnectionStatus::of(kind);
                });
        }
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        panel.resize(320, 620);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        saveShot(panel, "sidebar-cluster-states");
        QMenu menu;
        panel.fillRowMenu(menu, panel.model().rowOfCluster(clusters[0].id));
        menu.adjustSize();
        saveShot(menu, "sidebar-cluster-menu");
    }
};

OBRE_TEST(SidebarClusterStatesTest)
#include "SidebarClusterStatesTest.moc"
