/*
 * Pins down the fixed vocabulary of the Kubernetes pages: the wording of errors, and the titles,
 * icons, raw values and grouping of resources and sections. The expected tables are written out as
 * literals, so a change to a title, an icon or an order has to be repeated here. Resource and
 * section rows go through lookups in both directions, from value to title and back, because the
 * title is also the raw value. Further checks look at the tables as a whole, which row-by-row
 * tests cannot do: the order of the resources, and the place each one has among the sections.
 */
#include "TestRegistry.h"
#include "kubernetes/models/K8sSection.h"
#include "kubernetes/models/KubernetesError.h"

#include <QTest>

using namespace obre;

// Makes these types known to Qt's meta-type system, through which test columns are stored and
// fetched. The macro specialises a Qt template and so has to stand at global scope, hence the full
// names. The QList of resources needs no line of its own, because Qt derives it from the element
// type.
Q_DECLARE_METATYPE(obre::KubernetesError)
Q_DECLARE_METATYPE(obre::K8sResource)
Q_DECLARE_METATYPE(obre::K8sSection)
Q_DECLARE_METATYPE(std::optional<obre::K8sResource>)

using Resources = QList<K8sResource>;

// Each table slot below is independent of the others. Where a column is read with QTEST instead of
// QFETCH, the expected value is taken straight from the row under the quoted name.
class KubernetesVocabularyTest : public QObject {
    Q_OBJECT

private slots:
    // The description is a fixed prefix for the case followed by the detail exactly as given, with
    // no trimming, escaping or special wording for odd values.
    void errorTexts_data()
    {
        QTest::addColumn<KubernetesError>("error");
        QTest::addColumn<QString>("text");
        using E = KubernetesError;
        QTest::newRow("http") << E::httpError(404, "watch /api/v1/pods") << "HTTP 404: watch /api/v1/pods";
        // An empty detail leaves the colon and blank in place, and a status of 0 is printed like
        // any other number.
        QTest::newRow("http without status") << E::httpError(0, "") << "HTTP 0: ";
        QTest::newRow("http negative") << E::httpError(-1, "x") << "HTTP -1: x";
        QTest::newRow("auth") << E::authFailed("HTTP 401 Unauthorized — /api")
                              << "Auth failed: HTTP 401 Unauthorized — /api";
        // Colons and line breaks in the detail pass through, so the description can span several
        // lines.
        QTest::newRow("decoding") << E::decodingFailed("a: b\nc") << "Decode error: a: b\nc";
        QTest::newRow("exec") << E::execFailed("x") << "Exec failed: x";
        QTest::newRow("not found") << E::notFound("/api/v1/pods/x") << "Not found: /api/v1/pods/x";
        QTest::newRow("forbidden, empty") << E::forbidden("") << "Forbidden: ";
        QTest::newRow("tls") << E::tlsError("handshake") << "TLS error: handshake";
        QTest::newRow("no connection") << E::noConnection() << "No connection to cluster";
        // A request that got no answer, and a token that could not be had.
        QTest::newRow("not sent") << E::transport("Connection refused") << "HTTP 0: Connection refused";
        // A token failure reads like an authentication failure, just as an unsent request reads
        // like HTTP status 0. The description does not tell such cases apart; the debug form below
        // keeps tokenSource under its own name.
        QTest::newRow("no token") << E::tokenSource("Vault is not configured")
                                  << "Auth failed: Vault is not configured";
    }

    void errorTexts()
    {
        QFETCH(KubernetesError, error);
        QTEST(error.description(), "text");
    }

    // The debug form names the case and its values, quoting texts.
    void errorDebugTexts_data()
    {
        QTest::addColumn<KubernetesError>("error");
        QTest::addColumn<QString>("text");
        using E = KubernetesError;
        // Numbers stand bare and texts in quotes, separated by a comma and a blank.
        QTest::newRow("http") << E::httpError(500, "boom") << "httpError(500, \"boom\")";
        // The detail is a "b" \c once the C++ escapes are resolved. In the debug form each inner
        // quote and each backslash gains a backslash, so the end of the text stays unambiguous.
        QTest::newRow("quotes kept apart") << E::notFound("a \"b\" \\c") << "notFound(\"a \\\"b\\\" \\\\c\")";
        // A case without values prints its bare name, with no parentheses, while an empty text in
        // the next row still shows its pair of quotes.
        QTest::newRow("no connection") << E::noConnection() << "noConnection";
        QTest::newRow("token source") << E::tokenSource("") << "tokenSource(\"\")";
    }

    void errorDebugTexts()
    {
        QFETCH(KubernetesError, error);
        QTEST(error.debugText(), "text");
    }

