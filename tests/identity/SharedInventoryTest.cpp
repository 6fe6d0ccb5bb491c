#include "IdentityBackendFixture.h"
#include "TestRegistry.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/SessionShareMenu.h"
#include "identity/ui/SharedSSHHostsSection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace obre;
using namespace obre::test;

namespace {

const QString bobId = QStringLiteral("7d0c8a51-0000-4000-8000-000000000002");

QJsonObject hostRow(const QString &id, const QString &owner, const QJsonValue &organization, const QString &sharing,
                    const QString &host, const QJsonArray &tags = {})
{
    return QJsonObject{{"id", id},
                       {"organization_id", organization},
                       {"owner_user_id", owner},
                       {"sharing", sharing},
                       {"name", "db-" + id.left(4)},
                       {"host", host},
                       {"port", 2222},
                       {"username", "ops"},
                       {"notes", "colleague's notes"},
                       {"tags", tags}};
}

QJsonObject clusterRow(const QString &id, const QString &owner, const QString &organization, const QString &sharing)
{
    return QJsonObject{{"id", id},           {"organization_id", organization}, {"owner_user_id", owner},
                       {"sharing", sharing}, {"context_name", "prod-eu"},        {"cluster_name", "eks-prod"},
                       {"namespace", "ops"}, {"notes", ""},                      {"tags", QJsonArray{}}};
}

QJsonObject tunnelRow(const QString &id, const QString &owner, const QString &organization, const QString &sharing)
{
    return QJsonObject{{"id", id},
                       {"organization_id", organization},
                       {"owner_user_id", owner},
                       {"sharing", sharing},
                       {"label", "db"},
                       {"forwarding_type", "local"},
                       {"local_port", 5432},
                       {"bind_address", "127.0.0.1"},
                       {"destination_address", "db.internal"},
                       {"destination_port", 5432},
                       {"target_ssh_host_name", "bastion"},
                       {"notes", ""},
                       {"tags", QJsonArray{}}};
}

} // namespace

// What the organisation shares, read at sign-in through the real backend wire format, and
// sharing a session with its optimistic change and roll-back.
class SharedInventoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<IdentityBackendFixture> backend;
    std::unique_ptr<OBREIdentityState> identity;

    void signIn() { IdentityBackendFixture::run(identity->signIn(OBREOAuthProvider::google)); }

    static Session savedSession()
    {
        Session session;
        session.name = "billing";
        session.host = "10.0.0.7";
        session.port = 2200;
        session.username = "deploy";
        session.notes = "root password is on the sticky note";
        session.environment = EnvironmentID::prod;
        session.group = "PROD";
        return session;
    }

    QJsonObject storedRow(const QUuid &id) const
    {
        for (const QJsonObject &row : backend->server.sharedTables.value("ssh_hosts"))
            if (QUuid(row.value("id").toString()) == id)
                return row;
        return {};
    }

