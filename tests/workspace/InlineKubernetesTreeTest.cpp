/*
 * Checks the rows that inlineTreeRows returns for one cluster's sidebar tree, and the log lines
 * written for clicks in it. The function gets a cluster id, the set of expanded sections and an
 * optional selection, and returns one flat list. describe turns that list into short strings, so a
 * test can compare a whole tree, or a slice of it, with literals. No test shares state with
 * another.
 */
#include "TestRegistry.h"

#include "clustertree/K8sInlineTree.h"

#include <QtTest>

using namespace obre;

namespace {

// One letter per row: F flat, E expander, C child, G gap; then the title, "*" when active,
// "+" when expanded and the spine colour for expanders.
QStringList describe(const QList<InlineTreeRow> &rows)
{
    QStringList lines;
    for (const InlineTreeRow &row : rows) {
        switch (row.kind) {
        case InlineTreeRow::Kind::flat:
            // Flat rows are titled by their section, child rows by their resource.
            lines << QStringLiteral("F ") + title(row.section) + (row.isActive ? "*" : "");
            break;
        case InlineTreeRow::Kind::expander:
            // The plus touches the title and a space comes before the colour in both cases, so
            // Helm reads "E Helm #5B6B86" collapsed and "E Helm+ #5B6B86" expanded.
            lines << QStringLiteral("E ") + title(row.section) + (row.isExpanded ? "+ " : " ") + row.spineColorHex;
            break;
        case InlineTreeRow::Kind::child:
            // The star comes before " last", so a selected final child reads "C Port Forwards*
            // last".
            lines << QStringLiteral("C ") + title(row.resource) + (row.isActive ? "*" : "")
                    + (row.isLast ? " last" : "");
            break;
        case InlineTreeRow::Kind::gap:
            lines << QStringLiteral("G");
            break;
        }
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test. Q_OBJECT in a .cpp file needs the .moc include at the
// end.
class InlineKubernetesTreeTest : public QObject {
    Q_OBJECT
private slots:
    void aNewTreeShowsEverySectionCollapsed()
    {
        const QUuid cluster = QUuid::createUuid();
        QCOMPARE(describe(inlineTreeRows(cluster, {}, std::nullopt)),
                 (QStringList{"F Overview", "F Applications", "F Nodes", "E Workloads #5B6B86", "E Config #5B6B86",
                              "E Network #5B6B86", "E Storage #5B6B86", "F Namespaces", "F Events", "E Helm #5B6B86",
                              "E Access Control #5B6B86", "E Custom Resources #5B6B86", "F Issues"}));
    }

    void childrenAppearOnlyUnderExpandedSections()
    {
        const QUuid cluster = QUuid::createUuid();
        const auto rows = describe(inlineTreeRows(cluster, {K8sSection::helm, K8sSection::crds}, std::nullopt));
        // Indexes 0 to 8 are the collapsed rows from Overview to Events, so Helm is at 9 and the
        // slice ends with Definitions at 14.
        QCOMPARE(rows.mid(9, 6),
                 (QStringList{"E Helm+ #5B6B86", "C Charts", "C Releases last", "E Access Control #5B6B86",
                              "E Custom Resources+ #5B6B86", "C Definitions last"}));
    }

    void activeMarksFollowTheSelectionOfThisClusterOnly()
    {
        const QUuid cluster = QUuid::createUuid();
        const QSet<K8sSection> open{K8sSection::workloads, K8sSection::network};
        auto rows =
            describe(inlineTreeRows(cluster, open, KubernetesNavigationSelection{cluster, K8sResource::overview}));
        QCOMPARE(rows.first(), QStringLiteral("F Overview*"));
        // The overview resource also belongs to Workloads, so one selection stars both the flat
        // row and the child, and changes the spine colour of the section.
        QVERIFY(rows.contains("E Workloads+ #73F97316"));
        QVERIFY(rows.contains("C Overview*"));

        rows =
            describe(inlineTreeRows(cluster, open, KubernetesNavigationSelection{cluster, K8sResource::portForwards}));
        QVERIFY(rows.contains("E Network+ #73F97316"));
        QVERIFY(rows.contains("C Port Forwards* last"));
        // Workloads is still expanded but no longer holds the selection, so its spine is back to
        // the resting colour.
        QVERIFY(rows.contains("E Workloads+ #5B6B86"));

        const auto other = KubernetesNavigationSelection{QUuid::createUuid(), K8sResource::overview};
        // No title contains a star, so finding one in the joined text can only mean an active row.
        QVERIFY(!describe(inlineTreeRows(cluster, open, other)).join(' ').contains('*'));
    }

    void gapsSurroundOnlyWrappingTitles()
    {
        const QList<InlineTreeRow> rows = inlineTreeRows(QUuid::createUuid(), {K8sSection::config}, std::nullopt);
        QStringList config;
        for (const InlineTreeRow &row : rows)
            if (row.section == K8sSection::config && row.kind != InlineTreeRow::Kind::expander)
                config << (row.kind == InlineTreeRow::Kind::gap ? QStringLiteral("G") : title(row.resource));
        // Two neighbouring titles that wrap share one gap, as between the two webhook rows, and no
        // gap follows the last child.
        QCOMPARE(
            config,
            (QStringList{"ConfigMaps", "Secrets", "Resource Quotas", "Limit Ranges", "G", "Horizontal Pod Autoscalers",
                         "G", "Pod Disruption Budgets", "Priority Classes", "Runtime Classes", "Leases", "G",
                         "Mutating Webhook Configurations", "G", "Validating Webhook Configurations"}));
    }

    void clickLines()
    {
        const QUuid cluster("{1234abcd-0000-0000-0000-000000000000}");
        // The id is cut to its first eight digits in upper case, 1234abcd to 1234ABCD, and a
        // missing tab or selection is written as nil.
        QCOMPARE(inlineTreeClickLine("flat", cluster, K8sResource::events, std::nullopt, std::nullopt),
                 QStringLiteral("kind=inlineTree.flat click clusterId=1234ABCD resource=Events beforeTab=nil "
                                "beforeSel=nil"));
        // The two spaces after "after" are part of the expected line.
        QCOMPARE(inlineTreeAfterLine("item", cluster, KubernetesNavigationSelection{cluster, K8sResource::pods}),
                 QStringLiteral("kind=inlineTree.item after  afterTab=1234ABCD afterSel=1234ABCD/Pods"));
    }
};

OBRE_TEST(InlineKubernetesTreeTest)
#include "InlineKubernetesTreeTest.moc"
