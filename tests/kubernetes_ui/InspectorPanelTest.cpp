#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspFlowLayout.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/Motion.h"

#include <QSignalSpy>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

template<class T>
const T &named(const WorkspaceFixture &f, const QString &name)
{
    for (const T &object : f.store.state(f.record.id).list<T>())
        if (kube::nameOrEmpty(object.metadata) == name)
            return object;
    qFatal("no fixture object %s", qPrintable(name));
}

// The box of a widget's bright pixels (a light symbol on a dark ground).
QSize brightBox(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 0x60)
                box |= QRect(x, y, 1, 1);
    return box.size();
}

QStringList chipTexts(const InspectorPanel &panel)
{
    QStringList texts;
    for (const InspStatusChip *chip : panel.header()->findChildren<InspStatusChip *>())
        texts << chip->text();
    return texts;
}

template<class T>
void modify(WorkspaceFixture &f, T object, const std::function<void(T &)> &change)
{
    change(object);
    object.metadata->resourceVersion = QString::number(QDateTime::currentMSecsSinceEpoch());
    f.store.queueUpsert(f.record.id, object);
    f.store.flushQueuedChanges();
}

QString shotName(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// The inspectors in the cluster workspace, over the live object: a MODIFIED event redraws
// them, their buttons open the YAML and close them.
class InspectorPanelTest : public QObject {
    Q_OBJECT

private slots:
    void deploymentPanelFollowsTheLiveObject()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        K8sInspectorPane *pane = view.inspectorPane();
        QVERIFY(pane->isHidden());
        const kube::Deployment &web = named<kube::Deployment>(f, u"web"_s);
        view.openInInspector(K8sResource::deployments, web.id());
        InspectorPanel *panel = pane->panel();
        QVERIFY(panel && pane->isVisible());
        QCOMPARE(panel->header()->findChild<InspText *>(u"title"_s)->text(), u"web"_s);
        QCOMPARE(chipTexts(*panel), (QStringList{u"shop"_s, u"Healthy"_s}));
        QCOMPARE(panel->row(u"Ready"_s)->value()->text(), u"2"_s);

        // Labels opened by the user stay open through the update.
        auto *labels = panel->body()->findChild<InspExpandableRow *>(u"Labels"_s);
        QVERIFY(labels && !labels->isExpanded());
        QTest::mouseClick(labels->headerButton(), Qt::LeftButton);
        QVERIFY(labels->isExpanded());
        QCOMPARE(labels->contentArea()->findChildren<InspKVRow *>().size(), 1);

        modify<kube::Deployment>(f, web, [](kube::Deployment &d) {
            d.status->readyReplicas = 1;
            d.status->unavailableReplicas = 1;
        });
        QCOMPARE(chipTexts(*panel), (QStringList{u"shop"_s, u"Degraded"_s}));
        QCOMPARE(panel->row(u"Ready"_s)->value()->text(), u"1"_s);
        QCOMPARE(panel->row(u"Ready"_s)->value()->color(), k8sstyle::warning);
        QCOMPARE(panel->row(u"Unavailable"_s)->value()->color(), k8sstyle::error);
        QVERIFY(panel->body()->findChild<QWidget *>(u"Unavail"_s));
        QVERIFY(panel->body()->findChild<InspExpandableRow *>(u"Labels"_s)->isExpanded());

        // Its events arrive with the store's: the pod's of the same name are not its own.
        QVERIFY(!panel->body()->findChild<QWidget *>(u"events"_s));
        kube::KubeEvent scaled;
        scaled.metadata = kube::ObjectMeta();
        scaled.metadata->name = u"web.scaled"_s;
        scaled.metadata->namespaceName = u"shop"_s;
        scaled.involvedObject = kube::ObjectReference();
        scaled.involvedObject->name = u"web"_s;
        scaled.involvedObject->namespaceName = u"shop"_s;
        scaled.involvedObject->kind = u"Deployment"_s;
        scaled.reason = u"ScalingReplicaSet"_s;
        scaled.message = u"Scaled down replica set web-7d4b9c6f5 to 1"_s;
        scaled.type = u"Normal"_s;
        scaled.count = 6;
        scaled.lastTimestamp = QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODate);
        kube::KubeEvent other = scaled;
        other.metadata->name = u"web.pod"_s;
        other.involvedObject->kind = u"Pod"_s;
        f.store.queueUpsert(f.record.id, scaled);
        f.store.queueUpsert(f.record.id, other);
        f.store.flushQueuedChanges();
        QWidget *events = panel->body()->findChild<QWidget *>(u"events"_s);
        QVERIFY(events);
        const QList<InspEventRow *> rows = events->findChildren<InspEventRow *>();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->findChild<InspText *>(u"count"_s)->text(), u"×6"_s);
        QCOMPARE(rows.first()->findChild<InspText *>(u"count"_s)->color(), k8sstyle::warning);
        QCOMPARE(rows.first()->findChild<InspText *>(u"age"_s)->text(), u"2m"_s);
        // The dot sits 4 points below the row's top, at the start of the 110-point label column.
        auto *dot = rows.first()->findChild<InspDot *>(u"dot"_s);
        QVERIFY(dot);
        QCOMPARE(dot->mapTo(rows.first(), QPoint()), QPoint(14, 4));
        saveShot(*pane, shotName("inspector-deployment"));
        saveShot(view, shotName("inspector-in-workspace"));

        // "YAML" opens the drawer on the object's YAML; the close button ends inspecting.
        QVERIFY(!f.store.isDrawerOpen());
        InspHeaderActionButton *yaml = panel->header()->actionButtons().value(0);
        QCOMPARE(yaml->text(), u"YAML"_s);
        // The capsule takes the plain white highlight, not a stronger fill of its colour.
        auto *yamlHover = yaml->findChild<HoverHighlight *>();
        QVERIFY(yamlHover);
        QCOMPARE(yamlHover->cornerRadius(), 10.0);
        QCOMPARE(yaml->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(yaml, Qt::LeftButton);
        QVERIFY(f.store.isDrawerOpen());
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::yaml);
        // The close button lights up under the pointer; the click still reaches it.
        auto *closeHover = panel->header()->closeButton()->findChild<HoverHighlight *>();
        QVERIFY(closeHover);
        QCOMPARE(closeHover->cornerRadius(), 4.0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel->header()->closeButton(), &enter);
        QTRY_COMPARE(closeHover->drawnOpacity(), 0.1);
        QCOMPARE(panel->header()->closeButton()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(panel->header()->closeButton(), Qt::LeftButton);
        QVERIFY(!f.inspector.inspected());
        QVERIFY(pane->isHidden());
    }

    // The close button's "xmark" is the kit's 9-point symbol, as large as the header's own
    // symbol of that size draws it.
    // The network and policy header's second row: every chip in list order, equal texts too;
    // the age only when it is not empty ("—" shows); with neither, only its 7-point foot.
    void compactHeaderSecondRow_data()
    {
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("age");
        QTest::newRow("repeated chips and an age") << QStringList{u"shop"_s, u"shop"_s} << u"3d"_s;
        QTest::newRow("no creation time") << QStringList{u"ClusterIP"_s} << u"\u2014"_s;
        QTest::newRow("empty age") << QStringList{u"ClusterIP"_s} << QString();
        QTest::newRow("nothing") << QStringList{} << QString();
    }
    void compactHeaderSecondRow()
    {
        QFETCH(QStringList, chips);
        QFETCH(QString, age);
        InspHeader header;
        header.title = u"web"_s;
        header.compact = true;
        for (const QString &text : chips)
            header.chips << InspChip{text, Qt::gray};
        header.age = age;
        InspPanelHeader band(header, {});
        QWidget *row = band.findChild<QWidget *>(u"chips"_s);
        QVERIFY(row);
        QStringList shown;
        for (InspStatusChip *chip : row->findChildren<InspStatusChip *>())
            shown << chip->text();
        QCOMPARE(shown, chips);
        auto *ageText = row->findChild<InspText *>(u"age"_s);
        QCOMPARE(ageText != nullptr, !age.isEmpty());
        if (ageText)
            QCOMPARE(ageText->text(), age);
        if (chips.isEmpty() && age.isEmpty())
            QCOMPARE(row->sizeHint().height(), 7);
        QCOMPARE(band.sizeHint().height(), 34 + row->sizeHint().height());
    }

    // The main row: an absent dot or symbol takes neither room nor spacing, the close button
    // keeps to the right padding whether actions stand before it or not, and a title or
    // subtitle too long for the room stays on one line, shortened in the middle.
    void headerRowLayout_data()
    {
        QTest::addColumn<bool>("dot");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<bool>("action");
        QTest::newRow("title alone") << false << false << false;
        QTest::newRow("dot") << true << false << false;
        QTest::newRow("symbol and an action") << false << true << true;
        QTest::newRow("dot, symbol and an action") << true << true << true;
    }
    void headerRowLayout()
    {
        QFETCH(bool, dot);
        QFETCH(bool, symbol);
        QFETCH(bool, action);
        InspHeader header;
        header.title = u"payments-api-deployment-with-a-very-long-generated-name-7f9c"_s;
        header.subtitle = u"namespace production-eu-west-1 \u00B7 replicaset payments-api-7f9c6d5b8-x2k4q"_s;
        if (dot)
            header.statusDotColor = QColor(u"#30D158"_s);
        if (symbol)
            header.iconSystemName = u"server.rack"_s;
        if (action) {
            InspectorAction yaml;
            yaml.title = u"YAML"_s;
            header.actions = {yaml};
        }
        int closed = 0;
        InspPanelHeader band(header, {});
        connect(&band, &InspPanelHeader::closeRequested, this, [&closed] { ++closed; });
        band.resize(300, band.sizeHint().height());
        band.show();
        QVERIFY(QTest::qWaitForWindowExposed(&band));

        auto *title = band.findChild<InspText *>(u"title"_s);
        QVERIFY(title);
        int expectedLeft = 12;
        if (auto *drawn = band.findChild<InspDot *>()) {
            QVERIFY(dot);
            QCOMPARE(drawn->mapTo(&band, QPoint()).x(), 12);
            expectedLeft += 6 + 8;
        } else {
            QVERIFY(!dot);
        }
        if (symbol)
            expectedLeft = band.findChild<InspSymbol *>()->mapTo(&band, QPoint()).x()
                + band.findChild<InspSymbol *>()->width() + 8;
        QCOMPARE(title->mapTo(&band, QPoint()).x(), expectedLeft);

        InspCloseButton *close = band.closeButton();
        const QRect closeBox(close->mapTo(&band, QPoint()), close->size());
        QCOMPARE(closeBox.size(), QSize(22, 22));
        QCOMPARE(closeBox.right() + 1, band.width() - 12);
        QCOMPARE(closeBox.center().y(), 34 / 2 - 1);
        QCOMPARE(band.actionButtons().isEmpty(), !action);
        QVERIFY(close->toolTip().isEmpty() && close->shortcut().isEmpty());
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(closed, 1);

        auto *subtitle = band.findChild<InspText *>(u"subtitle"_s);
        QVERIFY(subtitle);
        for (InspText *text : {title, subtitle}) {
            const QStringList lines = text->shownLines();
            QCOMPARE(lines.size(), 1);
            const qsizetype ellipsis = lines.first().indexOf(u'\u2026');
            QVERIFY2(ellipsis > 0 && ellipsis < lines.first().size() - 1, qPrintable(lines.first()));
        }
    }

    void closeSymbolIsTheKitsNinePointSymbol()
    {
        InspCloseButton close;
        InspSymbol symbol(u"xmark"_s, QColor(0xA0, 0xA0, 0xA0), 9);
        const QSize drawn = brightBox(close);
        QVERIFY(!drawn.isEmpty());
        QCOMPARE(drawn, brightBox(symbol));
    }

    // A header capsule's symbol is the kit's 9-point symbol and a tile's its 10-point one
    // (captions left empty, so only the symbols are bright). The tile at rest draws its
    // colour at 82 %, which a symbol of that colour matches over black.
    void actionSymbolsAreTheKitsSymbols()
    {
        InspectorAction action;
        action.id = u"yaml"_s;
        action.icon = u"doc.text"_s;
        action.role = InspectorActionRole::secondary;
        InspHeaderActionButton capsule(action);
        capsule.resize(capsule.sizeHint());
        InspSymbol nine(u"doc.text"_s, QColor(0xA0, 0xA0, 0xA0), 9);
        QVERIFY(!brightBox(nine).isEmpty());
        QCOMPARE(brightBox(capsule), brightBox(nine));

        InspectorActionButton tile(u"doc.text"_s, QString(), Qt::white, {});
        InspSymbol ten(u"doc.text"_s, QColor(209, 209, 209), 10);
        QCOMPARE(brightBox(tile), brightBox(ten));
    }

    // "YAML" in the header opens a YAML session on the inspected object's own API path.
    void yamlOpensTheInspectedObject_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("namespaceName");
        QTest::newRow("deployment") << K8sResource::deployments << u"web"_s
                                    << u"/apis/apps/v1/namespaces/shop/deployments/web"_s << u"Deployment"_s
                                    << u"shop"_s;
        QTest::newRow("cron job") << K8sResource::cronJobs << u"nightly-report"_s
                                  << u"/apis/batch/v1/namespaces/shop/cronjobs/nightly-report"_s << u"CronJob"_s
                                  << u"shop"_s;
        QTest::newRow("node, in no namespace") << K8sResource::nodes << u"node-a"_s << u"/api/v1/nodes/node-a"_s
                                               << u"Node"_s << QString();
        // A kind whose objects the row menus do not edit in YAML still opens for viewing.
        QTest::newRow("autoscaler") << K8sResource::hpas << u"web-hpa"_s
                                    << u"/apis/autoscaling/v2/namespaces/shop/horizontalpodautoscalers/web-hpa"_s
                                    << u"HorizontalPodAutoscaler"_s << u"shop"_s;
        // A binding's path keeps its empty parts: "default" for a binding that names no
        // namespace, an empty segment for an empty namespace or name.
        QTest::newRow("role binding") << K8sResource::roleBindings << u"rb"_s
                                      << u"/apis/rbac.authorization.k8s.io/v1/namespaces/team-a/rolebindings/rb"_s
                                      << u"RoleBinding"_s << u"team-a"_s;
        QTest::newRow("role binding in the empty namespace")
            << K8sResource::roleBindings << u"rb"_s
            << u"/apis/rbac.authorization.k8s.io/v1/namespaces//rolebindings/rb"_s << u"RoleBinding"_s << QString();
        QTest::newRow("role binding without metadata")
            << K8sResource::roleBindings << QString()
            << u"/apis/rbac.authorization.k8s.io/v1/namespaces/default/rolebindings/"_s << u"RoleBinding"_s
            << u"default"_s;
        QTest::newRow("cluster role binding")
            << K8sResource::clusterRoleBindings << u"crb"_s
            << u"/apis/rbac.authorization.k8s.io/v1/clusterrolebindings/crb"_s << u"ClusterRoleBinding"_s << QString();
    }
    void yamlOpensTheInspectedObject()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, namespaceName);
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        if (resource == K8sResource::hpas)
            f.store.mergeListing(f.record.id,
                                 fixtureObjects<kube::HorizontalPodAutoscaler>(QJsonArray{QJsonObject{
                                     {u"kind"_s, u"HorizontalPodAutoscaler"_s},
                                     {u"metadata"_s, QJsonObject{{u"name"_s, name},
                                                                 {u"namespace"_s, u"shop"_s},
                                                                 {u"uid"_s, u"hpa-uid-1"_s}}}}}));
        // The bindings under test: a name in the row's namespace; none at all without a name.
        QJsonObject binding{{u"kind"_s, resource == K8sResource::roleBindings ? u"RoleBinding"_s : u"ClusterRoleBinding"_s}};
        if (!name.isEmpty())
            binding[u"metadata"_s] = resource == K8sResource::roleBindings
                ? QJsonObject{{u"name"_s, name}, {u"namespace"_s, namespaceName}}
                : QJsonObject{{u"name"_s, name}};
        if (resource == K8sResource::roleBindings)
            f.store.mergeListing(f.record.id, fixtureObjects<kube::RoleBinding>(QJsonArray{binding}));
        if (resource == K8sResource::clusterRoleBindings)
            f.store.mergeListing(f.record.id, fixtureObjects<kube::ClusterRoleBinding>(QJsonArray{binding}));
        const QString id = resource == K8sResource::nodes  ? named<kube::Node>(f, name).id()
            : resource == K8sResource::hpas                ? named<kube::HorizontalPodAutoscaler>(f, name).id()
            : resource == K8sResource::roleBindings        ? named<kube::RoleBinding>(f, name).id()
            : resource == K8sResource::clusterRoleBindings ? named<kube::ClusterRoleBinding>(f, name).id()
            : resource == K8sResource::cronJobs            ? named<kube::CronJob>(f, name).id()
                                                           : named<kube::Deployment>(f, name).id();
        view.openInInspector(resource, id);
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        InspHeaderActionButton *yaml = panel->header()->actionButtons().value(0);
        QVERIFY(yaml && yaml->text() == u"YAML");
        // The kit's action row names its buttons on hover; a panel's own capsule does not.
        const bool ownCapsule = resource == K8sResource::deployments || resource == K8sResource::cronJobs;
        QCOMPARE(yaml->toolTip(), ownCapsule ? QString() : u"YAML"_s);
        QTest::mouseClick(yaml, Qt::LeftButton);
        const auto session = f.store.activeYAMLSession();
        QVERIFY(session && !session->isCreate);
        QCOMPARE(session->clusterId, f.record.id);
        QCOMPARE(session->path, path);
        QCOMPARE(session->resourceKind, kind);
        QCOMPARE(session->resourceName, name);
        QCOMPARE(session->namespace_, namespaceName);
        QVERIFY(f.store.isDrawerOpen());
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::yaml);
    }

    void cronJobPanelFollowsTheLiveObject()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        const kube::CronJob &nightly = named<kube::CronJob>(f, u"nightly-report"_s);
        view.openInInspector(K8sResource::cronJobs, nightly.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QCOMPARE(chipTexts(*panel), (QStringList{u"shop"_s}));
        QCOMPARE(panel->row(u"Suspended"_s)->value()->text(), u"No"_s);
        QVERIFY(panel->header()->actionButtons().value(0)->findChild<HoverHighlight *>());
        QVERIFY(panel->header()->actionButtons().value(0)->toolTip().isEmpty());
        QVERIFY(!panel->body()->findChild<QWidget *>(u"events"_s));
        QVERIFY(!panel->body()->findChild<InspExpandableRow *>(u"Labels"_s));

        modify<kube::CronJob>(f, nightly, [](kube::CronJob &c) {
            c.spec->suspend = true;
            c.metadata->labels = kube::Labels{{u"team"_s, u"reports"_s}, {u"app"_s, u"report"_s}};
            c.metadata->annotations = kube::Labels{{u"kubectl.kubernetes.io/last-applied-configuration"_s, u"{}"_s}};
            c.status = kube::CronJobStatus();
            c.status->active = QList<kube::ObjectReference>(2);
            c.status->lastScheduleTime = u"2026-12-17T03:00:00Z"_s;
        });
        QCOMPARE(chipTexts(*panel), (QStringList{u"shop"_s, u"Suspended"_s, u"2 active"_s}));
        QCOMPARE(panel->row(u"Suspended"_s)->value()->text(), u"Yes"_s);
        QCOMPARE(panel->row(u"Suspended"_s)->value()->color(), k8sstyle::warning);
        QCOMPARE(panel->row(u"Last Run"_s)->value()->text(), u"2026-12-17T03:00:00Z"_s);
        auto *labels = panel->body()->findChild<InspExpandableRow *>(u"Labels"_s);
        QVERIFY(labels);
        QCOMPARE(labels->badgeText(), u"2"_s);
        QVERIFY(!panel->body()->findChild<InspExpandableRow *>(u"Annotations"_s));
        QTest::mouseClick(labels->headerButton(), Qt::LeftButton);
        saveShot(*view.inspectorPane(), shotName("inspector-cronjob"));

        // Gone from the cluster, it is no longer inspected (the column shows its empty state,
        // not a blank pane); another kind's change leaves the inspected object alone.
        f.store.queueRemoval(f.record.id, K8sResource::pods, u"no-such-pod"_s);
        f.store.flushQueuedChanges();
        QCoreApplication::processEvents();
        QVERIFY(f.inspector.inspected());
        f.store.queueRemoval(f.record.id, K8sResource::cronJobs, f.inspector.inspected()->id);
        f.store.flushQueuedChanges();
        QTRY_VERIFY_WITH_TIMEOUT(!f.inspector.inspected(), hang);
        QVERIFY(view.inspectorPane()->isHidden());
    }

    void eventPanelFollowsTheLiveObject()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        const kube::KubeEvent &failed = named<kube::KubeEvent>(f, u"debug-shell.17a2"_s);
        view.openInInspector(K8sResource::events, failed.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QCOMPARE(panel->header()->findChild<InspText *>(u"title"_s)->text(), u"Event: FailedScheduling"_s);
        QCOMPARE(panel->header()->findChild<InspText *>(u"subtitle"_s)->text(), u"Pod / default / debug-shell"_s);
        QVERIFY(panel->header()->actionButtons().isEmpty());
        QCOMPARE(panel->row(u"Count"_s)->value()->text(), u"3"_s);
        QCOMPARE(panel->row(u"Type"_s)->value()->color(), k8sstyle::error);

        modify<kube::KubeEvent>(f, failed, [](kube::KubeEvent &e) {
            e.count = 7;
            e.source = kube::EventSource{u"default-scheduler"_s, std::nullopt};
        });
        QCOMPARE(panel->row(u"Count"_s)->value()->text(), u"7"_s);
        QCOMPARE(panel->row(u"Component"_s)->value()->text(), u"default-scheduler"_s);
        QCOMPARE(panel->row(u"Host"_s)->value()->text(), u"—"_s);
        // The body ends 12 points under the message, with no further spacer.
        QWidget *message = panel->row(QString());
        QVERIFY(message);
        const QRect messageRect(message->mapTo(panel->body(), QPoint(0, 0)), message->size());
        QCOMPARE(panel->body()->sizeHint().height() - messageRect.bottom() - 1, 12);
        saveShot(*view.inspectorPane(), shotName("inspector-event"));
    }

    // The kit's pieces where their drawing decides: elision, header buttons, flow wrapping.
    // A section opened by a click comes down from under its header and fades in over 0.15 s;
    // folded, it goes up and out and is gone at the end; a click midway turns it back.
    void expandableRowFoldsWithMotion()
    {
        QWidget column;
        auto *rows = new QVBoxLayout(&column);
        rows->setContentsMargins(0, 0, 0, 0);
        auto *labels = new InspExpandableRow(u"Labels"_s, 2, {}, false, [](QVBoxLayout *content) {
            content->addWidget(new InspKVRow(u"app"_s, u"web"_s, 1));
            content->addWidget(new InspKVRow(u"tier"_s, u"front"_s, 1));
        });
        InspRowData belowRow;
        belowRow.label = u"Below"_s;
        belowRow.value = u"x"_s;
        auto *below = new InspRow(belowRow);
        rows->addWidget(labels);
        rows->addWidget(below);
        rows->addStretch(1);
        column.resize(360, 300);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVERIFY(!labels->contentArea() && !labels->reveal());
        const int belowFolded = below->y();
        const MotionValue &turn = labels->chevronTurn();
        QCOMPARE(turn.number(), 0.0); // pointing right

        QTest::mouseClick(labels->headerButton(), Qt::LeftButton);
        QVERIFY(labels->isExpanded() && labels->contentArea());
        const MotionValue *reveal = labels->reveal();
        QCOMPARE(reveal->motion().durationMs, 150);
        QCOMPARE(reveal->motion().curve, Motion::Curve::easeInOut);
        QVERIFY(reveal->isMoving());
        // The chevron turns down with the content, over the same 0.15 s.
        QVERIFY(turn.isMoving());
        QCOMPARE(turn.target().toDouble(), 90.0);
        QCOMPARE(turn.motion().durationMs, 150);
        QCOMPARE(turn.motion().curve, Motion::Curve::easeInOut);
        QTRY_COMPARE(turn.number(), 90.0);
        if (QTest::qWaitFor([reveal] { return reveal->number() > 0.3; }, 2000) && reveal->isMoving())
            saveShot(column, shotName("inspector-expandable-opening"));
        QTRY_VERIFY_WITH_TIMEOUT(!reveal->isMoving(), 20000);
        QTRY_VERIFY(below->y() >= belowFolded + 2 * 20);
        QVERIFY(!labels->contentArea()->graphicsEffect());
        QWidget *inner = labels->contentArea()->findChild<InspKVRow *>()->parentWidget();
        QCOMPARE(inner->y(), 0);
        QCOMPARE(labels->contentArea()->height(), inner->height());
        saveShot(column, shotName("inspector-expandable-open"));

        QTest::mouseClick(labels->headerButton(), Qt::LeftButton);
        QVERIFY(!labels->isExpanded());
        QVERIFY(labels->contentArea()); // folding, not gone at once
        QCOMPARE(turn.target().toDouble(), 0.0); // turning back to the right
        QVERIFY(turn.isMoving());
        QVERIFY(labels->reveal()->isMoving());
        QTRY_VERIFY_WITH_TIMEOUT(!labels->contentArea(), 20000);
        QTRY_COMPARE(below->y(), belowFolded);

        // Open, then fold before it is down: it goes back up from where it was.
        QTest::mouseClick(labels->headerButton(), Qt::LeftButton);
        QTRY_VERIFY(labels->reveal()->number() > 0); // on its way (or there)
        const double midway = labels->reveal()->number();
        QTest::mouseClick(labels->headerButton(), Qt::LeftButton);
        QVERIFY(std::abs(labels->reveal()->number() - midway) < 0.3);
        QTRY_VERIFY_WITH_TIMEOUT(!labels->contentArea(), 20000);
    }

    // A row's line is centred in its height, the label one point below the value's top, with
    // no other room above or below it; a value marked monospaced looks like any other.
    void valueRowsCentreTheirLine_data()
    {
        QTest::addColumn<bool>("keyValue");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("leastHeight");
        QTest::newRow("property, one line") << false << 1 << 30;
        QTest::newRow("property, three lines") << false << 3 << 30;
        QTest::newRow("map entry, one line") << true << 1 << 26;
        QTest::newRow("map entry, two lines") << true << 2 << 26;
    }
    void valueRowsCentreTheirLine()
    {
        QFETCH(bool, keyValue);
        QFETCH(int, lines);
        QFETCH(int, leastHeight);
        const QString value = QString(u"word "_s).repeated(60).trimmed();
        std::unique_ptr<QWidget> row;
        InspText *label = nullptr;
        InspText *shown = nullptr;
        if (keyValue) {
            auto *kv = new InspKVRow(u"app"_s, value, lines);
            label = kv->key();
            shown = kv->value();
            row.reset(kv);
        } else {
            InspRowData data = insp::row(u"Image"_s, value);
            data.valueLines = lines;
            auto *property = new InspRow(data);
            label = property->label();
            shown = property->value();
            row.reset(property);
        }
        row->resize(360, row->heightForWidth(360) > 0 ? row->heightForWidth(360) : row->sizeHint().height());
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        QCOMPARE(shown->shownLines().size(), lines);
        const int lineHeight = QFontMetrics(shown->font()).lineSpacing() * lines;
        const int content = std::max(lineHeight, label->height() + 1);
        QCOMPARE(row->height(), std::max(leastHeight, content));
        QCOMPARE(label->y(), shown->y() + 1);
        const int above = shown->y();
        const int below = row->height() - (shown->y() + content);
        QVERIFY2(std::abs(above - below) <= 1, qPrintable(u"%1 above, %2 below"_s.arg(above).arg(below)));

        InspRowData plain = insp::row(u"UID"_s, u"1f0c"_s);
        InspRowData fixed = plain;
        fixed.monospaced = true;
        QCOMPARE(InspRow(fixed).value()->font(), InspRow(plain).value()->font());
    }

    // A row whose value links to another object: its label is dimmer than a property's, and
    // only the value reacts to the pointer, underlined while hovered.
    void linkRowsUnderlineTheirValueOnHover()
    {
        int taps = 0;
        InspRowData data = insp::row(u"Namespace"_s, u"payments"_s);
        data.color = QColor(0x3B, 0x82, 0xF6);
        data.onTap = [&taps] { ++taps; };
        InspRow link(data);
        InspRow plain(insp::row(u"UID"_s, u"1f0c"_s));
        QCOMPARE(link.label()->color(), QColor(0x5E, 0x6B, 0x7A));
        QCOMPARE(plain.label()->color(), QColor(0x9C, 0xA9, 0xBD));

        link.resize(360, 30);
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link.label(), &enter);
        QVERIFY(!link.value()->font().underline());
        QCOMPARE(link.label()->cursor().shape(), Qt::ArrowCursor);
        QApplication::sendEvent(link.value(), &enter);
        QVERIFY(link.value()->font().underline());
        QCOMPARE(link.value()->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link.value(), &leave);
        QVERIFY(!link.value()->font().underline());

        QTest::mouseClick(link.value(), Qt::LeftButton, {}, QPoint(link.value()->width() - 2, 5));
        QTRY_COMPARE(taps, 1);
        QEvent plainEnter(QEvent::Enter);
        QApplication::sendEvent(plain.value(), &plainEnter);
        QVERIFY(!plain.value()->font().underline());
    }

    // A label or a map key wider than its column wraps inside it, whole, and the row grows.
    void longLabelsAndKeysWrap()
    {
        const QString key = u"app.kubernetes.io/managed-by-operator"_s;
        InspKVRow entry(key, u"helm"_s, 1);
        InspRow property(insp::row(key, u"helm"_s));
        for (QWidget *row : {static_cast<QWidget *>(&entry), static_cast<QWidget *>(&property)}) {
            row->resize(360, row->heightForWidth(360));
            row->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&entry) && QTest::qWaitForWindowExposed(&property));
        for (InspText *label : {entry.key(), property.label()}) {
            QVERIFY(label->shownLines().size() > 1);
            QCOMPARE(label->shownLines().join(QString()).remove(u' '), key);
        }
        QVERIFY(entry.height() > 26);
        QVERIFY(property.height() > 30);
    }

    // A condition's dot stands 30 in and 6 down, level with the top of its texts; an empty
    // reason and no message leave the type and status line alone.
    void conditionRowLayout()
    {
        InspConditionDetailRow row(InspCondition{u"Available"_s, u"Unknown"_s, u""_s, std::nullopt});
        row.resize(320, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const auto *dot = row.findChild<InspDot *>();
        QVERIFY(dot);
        QCOMPARE(dot->geometry().topLeft(), QPoint(30, 6));
        QCOMPARE(row.findChildren<InspText *>().size(), 2);

        InspConditionDetailRow full(InspCondition{u"Available"_s, u"False"_s, u"MinimumReplicasUnavailable"_s,
                                                  u"Deployment does not have minimum availability."_s});
        full.resize(320, full.sizeHint().height());
        full.show();
        QCOMPARE(full.findChild<InspDot *>()->geometry().topLeft(), QPoint(30, 6));
        saveShot(full, shotName("inspector-condition-row"));
    }

    // A block that loads when it comes into view (the node's chart) loads once while it stays
    // drawn, and again when it comes back after a drawing without it or for another object.
    void keyedBlockShowsAgainAfterItWasLeftOut()
    {
        InspectorPanel panel({});
        int appeared = 0;
        const auto content = [&appeared](bool withChart) {
            InspectorContent made;
            made.header.title = u"node-a"_s;
            if (withChart)
                made.blocks.append(InspWidgetBlock{[&appeared](const InspBuild &build) -> QWidget * {
                    if (build.firstShown(u"chart"_s))
                        ++appeared;
                    return new QWidget(build.parent);
                }});
            made.blocks.append(insp::row(u"Name"_s, u"node-a"_s));
            return made;
        };
        panel.show(content(true), false);
        panel.show(content(true), true);
        QCOMPARE(appeared, 1);
        panel.show(content(false), true);
        panel.show(content(true), true);
        QCOMPARE(appeared, 2);
        panel.show(content(true), false);
        QCOMPARE(appeared, 3);
    }

    void kitPieces()
    {
        InspText value(u"registry.example.org/team/service-with-a-long-name:1.4.2"_s, inspFont(11), Qt::white);
        value.resize(120, 20);
        QCOMPARE(value.shownLines().size(), 1);
        QVERIFY(value.shownLines().first().contains(u'…'));
        QVERIFY(value.shownLines().first().startsWith(u"regi"_s));
        QVERIFY(value.shownLines().first().endsWith(u"4.2"_s));
        value.setMaxLines(3);
        QVERIFY(value.shownLines().size() > 1 && value.shownLines().size() <= 3);
        // A key that begins with blanks stays indented, also where it may wrap.
        InspText indented(u"  default"_s, inspFont(10.5), Qt::white);
        indented.setMaxLines(6);
        indented.resize(116, 20);
        QCOMPARE(indented.shownLines(), QStringList{u"  default"_s});

        // A property row shortens its value in the middle, an entry row at the tail.
        const QString image = u"registry.example.org/team/service-with-a-long-name:1.4.2"_s;
        InspRow property(insp::row(u"Image"_s, image));
        InspRow entry(insp::entryRow(u"image"_s, image));
        for (InspRow *row : {&property, &entry})
            row->value()->resize(120, 20);
        QVERIFY(property.value()->shownLines().first().endsWith(u"4.2"_s));
        QVERIFY(entry.value()->shownLines().first().endsWith(u'…'));

        InspectorAction disabled;
        disabled.title = u"Restart"_s;
        disabled.isEnabled = false;
        InspectorAction loading;
        loading.title = u"Scale"_s;
        loading.isLoading = true;
        loading.tooltip = u"Scaling…"_s;
        int clicks = 0;
        InspHeader header;
        header.title = u"web"_s;
        header.subtitle = u""_s;
        header.actions = {disabled, loading};
        InspPanelHeader band(header, [&clicks](const InspectorAction &) { ++clicks; });
        band.resize(360, band.sizeHint().height());
        QCOMPARE(band.sizeHint().height(), 34);
        for (InspHeaderActionButton *button : band.actionButtons())
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 0);
        QCOMPARE(band.actionButtons().at(0)->toolTip(), u"Restart"_s);
        QCOMPARE(band.actionButtons().at(1)->toolTip(), u"Scaling…"_s);
        // The loading action's spinner turns; nothing moves on the other.
        const QImage spinning = band.actionButtons().at(1)->grab().toImage();
        QTRY_VERIFY(band.actionButtons().at(1)->grab().toImage() != spinning);
        QVERIFY(!band.actionButtons().at(0)->findChild<QTimer *>());
        // The pointer over a button that ignores clicks still brightens its capsule (in the
        // right padding, away from symbol and caption).
        for (InspHeaderActionButton *button : band.actionButtons()) {
            const QPoint padding(button->width() - 3, button->height() / 2);
            const QColor resting = button->grab().toImage().pixelColor(padding);
            const QPointF at(padding);
            QEnterEvent enter(at, at, at);
            QApplication::sendEvent(button, &enter);
            const QColor hovered = button->grab().toImage().pixelColor(padding);
            QVERIFY2(hovered != resting, qPrintable(button->text() + u": "_s + resting.name()));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
        }

        // In a panel's column: an empty row keeps the least height, entries make it taller.
        QWidget column;
        auto *rows = new QVBoxLayout(&column);
        rows->setContentsMargins(0, 0, 0, 0);
        auto *empty = new InspMultiValueRow(u"Ports"_s, {});
        auto *ports = new InspMultiValueRow(u"Ports"_s, {{u"http"_s, u"80/TCP"_s}, {u"https"_s, u"443/TCP"_s}});
        rows->addWidget(empty);
        rows->addWidget(ports);
        rows->addStretch(1);
        column.resize(360, 400);
        column.show();
        QCOMPARE(empty->height(), 30);
        QVERIFY(ports->height() > 40);
        saveShot(column, shotName("inspector-multi-value-rows"));

        int tapped = 0;
        InspectorActionButton tile(u"arrow.clockwise"_s, u"Restart"_s, k8sstyle::accent, [&tapped] { ++tapped; });
        QCOMPARE(tile.toolTip(), u"Restart"_s);
        QCOMPARE(tile.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&tile, Qt::LeftButton);
        QCOMPARE(tapped, 1);
        // The hover look eases in over 0.18 s and out again.
        tile.show();
        QCOMPARE(tile.hoverAmount().motion().durationMs, 180);
        QCOMPARE(tile.hoverAmount().number(), 0.0);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), tile.mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(&tile, &enter);
        QVERIFY(tile.hoverAmount().isMoving());
        QTRY_COMPARE(tile.hoverAmount().number(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&tile, &leave);
        QVERIFY(tile.hoverAmount().isMoving());
        QTRY_COMPARE(tile.hoverAmount().number(), 0.0);

        QWidget host;
        auto *flow = new InspFlowLayout(4, &host);
        QCOMPARE(flow->heightForWidth(100), 0);
        for (int width : {40, 40, 40, 200}) {
            auto *tag = new QWidget;
            tag->setFixedSize(width, 10);
            flow->addWidget(tag);
        }
        // With no width to keep to, every tag stands on one line.
        QCOMPARE(flow->sizeHint(), QSize(40 + 4 + 40 + 4 + 40 + 4 + 200, 10));
        // Two fit a 90-point line, the third wraps, the wide one stands alone.
        QCOMPARE(flow->heightForWidth(90), 10 * 3 + 4 * 2);
        flow->setGeometry(QRect(0, 0, 90, 38));
        QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(44, 0));
        QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 14));
        QCOMPARE(flow->itemAt(3)->geometry().topLeft(), QPoint(0, 28));
    }

    // A new line starts `spacing` below the tallest tag of the line above, not the last one.
    void flowLinesStartBelowTheTallestTag()
    {
        QWidget host;
        auto *flow = new InspFlowLayout(4, &host);
        for (int height : {20, 10, 10}) {
            auto *tag = new QWidget;
            tag->setFixedSize(40, height);
            flow->addWidget(tag);
        }
        QCOMPARE(flow->heightForWidth(90), 20 + 4 + 10);
        flow->setGeometry(QRect(0, 0, 90, 34));
        QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(44, 0));
        QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 24));
    }

    // The band: padding, panel background and a hairline even when empty; chips from the
    // leading edge 6 apart, one per entry even with the same text; the age only when given.
    // A chip's fill is its colour at 12 % opacity.
    // A header action's capsule is its role's colour at 12 % (22 % under the pointer); a
    // disabled action is drawn at 45 % of that.
    void headerActionsTakeTheirRoleColour_data()
    {
        QTest::addColumn<InspectorActionRole>("role");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("primary") << InspectorActionRole::primary << QColor(u"#3B82F6"_s);
        QTest::newRow("secondary") << InspectorActionRole::secondary << QColor(u"#A0A0A0"_s);
        QTest::newRow("warning") << InspectorActionRole::warning << QColor(u"#F59E0B"_s);
        QTest::newRow("destructive") << InspectorActionRole::destructive << QColor(u"#F87171"_s);
    }
    void headerActionsTakeTheirRoleColour()
    {
        QFETCH(InspectorActionRole, role);
        QFETCH(QColor, colour);
        QCOMPARE(roleColor(role), colour);
        // The capsule's fill in the right padding, away from the caption, drawn over nothing.
        const auto capsule = [](InspHeaderActionButton &button) {
            QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixelColor(button.width() - 3, button.height() / 2);
        };
        const auto near = [](const QColor &drawn, const QColor &expected, double alpha) {
            return std::abs(drawn.alphaF() - alpha) < 0.02 && std::abs(drawn.red() - expected.red()) <= 12
                   && std::abs(drawn.green() - expected.green()) <= 12 && std::abs(drawn.blue() - expected.blue()) <= 12;
        };
        InspectorAction action;
        action.id = u"go"_s;
        action.title = u"Go"_s;
        action.role = role;
        InspHeaderActionButton enabled(action);
        enabled.resize(enabled.sizeHint());
        QVERIFY2(near(capsule(enabled), colour, 0.12), qPrintable(capsule(enabled).name(QColor::HexArgb)));
        const QPointF at(enabled.width() - 3, enabled.height() / 2);
        QEnterEvent enter(at, at, at);
        QApplication::sendEvent(&enabled, &enter);
        QVERIFY2(near(capsule(enabled), colour, 0.22), qPrintable(capsule(enabled).name(QColor::HexArgb)));
        action.isEnabled = false;
        InspHeaderActionButton dimmed(action);
        dimmed.resize(dimmed.sizeHint());
        QVERIFY2(near(capsule(dimmed), colour, 0.12 * 0.45), qPrintable(capsule(dimmed).name(QColor::HexArgb)));
        // Loading alone keeps the full strength.
        action.isEnabled = true;
        action.isLoading = true;
        InspHeaderActionButton loading(action);
        loading.resize(loading.sizeHint());
        QVERIFY2(near(capsule(loading), colour, 0.12), qPrintable(capsule(loading).name(QColor::HexArgb)));
    }

    void chipBand()
    {
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        InspChipBand empty({}, QString());
        empty.resize(300, empty.sizeHint().height());
        QCOMPARE(empty.sizeHint().height(), 14);
        const QImage blank = empty.grab().toImage();
        QCOMPARE(blank.pixelColor(150, 3), QColor(0x19, 0x1A, 0x1B));
        QVERIFY(near(blank.pixelColor(150, blank.height() - 1), QColor(0x26, 0x28, 0x2D)));
        QVERIFY(empty.findChildren<QWidget *>().isEmpty());

        const QColor green(0x22, 0xC5, 0x5E);
        InspChipBand band({{QStringLiteral("Active"), green}, {QStringLiteral("Active"), green}}, QString());
        band.resize(400, band.sizeHint().height());
        band.show();
        QCoreApplication::processEvents();
        const QList<InspStatusChip *> chips = band.findChildren<InspStatusChip *>();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0]->geometry().left(), 12);
        QCOMPARE(chips[1]->geometry().left(), chips[0]->geometry().right() + 1 + 6);
        QCOMPARE(chips[0]->font(), inspFont(9.5, QFont::Medium));
        QCOMPARE(band.findChildren<InspText *>().size(), 0);
        const QImage shown = band.grab().toImage();
        const QPoint inFill = chips[0]->geometry().topLeft() + QPoint(3, chips[0]->height() / 2);
        QVERIFY(near(shown.pixelColor(inFill), QColor(26, 46, 35)));

        InspChipBand aged({{QStringLiteral("Active"), green}}, QStringLiteral("3d"));
        const QList<InspText *> ages = aged.findChildren<InspText *>();
        QCOMPARE(ages.size(), 1);
    }
};

OBRE_TEST(InspectorPanelTest)
#include "InspectorPanelTest.moc"
