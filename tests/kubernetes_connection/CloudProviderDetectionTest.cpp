/*
 * Checks, row by row, which provider detectCloudProvider derives from a context name, a cluster
 * name, a server address and an optional exec command. Qt Test runs detect once for each row that
 * detect_data adds, so the column names and types declared there must match what detect fetches.
 * Many rows fill a single input and leave the others empty, which ties the expected provider to
 * that input.
 */
#include "TestRegistry.h"

#include "kubernetes/connection/CloudProviderDetection.h"

#include <QTest>

using namespace obre;
using Provider = KubernetesClusterRecord::CloudProvider;

class CloudProviderDetectionTest : public QObject {
    Q_OBJECT

private slots:
    // Each row reads as the rule it checks; the first rule that holds decides.
    void detect_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("cluster");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("exec"); // "-": none
        QTest::addColumn<Provider>("expected");
        // The eks.amazonaws.com server would yield eks by itself, as a later row shows, so this
        // row fails if the two rules change places.
        QTest::newRow("gke context prefix, folded, beats an eks server")
            << "GKE_proj_zone_c" << "" << "https://x.eks.amazonaws.com" << "-" << Provider::gke;
        QTest::newRow("gke exec plug-in") << "" << "" << "" << "/usr/lib/gke-gcloud-auth-plugin" << Provider::gke;
        QTest::newRow("google apis server") << "" << "" << "https://container.googleapis.com/v1" << "-"
                                            << Provider::gke;
        QTest::newRow("eks server") << "" << "" << "https://ABC.gr7.eu-west-1.eks.amazonaws.com" << "-"
                                    << Provider::eks;
        QTest::newRow("aws exec by its file name") << "" << "" << "" << "/usr/local/bin/aws-iam-authenticator"
                                                   << Provider::eks;
        QTest::newRow("exec only beginning with aws") << "" << "" << "" << "aws-vault" << Provider::generic;
        QTest::newRow("eks context arn") << "arn:aws:eks:eu-west-1:1:cluster/shop" << "" << "" << "-"
                                         << Provider::eks;
        // The match here comes from eks standing between colons; the next row has eks between
        // dashes and stays generic.
        QTest::newRow("eks in a context without the colons") << "dev-eks-sandbox" << "" << "" << "-"
                                                              << Provider::generic;
        QTest::newRow("aks server") << "" << "" << "https://shop-dns.hcp.westeurope.azmk8s.io:443" << "-"
                                    << Provider::aks;
        QTest::newRow("kubelogin") << "" << "" << "" << "kubelogin" << Provider::aks;
        QTest::newRow("cluster name ending -aks") << "" << "shop-aks" << "https://10.0.0.1" << "-" << Provider::aks;
        // Both rules could claim this name. It also shows that -aks need not stand at the end, as
        // it does in shop-aks.
        QTest::newRow("-aks comes before openshift") << "shop-aks-openshift" << "" << "" << "-" << Provider::aks;
        QTest::newRow("oc exec") << "" << "" << "" << "oc" << Provider::openshift;
        QTest::newRow("openshift server") << "" << "" << "https://api.openshift.example:6443" << "-"
                                          << Provider::openshift;
        QTest::newRow("openshift context") << "default/openshift-prod" << "" << "" << "-" << Provider::openshift;
        QTest::newRow("local clusters are generic") << "kind-dev" << "minikube" << "https://127.0.0.1:6443" << "-"
                                                    << Provider::generic;
        QTest::newRow("all empty") << "" << "" << "" << "-" << Provider::generic;
    }
    void detect()
    {
        QFETCH(QString, context);
        QFETCH(QString, cluster);
        QFETCH(QString, server);
        QFETCH(QString, exec);
        QFETCH(Provider, expected);
        // The dash becomes an absent command, while an empty text would be passed on as a command
        // that is present but empty.
        const std::optional<QString> command = exec == "-" ? std::nullopt : std::optional<QString>(exec);
        QCOMPARE(detectCloudProvider(context, cluster, server, command), expected);
    }
};

OBRE_TEST(CloudProviderDetectionTest)
#include "CloudProviderDetectionTest.moc"
