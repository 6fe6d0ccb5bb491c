/*
 * Pins the exact wording of the readiness, error and access-strategy texts, and checks the
 * raw-string lookups and the equality of the context type. Each check builds its values in place
 * and compares them, so no cluster or kubectl process takes part. The expected strings are
 * literals: a change of wording, even of an ellipsis or arrow character, has to be repeated here.
 */
#include "TestRegistry.h"

#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "kubernetes/webui/WebUIReadiness.h"

#include <QTest>

using namespace obre;

class WebUIForwardModelTest : public QObject {
    Q_OBJECT

private slots:
    void texts()
    {
        using R = WebUIReadiness::Case;
        QCOMPARE((WebUIReadiness{R::resolving, {}, {}}.label()), QStringLiteral("Resolving backend…"));
        QCOMPARE((WebUIReadiness{R::probing, {}, {}}.label()), QStringLiteral("Verifying connectivity…"));
        QCOMPARE((WebUIReadiness{R::failed, {}, QStringLiteral("no pods")}.label()), QStringLiteral("Failed: no pods"));
        // The port has to come out as plain digits, 41234 and not 41,234, whatever the locale.
        QCOMPARE((WebUIError{WebUIError::Case::readinessProbeTimeout, {}, 41234}.description()),
                 QStringLiteral("Port-forward did not become ready on 127.0.0.1:41234 within the timeout."));
        QCOMPARE((WebUIError{WebUIError::Case::portForwardSpawnFailed, QStringLiteral("no such file"), 0}.description()),
                 QStringLiteral("Failed to start kubectl port-forward: no such file"));
        QCOMPARE((WebUIError{WebUIError::Case::kubectlMissing, {}, 0}.description()),
                 QStringLiteral("kubectl not found — install via Homebrew or https://kubernetes.io/docs/tasks/tools/."));
        QCOMPARE((WebUIError{WebUIError::Case::clusterContextMissing, {}, 0}.description()),
                 QStringLiteral("Cluster context name is missing — cannot invoke kubectl."));
        QCOMPARE(WebUIAccessStrategy::portForward(QStringLiteral("grafana"), 80, 40001).label(),
                 QStringLiteral("via kubectl port-forward (127.0.0.1:40001 → svc/grafana:80)"));
    }

    void rawValuesAndEquality()
    {
        QCOMPARE(kubernetesWebUIResourceKinds.fromRaw(u"pod"), KubernetesWebUIResourceKind::pod);
        // Lookup is case-sensitive, and an unknown raw value gives an empty optional instead of a
        // fallback kind.
        QCOMPARE(kubernetesWebUIResourceKinds.fromRaw(u"Pod"), std::nullopt);
        QCOMPARE(webUISchemes.toRaw(WebUIScheme::https), QStringLiteral("https"));
        KubernetesWebUIContext a;
        a.strategy = WebUIAccessStrategy::direct(QUrl(QStringLiteral("https://shop.example")));
        KubernetesWebUIContext b = a;
        QCOMPARE(a, b);
        // b began as a copy of a, so the strategy alone must be enough to make them unequal.
        b.strategy = WebUIAccessStrategy::portForward(QStringLiteral("shop"), 80, 40001);
        QVERIFY(a != b);
    }
};

OBRE_TEST(WebUIForwardModelTest)
#include "WebUIForwardModelTest.moc"
