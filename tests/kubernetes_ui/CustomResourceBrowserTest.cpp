#include "KubernetesTestServer.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/ui/workspace/K8sWorkspaceToolbar.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/crd/CRDGroupSection.h"
#include "kubernetes/ui/crd/CRDWorkspaceHooks.h"
#include "kubernetes/ui/crd/CRDInstancesView.h"
#include "kubernetes/ui/crd/DynamicResourceRow.h"
#include "kubernetes/ui/crd/KubernetesCRDView.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QJsonObject>
#include <QFontMetricsF>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int browserHang = 60'000; // only catches hangs

// A cluster with definitions of three groups served on loopback, a client of it and an engine
// that reaches it.
struct ServedDefinitions {
    KubernetesTestServer server;
    std::unique_ptr<KubernetesAPIClient> client;
    QUuid id = QUuid::createUuid();
    KubernetesCRDEngine engine{[this](const QUuid &cluster) { return cluster == id ? client.get() : nullptr; }};
    QStringList copied;
    std::unique_ptr<KubernetesCRDView> view;

    ServedDefinitions()
    {
        server.bearerTokens << u"token"_s;
        server.addCustomResourceDefinition(u"example.com"_s, u"Widget"_s, u"widgets"_s, u"Namespaced"_s);
        server.addCustomResourceDefinition(u"cert-manager.io"_s, u"Certificate"_s, u"certificates"_s,
                                           u"Namespaced"_s);
        server.addCustomResourceDefinition(u"cert-manager.io"_s, u"ClusterIssuer"_s, u"clusterissuers"_s,
                                           u"Cluster"_s);
        server.addCustomResourceDefinition(u"argoproj.io"_s, u"Rollout"_s, u"rollouts"_s, u"Namespaced"_s);
        server.addCustomResource(u"example.com/v1"_s, u"Widget"_s, u"blue"_s, u"team-a"_s);
        server.addCustomResource(u"example.com/v1"_s, u"Widget"_s, u"green"_s, u"team-b"_s);
        server.addCustomResource(u"cert-manager.io/v1"_s, u"ClusterIssuer"_s, u"letsencrypt"_s);
        if (!server.listen())
            qFatal("Kubernetes test server did not start");
        KubernetesConnectionParams params;
        params.recordId = id;
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{u"token"_s}};
        client = std::make_unique<KubernetesAPIClient>(params);
        view = std::make_unique<KubernetesCRDView>(id, engine, [this](const QString &text) { copied << text; });
        view->resize(1000, 560);
    }

    QStringList sectionIds() const
    {
        QStringList ids;
        for (CRDGroupSection *section : view->sections())
            ids << section->groupId();
        return ids;
    }

    CRDGroupSection *section(const QString &id) const
    {
        for (CRDGroupSection *section : view->sections())
            if (section->groupId() == id)
                return section;
        return nullptr;
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (DynamicResourceRow *row : view->instancesView()->rows())
            names << row->nameText() + u'|' + row->namespaceText();
        return names;
    }
};

} // namespace

