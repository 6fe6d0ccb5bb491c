/*
 * Checks the application inspector on three levels: the InspectorContent made from an application,
 * the table rows drawn from that content, and the finished panel inside a workspace. The first
 * tests put an application together by hand with webApplication() and podNamed(), while the last
 * one groups the live objects of a test store and opens the result. Texts, colours and widths are
 * compared exactly, so a change to wording, palette or columns has to be made here as well.
 */
#include "InspectedContent.h"
#include "TestRegistry.h"
#include "kubernetes/models/ApplicationGrouping.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/ui/inspector/ApplicationTables.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"

#include <QScrollArea>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// `rest` is pasted in after the metadata, so it must be whole JSON members without outer braces or
// a trailing comma. With "p" and "status":{"phase":"Pending"} the text becomes
// {"metadata":{"name":"p","namespace":"shop"},"status":{"phase":"Pending"}}. Names go in
// unescaped, so keep quotes and backslashes out of them.
kube::SharedPod podNamed(const QString &name, const QByteArray &rest = R"("status":{"phase":"Running"})")
{
    return std::make_shared<const kube::Pod>(
        decodedObject<kube::Pod>(R"({"metadata":{"name":")" + name.toUtf8() + R"(","namespace":"shop"},)" + rest + "}"));
}

// One ready deployment, one service and as many pods as asked for: 3 gives web-0, web-1 and web-2,
// and 0 gives none.
kube::KubernetesApplication webApplication(int pods)
{
    kube::KubernetesApplication app;
    app.name = u"web"_s;
    app.namespaceName = u"shop"_s;
    app.source = kube::WorkloadSource{u"Deployment"_s, u"web"_s};
    app.editParts().chartVersion = u"1.4.0"_s;
    // Several expectations hang on this object: its creation time gives the "Created" row, its
    // component label the last cell of its resource row, and one ready replica of one the
    // "Healthy" status.
    app.editParts().deployments = {decodedObject<kube::Deployment>(R"({"metadata":{"name":"web","namespace":"shop",
        "creationTimestamp":"2026-11-30T12:00:00Z","labels":{"app.kubernetes.io/component":"frontend"}},
        "spec":{"replicas":1},"status":{"readyReplicas":1}})")};
    // A headless service, without a cluster address of its own; the properties are expected to say
    // "Internal URLs=None" although it has port 80.
    app.editParts().services = {decodedObject<kube::Service>(R"({"metadata":{"name":"web","namespace":"shop"},
        "spec":{"clusterIP":"None","ports":[{"port":80}]}})")};
    for (int i = 0; i < pods; ++i)
        app.pods.append(podNamed(u"web-%1"_s.arg(i)));
    return app;
}

} // namespace

