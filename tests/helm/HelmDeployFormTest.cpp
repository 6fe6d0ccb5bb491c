/*
 * Checks the logic behind the chart install screens with Qt Test, without showing a widget or
 * running helm. Each test sets plain state on a form, progress or sort object, calls its methods
 * and compares the strings and values that come back. The form tests go from typed input to the
 * resolved values and the command line. The progress and sort tests feed one object a sequence of
 * steps, so their checks depend on the order of the calls before them.
 */
#include "TestRegistry.h"

#include "helm/catalog/HelmChartSortToggle.h"
#include "helm/install/HelmDeployForm.h"
#include "helm/install/HelmInstallProgress.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// Versions keep the order given. The form treats the first as the default, so callers list the
// newest first. An empty list gives a chart without versions.
HelmChartEntry formChart(QStringList versions)
{
    HelmChartEntry entry{u"bitnami"_s, u"nginx"_s, {}};
    for (const QString &version : versions) {
        HelmChartVersion v;
        v.version = version;
        entry.versions.append(v);
    }
    return entry;
}

} // namespace

// What the deploy form hands to the install and shows as a command line.
class HelmDeployFormTest : public QObject {
    Q_OBJECT
private slots:
    void resolvesWhatItHandsOn_data()
    {
        // The first four columns are inputs and the last four are expected results. The names must
        // match the QFETCH variables and QTEST strings in the test function, since Qt looks them
        // up at run time.
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QString>("releaseName");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("resolvedNamespace");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("command");
        const QStringList two{u"16.0.0"_s, u"15.0.0"_s};
        // With nothing selected the first version, 16.0.0, is used. It is also the default, so the
        // command carries no --version, and the namespace "default" adds no flag either.
        QTest::newRow("defaults") << two << QString() << u"default"_s << QString() << u"nginx"_s << u"default"_s
                                  << u"16.0.0"_s << u"helm install nginx bitnami/nginx"_s;
        QTest::newRow("other version and namespace")
            << two << u"web"_s << u"apps"_s << u"15.0.0"_s << u"web"_s << u"apps"_s << u"15.0.0"_s
            << u"helm install web bitnami/nginx --version 15.0.0 --namespace apps"_s;
        // Selecting 16.0.0 explicitly still adds no --version, because it equals the first entry.
        // A namespace of spaces falls back to "default".
        QTest::newRow("trimmed") << two << u"  web\t "_s << u"  "_s << u"16.0.0"_s << u"web"_s << u"default"_s
                                 << u"16.0.0"_s << u"helm install web bitnami/nginx"_s;
        // The comparison with "default" is case-sensitive, so "Default" counts as a different
        // namespace and gets its flag.
        QTest::newRow("blank name") << two << u"   "_s << u"Default"_s << QString() << u"nginx"_s << u"Default"_s
                                    << u"16.0.0"_s << u"helm install nginx bitnami/nginx --namespace Default"_s;
        QTest::newRow("case kept") << two << u"Web"_s << QString() << QString() << u"Web"_s << u"default"_s
                                   << u"16.0.0"_s << u"helm install Web bitnami/nginx"_s;
        // The dash stands in for a missing version and must stay out of the command.
        QTest::newRow("no versions") << QStringList() << QString() << QString() << QString() << u"nginx"_s
                                     << u"default"_s << u"—"_s << u"helm install nginx bitnami/nginx"_s;
    }
    void resolvesWhatItHandsOn()
    {
        QFETCH(QStringList, versions);
        HelmDeployForm form;
        form.chart = formChart(versions);
        QFETCH(QString, releaseName);
        QFETCH(QString, ns);
        QFETCH(QString, selected);
        form.releaseName = releaseName;
        form.namespaceName = ns;
        form.selectedVersion = selected;
        QTEST(form.resolvedReleaseName(), "release");
        QTEST(form.resolvedNamespace(), "resolvedNamespace");
        QTEST(form.resolvedVersion(), "version");
        QTEST(form.installCommand(), "command");
    }

    void customValuesAndDefaults()
    {
        HelmDeployForm form;
        // Text made only of whitespace counts as no values, so the install gets nullopt rather
        // than an empty document.
        form.customValues = u" \n\t\n"_s;
        QVERIFY(!form.hasCustomValues());
        QCOMPARE(form.installValues(), std::nullopt);
        // Real values are passed on untrimmed, with the final newline kept.
        form.customValues = u"a: 1\n"_s;
        QCOMPARE(form.installValues(), std::optional<QString>(u"a: 1\n"_s));

        HelmDeployForm failed;
        failed.loadingDefaults = true;
        // nullopt means the fetch failed: loading ends and a placeholder comment is filled in, but
        // the editor stays closed.
        failed.applyChartDefaults(std::nullopt);
        QVERIFY(!failed.loadingDefaults);
        QCOMPARE(failed.customValues, u"# Could not fetch chart defaults \u2014 enter overrides here.\n"_s);
        // The text has 57 characters, but the dash takes three bytes in UTF-8, hence 59.
        QCOMPARE(failed.customValues.toUtf8().size(), 59);
        QVERIFY(!failed.showValuesEditor);
        failed.customValues = u"typed: 1"_s;
        // An empty result differs from nullopt: it leaves what the user typed alone. Non-empty
        // defaults, as in the next call, replace it.
        failed.applyChartDefaults(QString());
        QCOMPARE(failed.customValues, u"typed: 1"_s);
        failed.applyChartDefaults(u"replicaCount: 1\n"_s);
        QCOMPARE(failed.customValues, u"replicaCount: 1\n"_s);
        QVERIFY(failed.showValuesEditor);
    }