// The custom-resource browser over a served cluster: definitions by group under the filter,
// and the namespaced and cluster-wide instances of the chosen one.
class CustomResourceBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void browsesDefinitionsAndInstances()
    {
        ServedDefinitions s;
        QCOMPARE(s.view->columnState(), u"progress"_s);
        // Until the first load the column turns the usual spinner, at seven tenths of its size.
        const QList<QWidget *> widgets = s.view->findChildren<QWidget *>();
        const auto found = std::ranges::find_if(widgets, [](QWidget *w) { return dynamic_cast<ProgressArc *>(w); });
        QVERIFY(found != widgets.end() && (*found)->isVisibleTo(s.view.get()));
        const QWidget *spinner = *found;
        QCOMPARE(spinner->size(), QSize(22, 22));
        saveShot(*s.view, u"crd-browser-loading"_s);
        s.view->show();
        QTRY_COMPARE_WITH_TIMEOUT(s.view->columnState(), u"list"_s, browserHang);
        QCOMPARE(s.sectionIds(), (QStringList{u"argoproj.io"_s, u"cert-manager.io"_s, u"example.com"_s}));
        QCOMPARE(s.section(u"cert-manager.io"_s)->lines().size(), 2);
        QCOMPARE(s.view->footerText(), u"4 CRDs installed"_s);
        QCOMPARE(s.view->placeholderCountText(), u"4 custom resource definitions installed"_s);

        // A namespaced definition: its instances of every namespace, with the namespace column.
        QTest::mouseClick(s.section(u"example.com"_s)->lines().first(), Qt::LeftButton);
        QCOMPARE(crdName(*s.view->selectedCRD()), u"widgets.example.com"_s);
        CRDInstancesView *instances = s.view->instancesView();
        QTRY_COMPARE_WITH_TIMEOUT(s.rowNames(), (QStringList{u"blue|team-a"_s, u"green|team-b"_s}), browserHang);
        QCOMPARE(instances->columnTitles(), (QStringList{u"NAME"_s, u"NAMESPACE"_s, u"AGE"_s}));
        QCOMPARE(instances->rows().first()->ageText(), u"3h"_s);
        QVERIFY(instances->refreshButton()->findChild<HoverHighlight *>());
        saveShot(*s.view, u"crd-browser"_s);

        QMenu menu;
        instances->rows().last()->fillMenu(menu);
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), u"Copy Name"_s);
        menu.actions().first()->trigger();
        QCOMPARE(s.copied, QStringList{u"green"_s});

        instances->searchField()->setText(u"TEAM-B"_s);
        QCOMPARE(s.rowNames(), QStringList{u"green|team-b"_s});
        instances->searchField()->setText(u"nothing"_s);
        QCOMPARE(instances->emptyText(), u"No widgets found"_s);
        instances->searchField()->clear();

        // A cluster-wide definition: no namespace column.
        QTest::mouseClick(s.section(u"cert-manager.io"_s)->lines().last(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.rowNames(), QStringList{u"letsencrypt|"_s}, browserHang);
        QCOMPARE(instances->columnTitles(), (QStringList{u"NAME"_s, u"AGE"_s}));

        // A definition without instances.
        QTest::mouseClick(s.section(u"argoproj.io"_s)->lines().first(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(instances->emptyText(), u"No rollouts found"_s, browserHang);
        QCOMPARE(instances->iconSymbol(), u"arrow.triangle.2.circlepath.circle.fill"_s); // its group's, empty or not

        // Refresh fetches again: a new instance shows.
        QTest::mouseClick(s.section(u"example.com"_s)->lines().first(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.rowNames().size(), 2, browserHang);
        s.server.addCustomResource(u"example.com/v1"_s, u"Widget"_s, u"red"_s, u"team-c"_s);
        instances->refreshButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.rowNames().size(), 3, browserHang);
    }

    // An instance's age counts on while the list is shown, though the instance never changes.
    void instanceAgesCountOn()
    {
        ServedDefinitions s;
        s.server.upsert(QJsonObject{
            {"apiVersion", "example.com/v1"},
            {"kind", "Widget"},
            {"metadata", QJsonObject{{"name", "fresh"}, {"namespace", "team-c"}, {"uid", "uid-fresh"},
                                     {"creationTimestamp",
                                      QDateTime::currentDateTimeUtc().addSecs(-2).toString(Qt::ISODate)}}}});
        s.view->show();
        QTRY_COMPARE_WITH_TIMEOUT(s.view->columnState(), u"list"_s, browserHang);
        QTest::mouseClick(s.section(u"example.com"_s)->lines().first(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.rowNames().size(), 3, browserHang);
        DynamicResourceRow *fresh = nullptr;
        for (DynamicResourceRow *row : s.view->instancesView()->rows())
            if (row->nameText() == u"fresh"_s)
                fresh = row;
        QVERIFY(fresh);
        const QString first = fresh->ageText();
        QVERIFY2(first.endsWith(u's'), qPrintable(first));
        QTRY_VERIFY_WITH_TIMEOUT(fresh->ageText() != first, browserHang);
        QVERIFY2(fresh->ageText().endsWith(u's'), qPrintable(fresh->ageText()));
        // The three-hour-old ones keep theirs.
        QCOMPARE(s.view->instancesView()->rows().first()->ageText(), u"3h"_s);
    }

    // A row shows the cluster's texts as written, markup included, and falls back to the empty
    // name, "default" and "—" for an instance without metadata.
    void rowShowsTextsVerbatim()
    {
        kube::CustomResourceDefinition crd;
        crd.spec = kube::CRDSpec{};
        crd.spec->scope = u"Namespaced"_s;
        DynamicResource marked;
        marked.metadata = kube::ObjectMeta{};
        marked.metadata->name = u"<span>wide</span>"_s;
        DynamicResourceRow row(marked, crd, {});
        DynamicResource plain;
        plain.metadata = kube::ObjectMeta{};
        plain.metadata->name = u"wide"_s;
        DynamicResourceRow plainRow(plain, crd, {});
        // Read as markup, "<span>wide</span>" would draw as wide alone, no wider than the plain name.
        const auto nameLabel = [](DynamicResourceRow &r) { return r.findChildren<QLabel *>().first(); };
        QVERIFY(nameLabel(row)->sizeHint().width() > nameLabel(plainRow)->sizeHint().width());

        DynamicResourceRow bare(DynamicResource{}, crd, {});
        QCOMPARE(bare.nameText(), QString());
        QCOMPARE(bare.namespaceText(), u"default"_s);
        QCOMPARE(bare.ageText(), u"—"_s);
    }

    // Name and namespace keep to one line: in a narrow row what does not fit ends in "…", and
    // the row still copies and reports the whole name. The row has no tooltips.
    void longTextsEndInAnEllipsis()
    {
        kube::CustomResourceDefinition crd;
        crd.spec = kube::CRDSpec{};
        crd.spec->scope = u"Namespaced"_s;
        DynamicResource resource;
        resource.metadata = kube::ObjectMeta{};
        resource.metadata->name = u"a-very-long-instance-name-that-cannot-fit-in-the-row"_s;
        resource.metadata->namespaceName = u"a-namespace-far-too-long-for-its-column"_s;
        DynamicResourceRow row(resource, crd, {});
        row.resize(300, row.height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QList<QLabel *> labels = row.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 3);
        for (QLabel *label : labels.first(2)) {
            QVERIFY2(label->text().endsWith(u"…"_s), qPrintable(label->text()));
            QVERIFY(label->toolTip().isEmpty());
        }
        QCOMPARE(row.nameText(), *resource.metadata->name);
        QCOMPARE(row.namespaceText(), *resource.metadata->namespaceName);
        saveShot(row, u"crd-row-long-name"_s);
    }

    // An instance older than a year shows its creation date, wider than the age column: the
    // cell takes more lines rather than cutting the date off at its edge.
    void oldInstanceDateWrapsInTheAgeCell()
    {
        kube::CustomResourceDefinition crd;
        DynamicResource resource;
        resource.metadata = kube::ObjectMeta{};
        resource.metadata->name = u"blue"_s;
        resource.metadata->creationTimestamp =
            QDateTime::currentDateTimeUtc().addDays(-400).toString(Qt::ISODate);
        DynamicResourceRow row(resource, crd, {});
        row.resize(500, row.height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QLabel *age = nullptr;
        for (QLabel *label : row.findChildren<QLabel *>())
            if (label->text() == row.ageText())
                age = label;
        QVERIFY(age);
        QVERIFY2(QFontMetrics(age->font()).horizontalAdvance(age->text()) > DynamicResourceRow::ageWidth,
                 qPrintable(age->text()));
        QCOMPARE(age->width(), DynamicResourceRow::ageWidth);
        // All of the date is drawn: two lines or more.
        const QRect drawn = QFontMetrics(age->font()).boundingRect(QRect(0, 0, age->width(), 1000),
                                                                   Qt::TextWordWrap, age->text());
        QVERIFY(drawn.height() >= 2 * QFontMetrics(age->font()).height());
        QVERIFY2(age->heightForWidth(age->width()) >= drawn.height(),
                 qPrintable(QString::number(age->heightForWidth(age->width()))));
        saveShot(row, u"crd-row-old-instance"_s);
    }

    // The row is as high as the tables' rows, and the pointer anywhere on it, its side margins
    // included, lights the whole row until it leaves.
    void rowLightsUnderThePointer()
    {
        kube::CustomResourceDefinition crd;
        crd.spec = kube::CRDSpec{};
        crd.spec->scope = u"Namespaced"_s;
        DynamicResource resource;
        resource.metadata = kube::ObjectMeta{};
        resource.metadata->name = u"blue"_s;
        DynamicResourceRow row(resource, crd, {});
        row.resize(500, row.height());
        QCOMPARE(row.height(), 36);
        const QColor hover(0x2E, 0x2E, 0x2E);
        const auto pixel = [&row](int x) { return row.grab().toImage().pixelColor(x, row.height() / 2); };
        QVERIFY(pixel(3) != hover);
        QEnterEvent enter(QPointF(3, 18), QPointF(3, 18), QPointF(3, 18));
        QCoreApplication::sendEvent(&row, &enter);
        QVERIFY(row.isHovered());
        QCOMPARE(pixel(3), hover);
        QCOMPARE(pixel(row.width() - 3), hover);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
        QVERIFY(!row.isHovered());
        QVERIFY(pixel(3) != hover);
    }

    // The filter keeps a group whose name matches with all its definitions, and of the others
    // the definitions whose name matches; case does not matter; no match leaves the list empty
    // while the footer counts every definition. Folding keeps the selection.
    void filterAndFolding()
    {
        ServedDefinitions s;
        s.view->show();
        QTRY_COMPARE_WITH_TIMEOUT(s.view->columnState(), u"list"_s, browserHang);
        QTest::mouseClick(s.section(u"example.com"_s)->lines().first(), Qt::LeftButton);
        s.view->filterField()->setText(u"CERT"_s);
        QCOMPARE(s.sectionIds(), QStringList{u"cert-manager.io"_s});
        QCOMPARE(s.section(u"cert-manager.io"_s)->lines().size(), 2);
        s.view->filterField()->setText(u"rollouts"_s);
        QCOMPARE(s.sectionIds(), QStringList{u"argoproj.io"_s});
        s.view->filterField()->setText(u"rollouts "_s); // a trailing blank is part of the text
        QVERIFY(s.sectionIds().isEmpty());
        QCOMPARE(s.view->footerText(), u"4 CRDs installed"_s);
        QCOMPARE(crdName(*s.view->selectedCRD()), u"widgets.example.com"_s); // the filter keeps it
        s.view->filterField()->clear();

        CRDGroupSection *example = s.section(u"example.com"_s);
        QVERIFY(example->lines().first()->property("selected").toBool());
        // The lines fold away over a moment, not at once, and come back the same way.
        QWidget *firstLine = example->lines().first();
        QTest::mouseClick(example->header(), Qt::LeftButton);
        QVERIFY(!example->isExpanded());
        QVERIFY(example->isFolding());
        QVERIFY(firstLine->isVisibleTo(example));
        QTRY_VERIFY(!example->isFolding());
        QVERIFY(!firstLine->isVisibleTo(example));
        QTest::mouseClick(example->header(), Qt::LeftButton);
        QVERIFY(example->isExpanded());
        QVERIFY(example->isFolding());
        QTRY_VERIFY(!example->isFolding());
        QVERIFY(firstLine->isVisibleTo(example));
        QVERIFY(example->lines().first()->property("selected").toBool());
    }

    // Each well-known API group heads its section with its own name and an icon of its own
    // symbol, never the placeholder of a symbol without an icon.
    void wellKnownGroupHeaders_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("shown");
        const std::pair<const char *, const char *> groups[] = {
            {"argoproj.io", "ArgoCD"},
            {"networking.istio.io", "Istio"},
            {"cert-manager.io", "cert-manager"},
            {"monitoring.coreos.com", "Prometheus"},
            {"kubeflow.org", "Kubeflow"},
            {"serving.kserve.io", "KServe"},
            {"gateway.networking.k8s.io", "Gateway API"},
            {"fluxcd.io", "Flux"},
            {"kustomize.toolkit.fluxcd.io", "Flux Kustomize"},
            {"source.toolkit.fluxcd.io", "Flux Source"},
            {"helm.toolkit.fluxcd.io", "Flux Helm"},
            {"velero.io", "Velero"},
            {"longhorn.io", "Longhorn"},
        };
        for (const auto &[group, shown] : groups)
            QTest::newRow(group) << QString::fromLatin1(group) << QString::fromLatin1(shown);
    }
    void wellKnownGroupHeaders()
    {
        QFETCH(QString, group);
        QFETCH(QString, shown);
        QVERIFY(Symbols::registerIconResource());
        CRDGroupSection section(CRDGroup{group, {}});
        QStringList texts;
        for (const QLabel *label : section.header()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(u'|')));
        const QString symbol = CRDGroupPresentation::of(group).symbol;
        QVERIFY(symbol != u"puzzlepiece.extension"_s);
        QVERIFY2(QFile::exists(Symbols::resourcePath(symbol)), qPrintable(symbol));
        QPalette dark = section.palette();
        dark.setColor(QPalette::Window, QColor(0x19, 0x1A, 0x1B));
        section.setPalette(dark);
        section.setAutoFillBackground(true);
        section.resize(240, section.sizeHint().height());
        saveShot(section, u"crd-group-header-"_s + group);
    }

    // A line is titled by its kind, else its name, else nothing, and is selected by name alone:
    // a selection without a name highlights every definition without one.
    void linesWithoutKindOrName()
    {
        kube::CustomResourceDefinition named;
        named.metadata = kube::ObjectMeta{};
        named.metadata->name = u"things.x.io"_s;
        named.metadata->uid = u"u1"_s;
        const kube::CustomResourceDefinition bare;
        CRDGroupSection section(CRDGroup{u"x.io"_s, {named, bare, bare}});
        QStringList titles;
        for (QWidget *line : section.lines())
            titles << line->findChildren<QLabel *>().last()->text();
        QCOMPARE(titles, (QStringList{u"things.x.io"_s, QString(), QString()}));
        QCOMPARE(section.findChild<QLabel *>(u"CRDGroupCount"_s)->text(), u"3"_s);
        const auto selected = [&section] {
            QList<bool> flags;
            for (QWidget *line : section.lines())
                flags << line->property("selected").toBool();
            return flags;
        };
        section.setSelectedName(QString());
        QCOMPARE(selected(), (QList<bool>{false, true, true}));
        section.setSelectedName(u"things.x.io"_s);
        QCOMPARE(selected(), (QList<bool>{true, false, false}));
        section.setSelectedName(std::nullopt);
        QCOMPARE(selected(), (QList<bool>{false, false, false}));
        // Choosing a nameless line hands its definition on.
        QList<kube::CustomResourceDefinition> chosen;
        connect(&section, &CRDGroupSection::chosen, this,
                [&chosen](const kube::CustomResourceDefinition &crd) { chosen << crd; });
        section.show();
        QTest::mouseClick(section.lines().last(), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QVERIFY(!chosen.first().metadata);
    }

    // A definition's title keeps to one line: a kind wider than the column ends in "…" rather
    // than widening the column or pushing the line past its edge.
    void longDefinitionTitleEndsInAnEllipsis()
    {
        kube::CustomResourceDefinition crd;
        crd.spec = kube::CRDSpec{};
        crd.spec->names = kube::CRDNames{};
        crd.spec->names->kind = u"ClusterWideVerticalPodAutoscalerCheckpointPolicy"_s;
        CRDGroupSection section(CRDGroup{u"autoscaling.k8s.io"_s, {crd}});
        QVERIFY(section.minimumSizeHint().width() <= 200);
        section.resize(200, section.sizeHint().height());
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        const QLabel *title = section.lines().first()->findChildren<QLabel *>().last();
        QVERIFY2(title->text().endsWith(u"…"_s), qPrintable(title->text()));
        QVERIFY(title->geometry().right() <= section.lines().first()->width());
        section.setSelectedName(QString()); // selected: semibold, still one line
        QTRY_VERIFY(title->text().endsWith(u"…"_s));
        saveShot(section, u"crd-line-long-kind"_s);
    }

    // Header and lines act as buttons: a click anywhere in them counts, the empty middle of the
    // header included, but a press released outside does nothing.
    void headerAndLinesActOnReleaseInside()
    {
        kube::CustomResourceDefinition crd;
        crd.metadata = kube::ObjectMeta{};
        crd.metadata->name = u"things.x.io"_s;
        CRDGroupSection section(CRDGroup{u"x.io"_s, {crd}});
        section.resize(240, section.sizeHint().height());
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QList<kube::CustomResourceDefinition> chosen;
        connect(&section, &CRDGroupSection::chosen, this,
                [&chosen](const kube::CustomResourceDefinition &c) { chosen << c; });
        QWidget *header = section.header();
        QWidget *line = section.lines().first();
        const QPoint outside(header->width() / 2, -header->height());
        QTest::mousePress(line, Qt::LeftButton, {}, line->rect().center());
        QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(line->width() / 2, line->height() + 40));
        QVERIFY(chosen.isEmpty());
        QTest::mousePress(header, Qt::LeftButton, {}, header->rect().center());
        QTest::mouseRelease(header, Qt::LeftButton, {}, outside);
        QVERIFY(section.isExpanded());
        QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center()); // between label and badge
        QVERIFY(!section.isExpanded());
        QTRY_VERIFY(!section.isFolding());
        QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
        QTRY_VERIFY(!section.isFolding());
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
    }

    // The Definitions page of a cluster workspace is the browser of that cluster.
    void definitionsPageIsTheBrowser()
    {
        WorkspaceFixture f;
        KubernetesCRDEngine engine([](const QUuid &) { return nullptr; });
        auto services = f.services();
        addCustomResourceHooks(services.hooks, &engine);
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.resize(1200, 760);
        view.show();
        view.state().select(K8sResource::crdDefinitions);
        QTRY_VERIFY_WITH_TIMEOUT(view.findChild<KubernetesCRDView *>(), browserHang);
        QCOMPARE(engine.clusterId(), std::optional(f.record.id));
        // One filter field: the browser's own, not the workspace toolbar's above it.
        QVERIFY(!view.toolbar()->filterField()->isVisibleTo(&view));
        saveShot(view, u"crd-workspace-page"_s);
        view.state().select(K8sResource::pods);
        QVERIFY(view.toolbar()->filterField()->isVisibleTo(&view));
    }

    // A first load that fails shows the error in the left column.
    void failedLoadShowsItsError()
    {
        ServedDefinitions s;
        s.server.failResource.insert(u"customresourcedefinitions.apiextensions.k8s.io"_s, 403);
        s.view->show();
        QTRY_COMPARE_WITH_TIMEOUT(s.view->columnState(), u"error"_s, browserHang);
        QVERIFY(!s.view->errorText().isEmpty());
        QCOMPARE(s.view->footerText(), u"0 CRDs installed"_s);
        // The server's answer holds words longer than the column: they break, and all of the
        // text shows, none of it past the column's edges.
        auto *error = s.view->findChild<QLabel *>(u"CRDErrorText"_s);
        QVERIFY(error);
        const auto shownLines = [error] { return error->text().split(u'\n'); };
        QTRY_VERIFY(shownLines().size() > 3);
        const QFontMetricsF metrics(error->font());
        for (const QString &line : shownLines())
            QVERIFY2(metrics.horizontalAdvance(line) <= error->contentsRect().width(), qPrintable(line));
        QCOMPARE(shownLines().join(QString()).remove(u' '), s.view->errorText().remove(u' '));
        QVERIFY(error->parentWidget()->rect().contains(error->geometry()));
        saveShot(*s.view, u"crd-browser-error"_s);
    }

    // A definition that names no plural, no kind and an unknown group: the pane falls back to
    // "resource", the definition's name and the puzzle piece; a scope in another letter case
    // is not namespaced.
    void instancesPaneOfASparseDefinition()
    {
        KubernetesCRDEngine engine([](const QUuid &) { return nullptr; });
        CRDInstancesView pane(QUuid::createUuid(), engine, [](const QString &) {});
        kube::CustomResourceDefinition crd;
        crd.metadata = kube::ObjectMeta{};
        crd.metadata->name = u"things.x.io"_s;
        crd.spec = kube::CRDSpec{};
        crd.spec->group = u"x.io"_s;
        crd.spec->scope = u"namespaced"_s;
        crd.spec->names = kube::CRDNames{};
        pane.setDefinition(crd);
        pane.show();
        QCOMPARE(pane.emptyText(), u"No resource found"_s);
        QCOMPARE(pane.iconSymbol(), u"puzzlepiece.extension"_s);
        QCOMPARE(pane.columnTitles(), (QStringList{u"NAME"_s, u"AGE"_s}));
        QStringList texts;
        for (const QLabel *label : pane.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(u"things.x.io"_s) && texts.contains(u"x.io"_s), qPrintable(texts.join(u'|')));
    }
};

OBRE_TEST(CustomResourceBrowserTest)
#include "CustomResourceBrowserTest.moc"