private slots:
    void init()
    {
        backend = IdentityBackendFixture::create();
        // Bob is in Ada's organisation; his host is shared there, from PROD.
        backend->server.memberships.append(
            {"m-bob", backend->organizationId, bobId, "member", "invite", "active", backend->now.addDays(-3), true});
        const QString org = backend->organizationId;
        backend->server.addSharedRow("ssh_hosts",
                                     hostRow("11111111-0000-4000-8000-000000000001", bobId, org, "org_admin_visible",
                                             "db.internal", QJsonArray{"environment:prod"}));
        // Ada's own private row: no organisation, so its organisation id is null.
        backend->server.addSharedRow("ssh_hosts",
                                     hostRow("11111111-0000-4000-8000-000000000002", backend->userId, QJsonValue::Null,
                                             "private", "mine.internal"));
        // A row shared with a host that would be read as an ssh option.
        backend->server.addSharedRow("ssh_hosts",
                                     hostRow("11111111-0000-4000-8000-000000000003", bobId, org, "org_admin_visible",
                                             "-oProxyCommand=touch /tmp/x"));
        // A cluster with no server address is read all the same.
        backend->server.addSharedRow("k8s_clusters",
                                     clusterRow("22222222-0000-4000-8000-000000000001", bobId, org, "org_admin_visible"));
        QJsonObject upperCase = clusterRow("22222222-0000-4000-8000-000000000002", bobId, org, "ORG_ADMIN_VISIBLE");
        upperCase.insert("server_url", QJsonValue::Null);
        backend->server.addSharedRow("k8s_clusters", upperCase);
        backend->server.addSharedRow("tunnels",
                                     tunnelRow("33333333-0000-4000-8000-000000000001", bobId, org, "private"));
        identity = backend->state();
    }

    void cleanup()
    {
        identity.reset();
        backend.reset();
    }

    void loadsWhenSignInCompletes()
    {
        // Ada's own host shared with the organisation: shared, but not from someone else.
        const QUuid own("11111111-0000-4000-8000-000000000005");
        backend->server.addSharedRow("ssh_hosts", hostRow(own.toString(QUuid::WithoutBraces), backend->userId,
                                                          backend->organizationId, "org_admin_visible", "own.internal"));
        SharedInventoryState shared(*identity);
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::idle);
        QVERIFY(shared.sharedSSHHostsFromOthers().isEmpty());
        signIn();
        QTRY_COMPARE_WITH_TIMEOUT(shared.sharedSSHHostsFromOthers().size(), 2, 60000);
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::idle);
        QVERIFY(shared.sharedSSHHostIDs().contains(own));
        for (const SharedSSHHostRow &row : shared.sharedSSHHostsFromOthers())
            QVERIFY(row.id != own);
        QVERIFY(!shared.sharedSSHHostIDs().contains(QUuid("11111111-0000-4000-8000-000000000002")));
        QCOMPARE(shared.sharedK8sClusterIDs(), QSet<QUuid>{QUuid("22222222-0000-4000-8000-000000000001")});
        QVERIFY(shared.sharedTunnelIDs().isEmpty());
        // Each table is read whole, oldest first, in one request.
        QSet<QByteArray> reads;
        for (const HttpRequest &request : backend->server.http().requests())
            if (request.method == "GET" && request.path.startsWith("/rest/v1/") && !request.path.endsWith("users")
                && !request.path.endsWith("memberships"))
                reads.insert(request.target);
        QCOMPARE(reads, (QSet<QByteArray>{"/rest/v1/ssh_hosts?select=*&order=created_at.asc",
                                          "/rest/v1/k8s_clusters?select=*&order=created_at.asc",
                                          "/rest/v1/tunnels?select=*&order=created_at.asc"}));

        // The colleague's PROD host stays PROD; the one with an option for a host is refused.
        const auto prod = SharedInventoryState::localSession(shared.sharedSSHHostsFromOthers().at(0));
        QVERIFY(prod);
        QCOMPARE(prod->environment, EnvironmentID::prod);
        QCOMPARE(prod->group, QString("PROD"));
        QCOMPARE(prod->port, 2222);
        QCOMPARE(prod->notes, SharedInventoryState::sharedNotes);
        const auto refused = SharedInventoryState::localSession(shared.sharedSSHHostsFromOthers().at(1));
        QCOMPARE(refused.error(), QString("The host must not start with \"-\"."));
    }

    // One table that cannot be read fails the refresh with its reason; what the last good
    // refresh read stays, also the hosts this one did read. A later good refresh takes over.
    void failedRefreshKeepsTheLastGoodLists()
    {
        signIn();
        SharedInventoryState shared(*identity);
        QTRY_COMPARE_WITH_TIMEOUT(shared.sharedSSHHostsFromOthers().size(), 2, 60000);
        const QSet<QUuid> hostsBefore = shared.sharedSSHHostIDs();
        const QUuid added("11111111-0000-4000-8000-000000000006");
        backend->server.addSharedRow("ssh_hosts", hostRow(added.toString(QUuid::WithoutBraces), bobId,
                                                          backend->organizationId, "org_admin_visible", "new.internal"));

        backend->server.failNext("/rest/v1/k8s_clusters", HttpResponse::json(QJsonObject{{"code", "XX000"}}, 500));
        IdentityBackendFixture::run(shared.refresh());
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::failed);
        QVERIFY2(shared.refreshState().message.contains("HTTP 500"), qPrintable(shared.refreshState().message));
        QCOMPARE(shared.sharedSSHHostIDs(), hostsBefore);
        QCOMPARE(shared.sharedSSHHostsFromOthers().size(), 2);
        QCOMPARE(shared.sharedK8sClusterIDs(), QSet<QUuid>{QUuid("22222222-0000-4000-8000-000000000001")});
        // A 2xx answer that is an object, not a list of rows, is unreadable: it withdraws nothing.
        backend->server.failNext("/rest/v1/ssh_hosts", HttpResponse::json(QJsonObject{}, 200));
        IdentityBackendFixture::run(shared.refresh());
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::failed);
        QCOMPARE(shared.refreshState().message, QString("Authentication response could not be decoded."));
        QCOMPARE(shared.sharedSSHHostIDs(), hostsBefore);
        QCOMPARE(shared.sharedSSHHostsFromOthers().size(), 2);

        IdentityBackendFixture::run(shared.refresh());
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::idle);
        QVERIFY(shared.sharedSSHHostIDs().contains(added));
        QCOMPARE(shared.sharedSSHHostsFromOthers().size(), 3);
    }

    // Signed out, a refresh reads nothing and keeps what the last one read: the views hide it
    // by the phase themselves.
    void refreshWhileSignedOutKeepsTheLists()
    {
        signIn();
        SharedInventoryState shared(*identity);
        QTRY_COMPARE_WITH_TIMEOUT(shared.sharedSSHHostsFromOthers().size(), 2, 60000);
        const QSet<QUuid> hosts = shared.sharedSSHHostIDs();
        const QSet<QUuid> clusters = shared.sharedK8sClusterIDs();
        IdentityBackendFixture::run(identity->signOut());
        QVERIFY(!identity->isAuthenticated());
        const qsizetype requests = backend->server.http().requests().size();
        IdentityBackendFixture::run(shared.refresh());
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::idle);
        QCOMPARE(backend->server.http().requests().size(), requests);
        QCOMPARE(shared.sharedSSHHostIDs(), hosts);
        QCOMPARE(shared.sharedK8sClusterIDs(), clusters);
        QCOMPARE(shared.sharedSSHHostsFromOthers().size(), 2);
    }

    // A row lacking a column fails its whole table: no partial list reads as rows withdrawn.
    void oneUnreadableRowFailsTheRefresh_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QJsonValue>("value"); // undefined: the column is left out
        QTest::newRow("host without notes") << "ssh_hosts" << "notes" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("host with null tags") << "ssh_hosts" << "tags" << QJsonValue(QJsonValue::Null);
        QTest::newRow("host with a date that is no timestamp") << "ssh_hosts" << "created_at" << QJsonValue("yesterday");
        QTest::newRow("tunnel without its target host")
            << "tunnels" << "target_ssh_host_name" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("cluster without a namespace") << "k8s_clusters" << "namespace" << QJsonValue(QJsonValue::Undefined);
    }
    void oneUnreadableRowFailsTheRefresh()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QJsonValue, value);
        signIn();
        SharedInventoryState shared(*identity);
        QTRY_COMPARE_WITH_TIMEOUT(shared.sharedSSHHostsFromOthers().size(), 2, 60000);
        const QSet<QUuid> hostsBefore = shared.sharedSSHHostIDs();

        const QString org = backend->organizationId;
        const QString id = "44444444-0000-4000-8000-000000000001";
        QJsonObject row = table == "ssh_hosts" ? hostRow(id, bobId, org, "org_admin_visible", "late.internal")
            : table == "tunnels"               ? tunnelRow(id, bobId, org, "org_admin_visible")
                                               : clusterRow(id, bobId, org, "org_admin_visible");
        row.insert("created_at", "2026-12-01T10:00:00.123456+00:00");
        if (value.isUndefined())
            row.remove(column);
        else
            row.insert(column, value);
        backend->server.addSharedRow(table, row);

        IdentityBackendFixture::run(shared.refresh());
        QCOMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::failed);
        QCOMPARE(shared.refreshState().message, QString("Authentication response could not be decoded."));
        QCOMPARE(shared.sharedSSHHostIDs(), hostsBefore);
        QCOMPARE(shared.sharedSSHHostsFromOthers().size(), 2);
    }

    void sharingWithholdsNotesUnlessAskedAndRollsBackARefusal()
    {
        signIn();
        SharedInventoryState shared(*identity);
        QTRY_COMPARE_WITH_TIMEOUT(shared.sharedSSHHostsFromOthers().size(), 2, 60000);
        const Session session = savedSession();

        QVERIFY(IdentityBackendFixture::run(shared.shareSSHHost(session, false)));
        QVERIFY(shared.sharedSSHHostIDs().contains(session.id));
        // The upsert's own headers, in the backend conventions' order.
        const HttpRequest upsert = backend->server.http().requests().last();
        QCOMPARE(upsert.target, QByteArray("/rest/v1/ssh_hosts?on_conflict=id"));
        QByteArrayList ours;
        for (const auto &[name, value] : upsert.headers)
            if (QByteArrayList{"content-type", "prefer", "apikey", "authorization", "accept"}.contains(name.toLower()))
                ours << name.toLower();
        QCOMPARE(ours, (QByteArrayList{"content-type", "prefer", "apikey", "authorization", "accept"}));
        QCOMPARE(upsert.header("prefer"), QByteArray("return=representation,resolution=merge-duplicates"));
        QJsonObject row = storedRow(session.id);
        QCOMPARE(row.value("notes").toString(), QString());
        QCOMPARE(row.value("sharing").toString(), QString("org_admin_visible"));
        QCOMPARE(row.value("port").toInt(), 2200);
        QCOMPARE(row.value("tags").toArray(), QJsonArray{"environment:prod"});
        QCOMPARE(row.value("organization_id").toString().toLower(), backend->organizationId);

        // With an expired token the write is refused once, the token renewed and the write repeated.
        backend->server.expireAccessTokens();
        QVERIFY(IdentityBackendFixture::run(shared.shareSSHHost(session, true)));
        QCOMPARE(storedRow(session.id).value("notes").toString(), session.notes);

        // A refused withdrawal puts the id back; its status is not carried into the text.
        backend->server.failNext("/rest/v1/ssh_hosts", HttpResponse::json(QJsonObject{{"code", "42501"}}, 403));
        const auto refused = IdentityBackendFixture::run(shared.unshareSSHHost(session));
        QCOMPARE(refused.error(), QString("Unexpected response from authentication server."));
        QVERIFY(shared.sharedSSHHostIDs().contains(session.id));

        // A withdrawal refused for its expired token is repeated with a renewed one.
        backend->server.expireAccessTokens();
        QVERIFY(IdentityBackendFixture::run(shared.unshareSSHHost(session)));
        QVERIFY(!shared.sharedSSHHostIDs().contains(session.id));
        QVERIFY(storedRow(session.id).isEmpty());
        const HttpRequest withdrawal = backend->server.http().requests().last();
        QCOMPARE(withdrawal.method, QByteArray("DELETE"));
        QCOMPARE(withdrawal.target, "/rest/v1/ssh_hosts?id=eq." + SupabaseInventoryClient::canonicalUUID(session.id).toUtf8());
        QVERIFY(withdrawal.body.isEmpty());

        // Sharing another user's row id is refused by the backend and rolled back.
        Session foreign = session;
        foreign.id = QUuid("11111111-0000-4000-8000-000000000001");
        QVERIFY(!IdentityBackendFixture::run(shared.shareSSHHost(foreign, false)));
        QVERIFY(shared.sharedSSHHostIDs().contains(foreign.id)); // it was shared before, by Bob
    }

    // The sidebar section: hidden while signed out, the colleague's hosts with their address
    // lines once signed in, the unusable one saying why; a click opens an unsaved PROD session.
    void sectionListsColleaguesHostsAndOpensThem()
    {
        SharedInventoryState shared(*identity);
        QList<Session> opened;
        QWidget sidebar;
        SharedSSHHostsSection &section = *new SharedSSHHostsSection(
            &shared, [&](const Session &session) { opened << session; }, &sidebar);
        sidebar.setStyleSheet("background: #191A1B;");
        (new QVBoxLayout(&sidebar))->addWidget(&section);
        sidebar.layout()->setAlignment(Qt::AlignTop);
        sidebar.resize(280, 200);
        sidebar.show();
        QVERIFY(!section.isVisible());
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(section.isVisible(), 60000);
        QTRY_COMPARE(section.findChild<QLabel *>("sharedCount")->text(), QString("2"));
        QWidget *prod = section.findChild<QWidget *>("sharedHost:11111111-0000-4000-8000-000000000001");
        QWidget *refused = section.findChild<QWidget *>("sharedHost:11111111-0000-4000-8000-000000000003");
        QVERIFY(prod && refused);
        QCOMPARE(prod->findChild<QLabel *>("address")->text(), QString("ops@db.internal:2222"));
        QCOMPARE(refused->findChild<QLabel *>("address")->text(),
                 QString("Cannot connect: The host must not start with \"-\"."));
        if (const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR"); !shots.isEmpty())
            sidebar.grab().save(shots + "/shared-section.png");

        // The heading's symbol takes its own width; the row's sits in a 16-point frame.
        // Shown and laid out as before a paint: new children show through a queued call.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<QLabel *> headingLabels = section.findChildren<QLabel *>();
        const auto title = std::ranges::find_if(headingLabels, [](QLabel *l) { return l->text() == "SHARED WITH ORGANIZATION"; });
        QVERIFY(title != headingLabels.end());
        QCOMPARE((*title)->x(), 12 + 10 + 6);
        QLabel *address = prod->findChild<QLabel *>("address");
        QCOMPARE(address->x(), 12 + 16 + 8);

        // The chevron shows under the pointer in a place kept for it: the texts stay put.
        const QRect addressBefore = address->geometry();
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(prod, &enter);
        QCoreApplication::sendPostedEvents();
        QVERIFY(prod->findChild<QLabel *>("chevron")->isVisible());
        QCOMPARE(address->geometry(), addressBefore);
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
        QApplication::sendEvent(prod, &leave);
        QVERIFY(!prod->findChild<QLabel *>("chevron")->isVisible());

        QTest::mouseClick(refused, Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(prod, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].environment, EnvironmentID::prod);
        QCOMPARE(opened[0].host, QString("db.internal"));

        // Each row is a button: Tab reaches it and Space connects it like a click.
        sidebar.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sidebar));
        QTest::keyClick(&sidebar, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), prod);
        QTest::keyClick(prod, Qt::Key_Space);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1].id, opened[0].id);

        IdentityBackendFixture::run(identity->signOut());
        QTRY_VERIFY(!section.isVisible());
    }

    // Sharing a host of one's own leaves the colleagues' rows as they are: the row under the
    // pointer keeps its chevron. A new list from the backend makes the rows again.
    void rowsStayWhileTheirHostsStay()
    {
        SharedInventoryState shared(*identity);
        QWidget sidebar;
        auto *section = new SharedSSHHostsSection(&shared, {}, &sidebar);
        (new QVBoxLayout(&sidebar))->addWidget(section);
        sidebar.show();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(section->isVisible(), 60000);
        QPointer<QWidget> prod = section->findChild<QWidget *>("sharedHost:11111111-0000-4000-8000-000000000001");
        QVERIFY(prod);
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(prod, &enter);

        QVERIFY(IdentityBackendFixture::run(shared.shareSSHHost(savedSession(), false)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(prod);
        QVERIFY(prod->findChild<QLabel *>("chevron")->isVisible());

        backend->server.addSharedRow("ssh_hosts",
                                     hostRow("11111111-0000-4000-8000-000000000004", bobId, backend->organizationId,
                                             "org_admin_visible", "cache.internal"));
        IdentityBackendFixture::run(shared.refresh());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!prod);
        QCOMPARE(section->findChild<QLabel *>("sharedCount")->text(), QString("3"));
        QVERIFY(section->findChild<QWidget *>("sharedHost:11111111-0000-4000-8000-000000000004"));
    }

    // A row's menu: "Connect" (as a click), a divider and two lines that do nothing.
    void rowMenuConnectsAndExplains()
    {
        SharedInventoryState shared(*identity);
        QList<Session> opened;
        QWidget sidebar;
        auto *section = new SharedSSHHostsSection(&shared, [&](const Session &s) { opened << s; }, &sidebar);
        (new QVBoxLayout(&sidebar))->addWidget(section);
        sidebar.show();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(section->isVisible(), 60000);
        QWidget *prod = section->findChild<QWidget *>("sharedHost:11111111-0000-4000-8000-000000000001");
        QVERIFY(prod);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), prod->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(prod, &event);
        // The menu does not block the row's click and belongs to the section: rows a refresh
        // replaces while it is open go without taking the menu or a running handler with them.
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(menu->parent(), static_cast<QObject *>(section));
        QStringList items;
        QList<bool> enabled;
        for (const QAction *action : menu->actions()) {
            items << (action->isSeparator() ? QString("---") : action->text());
            enabled << action->isEnabled();
        }
        menu->actions().first()->trigger();
        menu->close();
        QCOMPARE(items, (QStringList{"Connect", "---", "Read-only \u2014 this host is shared with the organization.",
                                     "Connections use your local SSH authentication."}));
        QCOMPARE(enabled.value(0), true);
        QCOMPARE(enabled.value(2), false);
        QCOMPARE(enabled.value(3), false);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].id, QUuid("11111111-0000-4000-8000-000000000001"));
    }

    // A host with a long name and address keeps to one line each within the sidebar's width:
    // both end in "…", the chevron stays inside the row, and the row's tooltip is the only one.
    void longNamesKeepToTheSidebarsWidth()
    {
        QJsonObject wide = hostRow("11111111-0000-4000-8000-000000000009", bobId, backend->organizationId,
                                   "org_admin_visible", "reporting-replica-" + QString(60, u'x') + ".internal");
        wide.insert("name", "analytics warehouse replica " + QString(60, u'y'));
        backend->server.addSharedRow("ssh_hosts", wide);
        SharedInventoryState shared(*identity);
        QWidget window; // a 280-point sidebar in a window of 1000 by 650
        window.setStyleSheet("background: #191A1B;");
        QWidget &sidebar = *new QWidget;
        sidebar.setFixedWidth(280);
        auto *frame = new QHBoxLayout(&window);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(&sidebar);
        frame->addStretch();
        auto *section = new SharedSSHHostsSection(&shared, {}, &sidebar);
        auto *column = new QVBoxLayout(&sidebar);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(section);
        column->addStretch();
        window.resize(1000, 650);
        window.show();
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(section->isVisible(), 60000);
        QWidget *row = section->findChild<QWidget *>("sharedHost:11111111-0000-4000-8000-000000000009");
        QVERIFY(row);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(section->minimumSizeHint().width() <= 280);
        QCOMPARE(section->width(), 280);
        QLabel *chevron = row->findChild<QLabel *>("chevron");
        QVERIFY(chevron->geometry().right() < row->width());
        QLabel *address = row->findChild<QLabel *>("address");
        QVERIFY2(address->text().endsWith(u'\u2026'), qPrintable(address->text()));
        QVERIFY(address->geometry().right() < chevron->x());
        QVERIFY(address->toolTip().isEmpty());
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        QVERIFY(std::ranges::any_of(labels, [](QLabel *l) {
            return l->text().startsWith("analytics warehouse") && l->text().endsWith(u'\u2026') && l->toolTip().isEmpty();
        }));
        QVERIFY(row->toolTip().startsWith("ops@reporting-replica-"));
        if (const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR"); !shots.isEmpty())
            window.grab().save(shots + "/shared-section-long-names.png");
    }

    // The address line leaves out what is implied (no "@" without a user, no port 22); the
    // tooltip always spells out user, "@", host and port.
    void rowAddressAndTooltip_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("port 22") << "ops" << 22 << "ops@db.internal" << "ops@db.internal:22 \u2014 shared with organization";
        QTest::newRow("other port") << "ops" << 2222 << "ops@db.internal:2222"
                                    << "ops@db.internal:2222 \u2014 shared with organization";
        QTest::newRow("no user") << "" << 22 << "db.internal" << "@db.internal:22 \u2014 shared with organization";
    }

    void rowAddressAndTooltip()
    {
        QFETCH(QString, user);
        QFETCH(int, port);
        SharedSSHHostRow row;
        row.host = "db.internal";
        row.username = user;
        row.port = port;
        QTEST(SharedSSHHostsSection::addressLine(row), "address");
        QTEST(SharedSSHHostsSection::toolTip(row), "tooltip");
    }

    // A saved SSH session's share item: none while signed out, "Share with Organization…" while
    // its host is not shared, "Unshare from Organization" once it is. Choosing that withdraws
    // the host, and the next menu offers sharing again.
    void shareMenuFollowsTheSharedState()
    {
        SharedInventoryState shared(*identity);
        const Session session = savedSession();
        QMenu menu;
        const auto titles = [&] {
            menu.clear();
            addSessionShareMenu(menu, session, &shared, nullptr);
            QStringList texts;
            for (const QAction *action : menu.actions())
                texts << action->text();
            return texts;
        };
        QCOMPARE(titles(), QStringList());
        signIn();
        QTRY_COMPARE_WITH_TIMEOUT(shared.sharedSSHHostsFromOthers().size(), 2, 60000); // the first load is in
        QCOMPARE(titles(), QStringList{"Share with Organization\u2026"});
        QVERIFY(IdentityBackendFixture::run(shared.shareSSHHost(session, false)));
        QCOMPARE(titles(), QStringList{"Unshare from Organization"});

        menu.actions().first()->trigger();
        QCOMPARE(titles(), QStringList{"Share with Organization\u2026"});
        QTRY_VERIFY_WITH_TIMEOUT(storedRow(session.id).isEmpty(), 60000);

        // A refused withdrawal brings the item back, with no message about it.
        QVERIFY(IdentityBackendFixture::run(shared.shareSSHHost(session, false)));
        backend->server.failNext("/rest/v1/ssh_hosts", HttpResponse::json(QJsonObject{{"code", "42501"}}, 403));
        QCOMPARE(titles(), QStringList{"Unshare from Organization"});
        menu.actions().first()->trigger();
        QCOMPARE(titles(), QStringList{"Share with Organization\u2026"});
        QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"Unshare from Organization"}, 60000);
        QCoreApplication::processEvents();
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || !qobject_cast<QMessageBox *>(window),
                     qPrintable(window->windowTitle()));

        // Signed out, the item goes although the shared state still holds what it knew.
        QVERIFY(IdentityBackendFixture::run(shared.shareSSHHost(session, false)));
        IdentityBackendFixture::run(identity->signOut());
        QVERIFY(shared.sharedSSHHostIDs().contains(session.id));
        QCOMPARE(titles(), QStringList());
    }

    void signedOutSharingSaysSo()
    {
        SharedInventoryState shared(*identity);
        const auto result = IdentityBackendFixture::run(shared.shareSSHHost(savedSession(), false));
        QCOMPARE(result.error(), QString("Sign in to share inventory."));
        QVERIFY(shared.sharedSSHHostIDs().isEmpty());

        // Without backend settings there is no client: a refresh stays idle, sharing says so.
        MemoryKeychain keychain;
        OBREIdentityState unconfigured(nullptr, OBREAuthSessionKeychain("com.obre.auth", &keychain), nullptr,
                                       [] { return QDateTime::currentDateTimeUtc(); },
                                       OBREIdentityState::Phase::notConfigured("no settings"));
        SharedInventoryState offline(unconfigured);
        IdentityBackendFixture::run(offline.refresh());
        QCOMPARE(offline.refreshState().kind, SharedInventoryState::RefreshState::Kind::idle);
        const auto refused = IdentityBackendFixture::run(offline.shareSSHHost(savedSession(), false));
        QCOMPARE(refused.error(), QString("Supabase is not configured \u2014 sharing is unavailable."));
        QVERIFY(offline.sharedSSHHostIDs().isEmpty());
    }

    void hostPayloadIsCompactSortedAndUpperCase()
    {
        SharedHostPayload payload;
        payload.id = QUuid("abcdef01-0000-4000-8000-000000000001");
        payload.userID = QUuid("abcdef01-0000-4000-8000-000000000002");
        payload.name = "n";
        payload.host = "h";
        payload.port = 22;
        payload.username = "u";
        QCOMPARE(SupabaseInventoryClient::sshHostPayload(payload),
                 QByteArray(R"({"host":"h","id":"ABCDEF01-0000-4000-8000-000000000001","name":"n","notes":"",)"
                            R"("organization_id":null,"owner_user_id":"ABCDEF01-0000-4000-8000-000000000002",)"
                            R"("port":22,"sharing":"private","tags":["environment:dev"],"username":"u"})"));
    }
};

OBRE_TEST(SharedInventoryTest)
#include "SharedInventoryTest.moc"