    void chartSwitchAndVersions()
    {
        QStringList many;
        // Counts down so that the list runs from 1.0.45 to 1.0.1, newest first.
        for (int i = 45; i > 0; --i)
            many << u"1.0.%1"_s.arg(i);
        HelmDeployForm form;
        form.namespaceName = u"apps"_s;
        form.customValues = u"a: 1"_s;
        form.resetForChart(formChart(many));
        // The choices are capped at 30 of the 45 versions.
        QCOMPARE(form.versionChoices().size(), 30);
        QCOMPARE(form.selectedVersion, u"1.0.45"_s);
        QCOMPARE(form.releaseName, u"nginx"_s);
        form.selectedVersion = u"1.0.44"_s;
        QCOMPARE(form.selectedVersionEntry()->version, u"1.0.44"_s);

        HelmChartEntry redis = formChart({});
        redis.name = u"redis"_s;
        form.resetForChart(redis);
        QCOMPARE(form.selectedVersion, u"—"_s);
        QCOMPARE(form.releaseName, u"redis"_s);
        // Namespace and custom values survive a chart switch, while release name and version are
        // taken from the new chart.
        QCOMPARE(form.namespaceName, u"apps"_s);
        QCOMPARE(form.customValues, u"a: 1"_s);
        QCOMPARE(form.selectedVersionEntry(), nullptr);
    }
};

// The install sheet's log and state from the install's events.
class HelmInstallProgressTest : public QObject {
    Q_OBJECT
private slots:
    void eventsBecomeLinesAndState()
    {
        using K = HelmInstallEvent::Kind;
        HelmInstallProgress progress;
        QCOMPARE(progress.badgeText(), u"INSTALLING"_s);
        QVERIFY(!progress.canClose());
        // A command stays one entry even with a line break inside, whereas output and failure text
        // is split into lines.
        progress.handle({K::command, u"helm upgrade --install\nweb"_s});
        // Blank pieces are dropped and the trailing carriage return is cut, but the leading space
        // of " second" remains.
        progress.handle({K::output, u"first\n\n second\r\n"_s});
        // An empty command still adds an empty line, unlike empty output pieces.
        progress.handle({K::command, QString()});
        progress.handle({K::failure, u"Error: INSTALLATION FAILED\nnamespace missing\n"_s});
        QCOMPARE(progress.lines, (QStringList{u"helm upgrade --install\nweb"_s, u"first"_s, u" second"_s, QString(),
                                              u"Error: INSTALLATION FAILED"_s, u"namespace missing"_s}));
        QCOMPARE(progress.state, HelmInstallProgress::State::failed);
        QCOMPARE(progress.badgeText(), u"FAILED"_s);
        QCOMPARE(progress.buttonText(), u"Close"_s);
        QVERIFY(progress.canClose());
        // The latest outcome wins, so success replaces the failed state. Its empty text adds no
        // line, leaving the count at 6.
        progress.handle({K::success, {}});
        QCOMPARE(progress.badgeText(), u"INSTALLED"_s);
        QCOMPARE(progress.buttonText(), u"Done"_s);
        QCOMPARE(progress.lines.size(), 6);
        // Any line-break character goes from the ends of a piece; inside it stays, and so does a tab.
        progress.handle({K::output, u"\u2028ready\u0085\n\u000B\u000C\u2029\nx\u2028y\t\r"_s});
        // The middle piece holds nothing but break characters, so it trims to empty and is
        // dropped.
        QCOMPARE(progress.lines.mid(6), (QStringList{u"ready"_s, u"x\u2028y\t"_s}));

        // A command line needs lowercase "helm" followed by more text; the bare word does not
        // count.
        QVERIFY(HelmInstallProgress::isCommandLine(u"helm repo add"_s));
        QVERIFY(!HelmInstallProgress::isCommandLine(u"Helm repo"_s));
        QVERIFY(!HelmInstallProgress::isCommandLine(u"helm"_s));
    }
};

// The catalog header's sort cycle and tooltips.
class HelmChartSortToggleTest : public QObject {
    Q_OBJECT
private slots:
    void cycles()
    {
        using F = HelmChartSortField;
        using D = HelmSortDirection;
        HelmChartSortState sort;
        // The default state is already name ascending, so the first click gives descending and the
        // second returns to the default.
        sort = helmSort::toggled(sort, F::name);
        QCOMPARE(sort, (HelmChartSortState{F::name, D::descending}));
        sort = helmSort::toggled(sort, F::name);
        QCOMPARE(sort, HelmChartSortState{});
        // Another column needs three clicks: ascending, descending, then back to the default name
        // sort.
        sort = helmSort::toggled(sort, F::version);
        QCOMPARE(sort, (HelmChartSortState{F::version, D::ascending}));
        // The tooltip tells what the next click will do, so it depends on the current state.
        QCOMPARE(helmSort::helpText(u"VERSION"_s, F::version, sort), u"Sort VERSION descending"_s);
        sort = helmSort::toggled(sort, F::version);
        QCOMPARE(helmSort::helpText(u"VERSION"_s, F::version, sort), u"Reset sort"_s);
        // For a column that is not the active one, the uppercase title is shown in title case.
        QCOMPARE(helmSort::helpText(u"APP VER"_s, F::appVersion, sort), u"Sort by App Ver"_s);
        sort = helmSort::toggled(sort, F::version);
        QCOMPARE(sort, HelmChartSortState{});
    }
};

// The classes use Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// their definitions.
OBRE_TEST(HelmDeployFormTest)
OBRE_TEST(HelmInstallProgressTest)
OBRE_TEST(HelmChartSortToggleTest)

#include "HelmDeployFormTest.moc"