    // Builds one row per resource and also compares the order of the whole list, so the rows must
    // stay in the order that allK8sResources() returns.
    void resourceTable_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        using R = K8sResource;
        // Titles have to be unique because they are looked up in reverse and also name the rows.
        // Icons need not be: endpoints and endpoint slices share one, as do ingresses and ingress
        // classes.
        const QList<std::tuple<R, const char *, const char *>> rows{
            {R::overview, "Overview", "square.grid.2x2"},
            {R::applications, "Applications", "app.badge"},
            {R::pods, "Pods", "square.stack.3d.up"},
            {R::deployments, "Deployments", "arrow.triangle.2.circlepath"},
            {R::daemonSets, "DaemonSets", "point.3.connected.trianglepath.dotted"},
            {R::statefulSets, "StatefulSets", "cylinder.split.1x2.fill"},
            {R::replicaSets, "ReplicaSets", "rectangle.stack"},
            {R::replicationControllers, "Replication Controllers", "rectangle.stack.badge.minus"},
            {R::jobs, "Jobs", "checkmark.circle"},
            {R::cronJobs, "CronJobs", "clock.arrow.2.circlepath"},
            {R::configMaps, "ConfigMaps", "doc.badge.gearshape"},
            {R::secrets, "Secrets", "lock.fill"},
            {R::resourceQuotas, "Resource Quotas", "gauge"},
            {R::limitRanges, "Limit Ranges", "slider.horizontal.3"},
            {R::hpas, "Horizontal Pod Autoscalers", "arrow.up.arrow.down.circle"},
            {R::pdbs, "Pod Disruption Budgets", "umbrella.fill"},
            {R::priorityClasses, "Priority Classes", "list.number"},
            {R::runtimeClasses, "Runtime Classes", "cpu"},
            {R::leases, "Leases", "clock"},
            {R::mutatingWebhooks, "Mutating Webhook Configurations", "hook"},
            {R::validatingWebhooks, "Validating Webhook Configurations", "checkmark.shield"},
            {R::services, "Services", "network"},
            {R::endpointSlices, "Endpoint Slices", "dot.radiowaves.right"},
            {R::endpoints, "Endpoints", "dot.radiowaves.right"},
            {R::ingresses, "Ingresses", "arrow.turn.down.right"},
            {R::ingressClasses, "Ingress Classes", "arrow.turn.down.right"},
            {R::networkPolicies, "Network Policies", "shield.lefthalf.filled"},
            {R::portForwards, "Port Forwards", "arrow.left.arrow.right"},
            {R::pvcs, "Persistent Volume Claims", "internaldrive"},
            {R::pvs, "Persistent Volumes", "internaldrive.fill"},
            {R::storageClasses, "Storage Classes", "shippingbox"},
            {R::nodes, "Nodes", "server.rack"},
            {R::namespaces, "Namespaces", "cube"},
            {R::events, "Events", "bell"},
            {R::helmCharts, "Charts", "chart.bar.doc.horizontal"},
            {R::helmReleases, "Releases", "shippingbox.fill"},
            {R::serviceAccounts, "Service Accounts", "person.badge.key"},
            {R::clusterRoles, "Cluster Roles", "shield.fill"},
            {R::roles, "Roles", "shield"},
            {R::clusterRoleBindings, "Cluster Role Bindings", "link.badge.plus"},
            {R::roleBindings, "Role Bindings", "link"},
            {R::crdDefinitions, "Definitions", "puzzlepiece.extension.fill"},
            {R::issues, "Issues", "exclamationmark.triangle.fill"},
        };
        Resources order;
        // Qt Test stores a streamed const char pointer as a QString, which is why these plain
        // literals fit the QString columns.
        for (const auto &[resource, title, icon] : rows) {
            QTest::newRow(title) << resource << title << icon;
            order << resource;
        }
        // Catches what single rows cannot: a resource that is missing from the table, listed twice
        // or out of place. The check sits in the data slot because the full list exists only here.
        QCOMPARE(allK8sResources(), order);
    }

    // The title serves as the raw value as well, so rewording a title also changes which text
    // k8sResourceFromRaw accepts.
    void resourceTable()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QString, title);
        // The qualifier is needed because the fetched variable title hides the function of the
        // same name. The icon column is not fetched into a variable, so icon can be called
        // plainly.
        QCOMPARE(obre::title(resource), title);
        QCOMPARE(toRaw(resource), title);
        QCOMPARE(k8sResourceFromRaw(title), resource);
        QTEST(icon(resource), "icon");
    }

    // Each row fills one of the last two columns: a section either leads directly to a page or
    // lists several resources beneath it. The lists are compared element by element, so their
    // order counts too.
    void sectionTable_data()
    {
        QTest::addColumn<K8sSection>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<std::optional<K8sResource>>("direct");
        QTest::addColumn<Resources>("resources");
        using S = K8sSection;
        using R = K8sResource;
        // A typed empty optional, because a streamed value must have exactly the column's type.
        // For the same reason the rows with a direct page wrap it in std::optional instead of
        // passing the bare enum value.
        const std::optional<R> none;
        QTest::newRow("overview") << S::overview << "Overview"
                                  << "square.grid.2x2" << std::optional(R::overview) << Resources{};
        QTest::newRow("applications") << S::applications << "Applications"
                                      << "app.badge" << std::optional(R::applications) << Resources{};
        QTest::newRow("nodes") << S::nodes << "Nodes"
                               << "server.rack" << std::optional(R::nodes) << Resources{};
        // The overview heads this list although it also has a section of its own, which makes it
        // the one resource found in two places.
        QTest::newRow("workloads") << S::workloads << "Workloads"
                                   << "square.stack.3d.up" << none << Resources{R::overview,
                                                                                R::pods,
                                                                                R::deployments,
                                                                                R::daemonSets,
                                                                                R::statefulSets,
                                                                                R::replicaSets,
                                                                                R::replicationControllers,
                                                                                R::jobs,
                                                                                R::cronJobs};
        QTest::newRow("config") << S::config << "Config"
                                << "doc.badge.gearshape" << none << Resources{R::configMaps,
                                                                              R::secrets,
                                                                              R::resourceQuotas,
                                                                              R::limitRanges,
                                                                              R::hpas,
                                                                              R::pdbs,
                                                                              R::priorityClasses,
                                                                              R::runtimeClasses,
                                                                              R::leases,
                                                                              R::mutatingWebhooks,
                                                                              R::validatingWebhooks};
        QTest::newRow("network") << S::network << "Network"
                                 << "network" << none
                                 << Resources{R::services,       R::endpointSlices,  R::endpoints,   R::ingresses,
                                              R::ingressClasses, R::networkPolicies, R::portForwards};
        QTest::newRow("storage") << S::storage << "Storage"
                                 << "internaldrive" << none << Resources{R::pvcs, R::pvs, R::storageClasses};
        QTest::newRow("namespaces") << S::namespaces << "Namespaces"
                                    << "cube" << std::optional(R::namespaces) << Resources{};
        QTest::newRow("events") << S::events << "Events"
                                << "bell" << std::optional(R::events) << Resources{};
        QTest::newRow("helm") << S::helm << "Helm"
                              << "shippingbox" << none << Resources{R::helmCharts, R::helmReleases};
        QTest::newRow("access") << S::access << "Access Control"
                                << "person.badge.key" << none
                                << Resources{R::serviceAccounts, R::clusterRoles, R::roles, R::clusterRoleBindings,
                                             R::roleBindings};
        // A list with one entry is still a list: this section has no direct page, unlike Nodes or
        // Events.
        QTest::newRow("crds") << S::crds << "Custom Resources"
                              << "puzzlepiece.extension" << none << Resources{R::crdDefinitions};
        // The section and its page share a title but not an icon, as the page uses the filled
        // variant. The two tables are therefore checked separately.
        QTest::newRow("issues") << S::issues << "Issues"
                                << "exclamationmark.triangle" << std::optional(R::issues) << Resources{};
    }

    void sectionTable()
    {
        QFETCH(K8sSection, section);
        QFETCH(QString, title);
        QCOMPARE(obre::title(section), title);
        QCOMPARE(k8sSectionFromRaw(title), section);
        QTEST(icon(section), "icon");
        QTEST(directResource(section), "direct");
        QTEST(obre::resources(section), "resources");
    }

    // Every page but the overview sits in exactly one section; the overview also leads the
    // workloads.
    void everyResourceHasItsPlace()
    {
        // sectionTable_data compares neither the number nor the order of the sections, so a
        // section added without a row there would go unnoticed but for this count.
        QCOMPARE(allK8sSections().size(), 13);
        QMap<K8sResource, int> seen;
        for (K8sSection section : allK8sSections()) {
            // Between two bools, != is an exclusive or: a section fails here when it has both a
            // direct page and a list, and also when it has neither.
            QVERIFY(directResource(section).has_value() != !obre::resources(section).isEmpty());
            if (auto direct = directResource(section))
                ++seen[*direct];
            for (K8sResource resource : obre::resources(section))
                ++seen[resource];
        }
        // value() returns 0 for a resource that was never counted, so a forgotten one fails as 0
        // against 1. The overview reaches 2, once as the direct page of its own section and once
        // in the workloads.
        for (K8sResource resource : allK8sResources())
            QCOMPARE(seen.value(resource), resource == K8sResource::overview ? 2 : 1);
    }

    // Lookup by raw value is an exact match. Another case, a leading blank, a title split into two
    // words and an empty text all find nothing.
    void rawValuesAreExact()
    {
        QCOMPARE(k8sResourceFromRaw(u"Pods"), K8sResource::pods);
        for (const char *text : {"pods", " Pods", "Daemon Sets", ""})
            QVERIFY2(!k8sResourceFromRaw(QString::fromUtf8(text)), text);
        QCOMPARE(k8sSectionFromRaw(u"Access Control"), K8sSection::access);
        // The start of a title is not enough; the full "Access Control" is needed.
        QVERIFY(!k8sSectionFromRaw(u"Access"));
        // These two share an icon and have similar titles, but must remain separate values.
        QVERIFY(K8sResource::endpoints != K8sResource::endpointSlices);
    }
};

// The moc output must follow the class definition, since the generated code refers to the class
// and its slots.
OBRE_TEST(KubernetesVocabularyTest)
#include "KubernetesVocabularyTest.moc"