// The application inspector: its properties, pods, resources and addresses from the grouped
// live objects, and the figures of its own cluster.
class ApplicationInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void propertiesAndSections()
    {
        const InspectorContent content = contentOf(K8sResource::applications, webApplication(1));
        QCOMPARE(content.header.title, u"ApplicationInstance: web"_s);
        QCOMPARE(chipsOf(content), (QStringList{u"shop"_s, u"Healthy"_s}));
        QCOMPARE(hexOf(content.header.statusDotColor), u"#34C759"_s);
        QVERIFY(content.header.actions.isEmpty());
        QCOMPARE(rowsUnder(content, u"PROPERTIES"_s),
                 (QStringList{u"Created=1d ago"_s, u"Status=Healthy"_s, u"Application=web"_s, u"Version=1.4.0"_s,
                              u"Managed By=Workload"_s, u"Internal URLs=None"_s, u"Exposed URLs=None"_s,
                              u"Name=web"_s, u"Namespace=shop"_s}));
        QCOMPARE(sectionTitles(content),
                 (QStringList{u"PROPERTIES"_s, u"PODS (1)"_s, u"WORKLOAD RESOURCES"_s, u"OTHER RESOURCES"_s}));
        // The rows are drawn under this widget, so it has to live for as long as they are read.
        QWidget parent;
        QStringList resources;
        for (const AppResourceTableRow *row : drawnOf<AppResourceTableRow>(content, parent))
            resources << row->cells().join(u'/');
        // The service has no component label, so its last cell is the dash.
        QCOMPARE(resources, (QStringList{u"web/Deployment/frontend"_s, u"web/Service/—"_s}));
        // Events about any object of the application's name in its namespace, even none.
        const auto *events = std::get_if<InspEventsQuery>(&content.blocks.last());
        // get_if gives null when the last block is something other than an events query, so the
        // pointer is tested before its fields. Being last is part of what is checked.
        QVERIFY(events && events->kind.isEmpty() && events->showEmptyState);
        QCOMPARE(events->namespaceName, u"shop"_s);

        // Neither pods nor deployments are left, so both of their headings must go; the service
        // alone keeps "OTHER RESOURCES".
        kube::KubernetesApplication helm = webApplication(0);
        helm.source = kube::HelmSource{u"web-release"_s};
        helm.editParts().deployments.clear();
        helm.editParts().chartName = u"web-chart"_s;
        // webApplication() has already set the chart version to 1.4.0, so the "Version" row has
        // two candidates here.
        helm.editParts().appVersion = u"2.0"_s;
        const InspectorContent servicesOnly = contentOf(K8sResource::applications, helm);
        QCOMPARE(chipsOf(servicesOnly).last(), u"Helm"_s);
        QCOMPARE(sectionTitles(servicesOnly), (QStringList{u"PROPERTIES"_s, u"OTHER RESOURCES"_s}));
        // No workload's creation and no release time: no "Created"; the chart's name and the
        // application's version before the application's name and the chart's version.
        const QStringList properties = rowsUnder(servicesOnly, u"PROPERTIES"_s);
        QVERIFY(!properties.first().startsWith(u"Created="_s));
        QVERIFY(properties.contains(u"Application=web-chart"_s));
        QVERIFY(properties.contains(u"Version=2.0"_s));
    }

    void podRows()
    {
        // The table stops at 30 rows while its heading counts every pod: 31 pods give "PODS (31)",
        // 30 rows and "+ 1 more pods". Exactly 30 must give no such line.
        const InspectorContent many = contentOf(K8sResource::applications, webApplication(31));
        QVERIFY(sectionTitles(many).contains(u"PODS (31)"_s));
        QWidget parent;
        QCOMPARE(drawnOf<AppPodTableRow>(many, parent).size(), 30);
        QCOMPARE(parent.findChild<InspText *>(u"morePods"_s)->text(), u"+ 1 more pods"_s);
        // A second parent, because the first one already holds a "morePods" label that the search
        // would find.
        QWidget exact;
        QCOMPARE(drawnOf<AppPodTableRow>(contentOf(K8sResource::applications, webApplication(30)), exact).size(), 30);
        QVERIFY(!exact.findChild<InspText *>(u"morePods"_s));

        // One pod and what its row should show. The cells are name, node, ready, CPU, memory and
        // phase, joined by bars; then come the warning mark and the colours of the ready count and
        // of the phase.
        struct Case {
            QByteArray pod;
            QString cells;
            bool mark;
            QString ready;
            QString phase;
        };
        // The ready count is green only when all of at least one container are ready: 1/1 is
        // green, 1/2 and 0/0 are amber. A Running pod with 1/2 ready still has no warning mark,
        // whereas the four pods in other phases have one. A pod without a status reads "Unknown".
        const QList<Case> cases = {
            {R"("spec":{"nodeName":"node-a","containers":[{"name":"a"},{"name":"b"}]},"status":{"phase":"Running","containerStatuses":[{"name":"a","ready":true},{"name":"b","ready":false}]})",
             u"p|node-a|1/2|—|—|Running"_s, false, u"#F59E0B"_s, u"#34C759"_s},
            {R"("spec":{"containers":[{"name":"a"}]},"status":{"phase":"Running","containerStatuses":[{"name":"a","ready":true}]})",
             u"p||1/1|—|—|Running"_s, false, u"#34C759"_s, u"#34C759"_s},
            {R"("status":{"phase":"Pending"})", u"p||0/0|—|—|Pending"_s, true, u"#F59E0B"_s, u"#3B82F6"_s},
            {R"("status":{"phase":"Succeeded"})", u"p||0/0|—|—|Succeeded"_s, true, u"#F59E0B"_s, u"#F59E0B"_s},
            {R"("status":{"phase":"Failed"})", u"p||0/0|—|—|Failed"_s, true, u"#F59E0B"_s, u"#F87171"_s},
            {R"("metadata":{})", u"p||0/0|—|—|Unknown"_s, true, u"#F59E0B"_s, u"#F59E0B"_s},
        };
        for (const Case &c : cases) {
            // Without a metric both the CPU and the memory cell show the dash.
            const AppPodTableRow row(*podNamed(u"p"_s, c.pod), std::nullopt);
            QCOMPARE(row.cells().join(u'|'), c.cells);
            QCOMPARE(row.hasWarningMark(), c.mark);
            QCOMPARE(row.readyColor().name().toUpper(), c.ready);
            QCOMPARE(row.phaseColor().name().toUpper(), c.phase);
        }
        kube::PodMetricState metric;
        metric.cpuRaw = u"40m"_s;
        metric.memoryRaw = u"80.00 MiB"_s;
        // mid(3, 2) picks cells 3 and 4, CPU and memory, which show the metric's raw texts
        // unchanged.
        QCOMPARE(AppPodTableRow(*podNamed(u"p"_s), metric).cells().mid(3, 2), (QStringList{u"40m"_s, u"80.00 MiB"_s}));

        // Name and node stay on one line; ready, CPU, memory and phase wrap when narrow, as the
        // kind of a resource row does, while its name and component stay on one line.
        const auto linesOf = [](const QWidget &row) {
            // findChildren gives the texts in the order they were added to the row, so the joined
            // string reads column by column.
            QStringList lines;
            for (const InspText *text : row.findChildren<InspText *>())
                lines << (text->maxLines() > 1 ? u"wrap"_s : u"one"_s);
            return lines.join(u'|');
        };
        QCOMPARE(linesOf(AppPodTableRow(*podNamed(u"p"_s, R"("spec":{"nodeName":"n"})"), metric)),
                 u"one|one|wrap|wrap|wrap|wrap"_s);
        QCOMPARE(linesOf(AppResourceTableRow(u"web"_s, u"Deployment"_s, u"api"_s)), u"one|wrap|one"_s);
    }

    // The resource row's colours by column, the muted dash of a missing component, and
    // headers whose titles stand in columns as wide as the rows'.
    void resourceRowsAndHeaders()
    {
        const auto colours = [](const QWidget &row) {
            QStringList texts;
            for (const InspText *text : row.findChildren<InspText *>())
                texts << text->text() + u'=' + text->color().name().toUpper();
            return texts.join(u'|');
        };
        QCOMPARE(colours(AppResourceTableRow(u"web"_s, u"Deployment"_s, u"api"_s)),
                 u"web=#C4CAD4|Deployment=#A0A0A0|api=#C4CAD4"_s);
        QCOMPARE(colours(AppResourceTableRow(u"data"_s, u"PVC"_s, QString())), u"data=#C4CAD4|PVC=#A0A0A0|—=#6E6E6E"_s);

        const auto columns = [](const QWidget &row) {
            // A column counts as fixed when its least and greatest width agree, and then its
            // number is noted; one that can stretch is noted as "rest".
            QStringList widths;
            for (const InspText *text : row.findChildren<InspText *>())
                widths << (text->minimumWidth() == text->maximumWidth() ? QString::number(text->maximumWidth())
                                                                        : u"rest"_s);
            return widths.join(u'|');
        };
        const AppResourceTableHeader resources;
        QCOMPARE(colours(resources), u"Name=#9CA9BD|Kind=#9CA9BD|Component=#9CA9BD"_s);
        QCOMPARE(columns(resources), u"rest|90|80"_s);
        // Header and rows are separate widgets, each with its own layout; only equal widths keep
        // the titles above their cells.
        QCOMPARE(columns(AppResourceTableRow(u"web"_s, u"Deployment"_s, u"api"_s)), columns(resources));
        const AppPodTableHeader pods;
        QCOMPARE(colours(pods),
                 u"Name=#9CA9BD|⚠=#9CA9BD|Node=#9CA9BD|Ready=#9CA9BD|CPU=#9CA9BD|Memory=#9CA9BD|Status=#9CA9BD"_s);
        // section() from field 1 on leaves out the name column. What remains is the mark at 20,
        // the node stretching, ready and CPU at 44, memory at 52 and status at 60.
        QCOMPARE(columns(pods).section(u'|', 1), u"20|rest|44|44|52|60"_s);
    }

    // The addresses stand under one another from the row's top, right of the label, with one
    // address or many.
    void urlRowsStackFromTheTop()
    {
        for (const QStringList &urls : {QStringList{u"web.shop.svc:80"_s},
                                        QStringList{u"web.shop.svc:80"_s, u"web.shop.svc:443"_s,
                                                    u"https://shop.example.org/a/very/long/path/that/is/cut"_s}}) {
            AppURLsRow row(u"Internal URLs"_s, urls);
            // The width is set so that the third address cannot fit, and the height is the row's
            // own wish, so the stacking below is not stretched.
            row.resize(360, row.sizeHint().height());
            row.show();
            QVERIFY(QTest::qWaitForWindowExposed(&row));
            // The label comes first and the addresses follow in the order given, hence one text
            // more than there are addresses.
            const QList<InspText *> texts = row.findChildren<InspText *>();
            QCOMPARE(texts.size(), urls.size() + 1);
            QCOMPARE(texts[0]->text(), u"Internal URLs"_s);
            QCOMPARE(texts[0]->geometry().topLeft(), QPoint(14, 0));
            QCOMPARE(texts[0]->contentsMargins().top(), 1);
            // The first address starts 6 from the top and each next one 2 below the one before:
            // with texts 15 high the tops would be 6, 23 and 40.
            int top = 6;
            for (int i = 1; i < texts.size(); ++i) {
                QCOMPARE(texts[i]->geometry().topLeft(), QPoint(14 + 110, top));
                QCOMPARE(texts[i]->height(), texts[i]->sizeHint().height());
                // right() is the last pixel inside, x + width - 1, so staying below 348 leaves at
                // least 12 free at the row's right edge.
                QVERIFY(texts[i]->geometry().right() < 360 - 12);
                top += texts[i]->height() + 2;
            }
            QVERIFY(row.height() >= 30);
            // Set after the measurements, as it serves the picture alone.
            row.setStyleSheet(u"background: #191A1B;"_s);
            saveShot(row, u"app-url-row-%1"_s.arg(urls.size()));
        }
    }

    // The order counts: the application is grouped, put into the store and flushed before the
    // workspace opens and is asked for it by id.
    void panelInTheWorkspace()
    {
        WorkspaceFixture f;
        const KubernetesClusterRuntimeState &state = f.store.state(f.record.id);
        kube::ApplicationGroupingInput input;
        input.deployments = state.list<kube::Deployment>().items();
        input.statefulSets = state.list<kube::StatefulSet>().items();
        input.pods = state.list<kube::Pod>().shared();
        input.services = state.list<kube::Service>().items();
        const QList<kube::KubernetesApplication> apps = kube::groupApplications(input);
        const auto web = std::ranges::find_if(apps, [](const auto &app) { return app.name == u"web"; });
        QVERIFY(web != apps.end());
        f.store.queueUpsert(f.record.id, *web);
        // queueUpsert only queues the change; the flush puts it into the state the view reads.
        f.store.flushQueuedChanges();
        auto &view = f.open();
        view.resize(1200, 800);
        view.show();
        view.openInInspector(K8sResource::applications, k8sObjectId(*web));
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        // Holds while the fixture's application has no more than the 30 pods a table draws.
        QCOMPARE(panel->findChildren<AppPodTableRow *>().size(), web->pods.size());
        saveShot(*view.inspectorPane(), u"inspector-application"_s);
        // The events section, shown also without events, is the last block, 24 points above the
        // end (the least space the spacer under it takes).
        const QWidget *events = panel->body()->findChild<QWidget *>(u"events"_s);
        QVERIFY(events);
        // QRect::bottom() is y + height - 1, which is why 1 more is taken off below. A section
        // from 400 with height 76 has its bottom at 475, and in a body 500 high that leaves 500 -
        // 475 - 1 = 24.
        const QRect eventsRect(events->mapTo(panel->body(), QPoint(0, 0)), events->size());
        QCOMPARE(panel->body()->sizeHint().height() - eventsRect.bottom() - 1, 24);
        QCOMPARE(panel->findChildren<AppURLsRow *>().size(), web->serviceEndpoints().isEmpty() ? 0 : 1);

        // Its body keeps a scroll bar where it can scroll; the other inspectors show none.
        const auto scrollPolicy = [&panel] {
            // Looks among the panel's direct children only, so a scroll area deeper inside is not
            // mistaken for the body's. A panel without one counts as showing no bar.
            const auto *scroll = panel->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
            return scroll ? scroll->verticalScrollBarPolicy() : Qt::ScrollBarAlwaysOff;
        };
        QCOMPARE(scrollPolicy(), Qt::ScrollBarAsNeeded);
        InspectorPanel other({});
        other.show(InspectorContent{}, false, QDateTime::currentDateTimeUtc());
        // The lambda holds `panel` by reference, so pointing it elsewhere makes the same question
        // go to the second inspector.
        panel = &other;
        QCOMPARE(scrollPolicy(), Qt::ScrollBarAlwaysOff);
    }
};

OBRE_TEST(ApplicationInspectorTest)
#include "ApplicationInspectorTest.moc"
