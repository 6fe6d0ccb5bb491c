#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/workspace/K8sCreateButton.h"
#include "kubernetes/ui/sheets/K8sNameBootstrapSheet.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sNamespaceName.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

// The "+" keyed by the page's kind, and the name sheet it opens on the Namespaces page.
class CreateButtonTest : public QObject {
    Q_OBJECT
private slots:
    void namespaceNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << u"  \t "_s << false;
        QTest::newRow("blanks around") << u"  team-a  "_s << true;
        QTest::newRow("no-break spaces around") << u"\u00A0team-a\u2003"_s << true;
        QTest::newRow("one letter") << u"a"_s << true;
        QTest::newRow("digits") << u"42"_s << true;
        QTest::newRow("leading hyphen") << u"-a"_s << false;
        QTest::newRow("trailing hyphen") << u"a-"_s << false;
        QTest::newRow("upper case") << u"Team"_s << false;
        QTest::newRow("underscore") << u"team_a"_s << false;
        QTest::newRow("dot") << u"team.a"_s << false;
        QTest::newRow("inner blank") << u"team a"_s << false;
        QTest::newRow("trailing line feed") << u"team\n"_s << false;
        QTest::newRow("non-ASCII letter") << u"tëam"_s << false;
        QTest::newRow("63 letters") << QString(63, u'a') << true;
        QTest::newRow("64 letters") << QString(64, u'a') << false;
    }
    void namespaceNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QCOMPARE(isValidNamespaceName(typed), valid);
        K8sNameBootstrapSheet sheet(K8sKindRegistry::shared(), K8sResource::namespaces, QUuid::createUuid(), {});
        sheet.nameField()->setText(typed);
        QCOMPARE(sheet.openButton()->isEnabled(), valid);
    }

    // On the Namespaces page "+" asks for the name; the drawer opens only with a valid one, on a
    // four-line manifest of the trimmed name, in create mode for the page's cluster.
    void namespaceSheetOpensTheEditor()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        view.state().select(K8sResource::namespaces);
        K8sCreateButton *button = view.createButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->toolTip(), u"Create Namespace (Namespaces)"_s);
        view.resize(1000, 650);
        saveShot(view, u"k8s-workspace-create-button"_s);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
        QVERIFY(!button->nameSheet());
        QTest::mouseClick(button, Qt::LeftButton);
        K8sNameBootstrapSheet *sheet = button->nameSheet();
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), hang);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->nameField()->hasFocus(), hang);
        QVERIFY(!f.store.activeYAMLSession());
        // The header's symbol at the title's 13 points, like the close control at its 11.
        QCOMPARE(sheet->findChild<QLabel *>(u"K8sNameBootstrapSymbol"_s)->pixmap().deviceIndependentSize(), QSizeF(13, 13));

        // Return with a name the API refuses leaves the sheet open and opens nothing.
        QTest::keyClicks(sheet->nameField(), u"Team"_s);
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QVERIFY(sheet->isVisible());
        QVERIFY(!f.store.activeYAMLSession());
        saveShot(*sheet, u"namespace-sheet-invalid"_s);

        sheet->nameField()->setText(u"  monitoring  "_s);
        saveShot(*sheet, u"namespace-sheet-valid"_s);
        // As tall as its content, the hint's two lines whole, and no taller when pulled.
        const auto *hint = sheet->findChild<QLabel *>(u"K8sNameBootstrapHint"_s);
        QVERIFY(hint);
        QCOMPARE(hint->height(), hint->heightForWidth(hint->width()));
        const int height = sheet->height();
        QCOMPARE(height, sheet->layout()->totalHeightForWidth(340));
        sheet->resize(340, height + 200);
        QCOMPARE(sheet->size(), QSize(340, height));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!button->nameSheet(), hang);
        // The drawer's create form, with the name's manifest.
        const auto session = f.store.activeYAMLSession();
        QVERIFY(session);
        QVERIFY(session->isCreate);
        QCOMPARE(session->clusterId, f.record.id);
        QCOMPARE(session->resourceKind, u"Namespace"_s);
        QCOMPARE(session->resourceName, u"(new)"_s);
        QCOMPARE(session->templateText,
                 std::optional<QString>(u"apiVersion: v1\nkind: Namespace\nmetadata:\n  name: monitoring"_s));
        QVERIFY(f.store.isDrawerOpen());
        QVERIFY(!f.store.pendingYAMLTabRequest());
    }

    // "Cancel" opens nothing, and the next sheet starts empty.
    void cancelledSheetOpensNothing()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        view.state().select(K8sResource::namespaces);
        view.createButton()->create();
        K8sNameBootstrapSheet *sheet = view.createButton()->nameSheet();
        QVERIFY(sheet);
        sheet->nameField()->setText(u"monitoring"_s);
        QTest::mouseClick(sheet->findChild<QPushButton *>(u"K8sNameBootstrapCancel"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view.createButton()->nameSheet(), hang);
        QVERIFY(!f.store.activeYAMLSession());
        view.createButton()->create();
        QTRY_VERIFY_WITH_TIMEOUT(view.createButton()->nameSheet(), hang);
        QVERIFY(view.createButton()->nameSheet()->nameField()->text().isEmpty());
        view.createButton()->nameSheet()->reject();
    }

    // "+" shows on every page whose kind has a sample manifest, and on no other.
    void offeredWhereTheKindHasASample()
    {
        const QSet<K8sResource> without{K8sResource::overview,   K8sResource::applications, K8sResource::portForwards,
                                        K8sResource::nodes,      K8sResource::events,       K8sResource::helmCharts,
                                        K8sResource::helmReleases, K8sResource::issues};
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        for (K8sResource resource : allK8sResources()) {
            if (resource > K8sResource::issues)
                break; // a kind registered later
            view.state().select(resource);
            QVERIFY2(view.createButton()->isVisible() == !without.contains(resource), qPrintable(title(resource)));
        }
    }

    // Other kinds open their sample in the drawer's create form; the tooltip names the kind and
    // its page.
    void sampleKinds_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("kindLine");
        QTest::newRow("deployments") << K8sResource::deployments << u"Create Deployment (Deployments)"_s
                                     << u"Create Deployment"_s << u"kind: Deployment"_s;
        QTest::newRow("definitions") << K8sResource::crdDefinitions
                                     << u"Create CustomResourceDefinition (Definitions)"_s
                                     << u"Create CustomResourceDefinition"_s << u"kind: CustomResourceDefinition"_s;
    }
    void sampleKinds()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QString, tooltip);
        QFETCH(QString, accessible);
        QFETCH(QString, kindLine);
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        view.state().select(resource);
        K8sCreateButton *button = view.createButton();
        QCOMPARE(button->toolTip(), tooltip);
        QCOMPARE(button->accessibleName(), accessible);
        button->create();
        QVERIFY(!button->nameSheet());
        const auto session = f.store.activeYAMLSession();
        QVERIFY(session && session->isCreate && session->templateText);
        QVERIFY(session->templateText->contains(kindLine));
    }

    // A cluster whose saved record has gone still gets the session, with no cluster name.
    void sampleOpensWithoutASavedRecord()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::deployments);
        f.store.setClusters({});
        view.createButton()->create();
        const auto session = f.store.activeYAMLSession();
        QVERIFY(session && session->isCreate);
        QCOMPARE(session->clusterId, f.record.id);
        QVERIFY(session->clusterName.isEmpty());
        QCOMPARE(session->resourceKind, u"Deployment"_s);
    }

    // Under the pointer the circle grows to 1.06; held down it stands at 0.94 until the release,
    // also once the pointer has left it.
    void scaleFollowsHoverAndPress()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        view.state().select(K8sResource::deployments);
        K8sCreateButton *button = view.createButton();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(button->targetScale(), 1.0);
        const QPointF centre = QRectF(button->rect()).center();
        const QPointF outside(-40, -40);
        QEnterEvent enter(centre, button->mapToGlobal(centre), button->mapToGlobal(centre));
        QApplication::sendEvent(button, &enter);
        QCOMPARE(button->targetScale(), 1.06);
        auto send = [button](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        };
        send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
        QVERIFY(qFuzzyCompare(button->targetScale(), 0.94));
        send(QEvent::MouseMove, outside, Qt::LeftButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QVERIFY(qFuzzyCompare(button->targetScale(), 0.94));
        send(QEvent::MouseButtonRelease, outside, Qt::NoButton);
        QCOMPARE(button->targetScale(), 1.0);
        QVERIFY(!f.store.activeYAMLSession()); // released away from the circle: no press
    }
};

OBRE_TEST(CreateButtonTest)
#include "CreateButtonTest.moc"
