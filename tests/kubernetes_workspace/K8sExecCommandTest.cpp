#include "TestRegistry.h"
#include "kubernetes/workspace/K8sExecCommand.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

class K8sExecCommandTest : public QObject {
    Q_OBJECT

private slots:
    // The names reach kubectl one argument each; a name that could pass for an option or
    // split in two is refused, naming its field.
    void arguments_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("expected"); // after exec -it --kubeconfig=…; or {"!field"}
        const QString k = u"--kubeconfig=/data/snap dir/prod.yaml"_s;
        QTest::newRow("default shell") << u"prod"_s << u"shop"_s << u"db-0"_s << QString() << QStringList{}
                                       << QStringList{k, u"--context=prod"_s, u"--namespace=shop"_s, u"db-0"_s,
                                                      u"--"_s, u"/bin/sh"_s};
        QTest::newRow("container and command kept whole")
            << u"arn:aws:eks:eu-west-1:1:cluster/my prod"_s << u"shop"_s << u"db-0"_s << u"postgres"_s
            << QStringList{u"psql"_s, u"-c"_s, u"select 1; drop"_s}
            << QStringList{k,      u"--context=arn:aws:eks:eu-west-1:1:cluster/my prod"_s,
                           u"--namespace=shop"_s, u"--container=postgres"_s,
                           u"db-0"_s, u"--"_s,
                           u"psql"_s, u"-c"_s,
                           u"select 1; drop"_s};
        QTest::newRow("pod as an option") << u"prod"_s << u"shop"_s << u"--all-namespaces"_s << QString()
                                          << QStringList{} << QStringList{u"!pod"_s};
        QTest::newRow("pod with a space") << u"prod"_s << u"shop"_s << u"db-0 --as=admin"_s << QString()
                                          << QStringList{} << QStringList{u"!pod"_s};
        QTest::newRow("namespace as an option") << u"prod"_s << u"-n"_s << u"db-0"_s << QString() << QStringList{}
                                                << QStringList{u"!namespace"_s};
        QTest::newRow("container with a newline") << u"prod"_s << u"shop"_s << u"db-0"_s << u"a\nb"_s
                                                  << QStringList{} << QStringList{u"!container"_s};
        QTest::newRow("no context") << QString() << u"shop"_s << u"db-0"_s << QString() << QStringList{}
                                    << QStringList{u"!context"_s};
    }
    void arguments()
    {
        QFETCH(QString, context);
        QFETCH(QString, namespaceName);
        QFETCH(QString, pod);
        QFETCH(QString, container);
        QFETCH(QStringList, command);
        QFETCH(QStringList, expected);
        const auto result =
            kubectlExecArguments({u"/data/snap dir/prod.yaml"_s, context, namespaceName, pod, container, command});
        if (expected.first().startsWith(u'!')) {
            QVERIFY(!result);
            QCOMPARE(result.error().field, expected.first().mid(1));
            return;
        }
        QVERIFY(result);
        QCOMPARE(*result, QStringList({u"exec"_s, u"-it"_s}) + expected);
    }
};

OBRE_TEST(K8sExecCommandTest)
#include "K8sExecCommandTest.moc"
