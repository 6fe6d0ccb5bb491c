#include "PaintRecording.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "helm/catalog/HelmChartTableModel.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKinds.h"
#include "helm/ui/HelmChartTableView.h"
#include "kubernetes/ui/helm/HelmIconCache.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace obre;
using namespace obre::test;

namespace {

HelmChartEntry chart(const QString &repo, const QString &name, const QString &version, const QString &appVersion,
                     const QString &description)
{
    HelmChartVersion first;
    first.version = version;
    if (!appVersion.isEmpty())
        first.appVersion = appVersion;
    if (!description.isEmpty())
        first.description = description;
    return {repo, name, {first}};
}

QList<QString> catalogColumnIds()
{
    QList<QString> ids;
    for (const K8sColumn &column : helmCatalogColumns().columns)
        ids.append(column.id);
    return ids;
}

} // namespace

// The chart catalog's rows: their texts, a refreshed catalog redrawing exactly the charts that
// changed, the fallback icons, the click and the screenshot.
class HelmChartTableTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A refresh that changes only a chart's versions redraws that chart's row; the same list
    // redraws nothing; another set of charts starts over.
    void refreshRedrawsChangedCharts()
    {
        HelmChartTableModel model(catalogColumnIds());
        model.setCharts({chart("bitnami", "redis", "1.0.0", "7.2", "In-memory store"),
                         chart("grafana", "loki", "5.0.0", "2.9", "Logs")});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setCharts(model.charts());
        QCOMPARE(changed.count(), 0);
        QList<HelmChartEntry> refreshed = model.charts();
        refreshed[1].versions.first().version = QStringLiteral("5.1.0");
        model.setCharts(refreshed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toModelIndex().row(), 1);
        QCOMPARE(model.index(1, catalogColumnIds().indexOf(QStringLiteral("version"))).data().toString(), "5.1.0");
        QCOMPARE(reset.count(), 0);
        model.setCharts({chart("argo", "argo-cd", "6.0.0", {}, {})});
        QCOMPARE(reset.count(), 1);
    }

    // The cells of a chart without versions or without an app version, and the copied commands.
    void cellsAndCommands()
    {
        const HelmChartEntry bare{QStringLiteral("bitnami"), QStringLiteral("redis"), {}};
        QCOMPARE(HelmChartTableModel::cellText(bare, QStringLiteral("version")), "\u2014");
        QCOMPARE(HelmChartTableModel::cellText(bare, QStringLiteral("appVersion")), "\u2014");
        QCOMPARE(HelmChartTableModel::cellText(bare, QStringLiteral("description")), "");
        const HelmChartEntry noApp = chart("bitnami", "redis", "1.0.0", {}, {});
        QCOMPARE(HelmChartTableModel::cellText(noApp, QStringLiteral("appVersion")), "\u2014");
        QCOMPARE(HelmChartTableModel::installCommand(bare), "helm install redis bitnami/redis");
        QCOMPARE(HelmChartTableModel::searchCommand(bare), "helm search repo bitnami/redis");
        QCOMPARE(HelmIconFallback::of(QStringLiteral("bitnami")).color, QRgb(0xFF0077B6));
        QCOMPARE(QString::fromLatin1(HelmIconFallback::of(QStringLiteral("Bitnami")).symbol), "shippingbox");
        QCOMPARE(HelmIconFallback::of(QStringLiteral("Bitnami")).color, QRgb(0xFF4B5563));
    }

    // The header and the rows stand 14 points in from both edges: the icon column starts 14 in,
    // APP VER ends 14 before the right edge when the description takes the rest. The insets
    // are the rows': a click there reports the chart, the selection fills them.
    void rowsArePaddedAtBothEnds()
    {
        UserDefaults settings(m_dir.filePath(QStringLiteral("padded.ini")));
        const K8sColumnSet columns = helmCatalogColumns();
        K8sColumnLayout layout(columns.layoutKey, columns.columns, settings);
        HelmIconCache icons({.directory = m_dir.filePath(QStringLiteral("padded-icons"))});
        HelmChartTableModel model(catalogColumnIds());
        model.setCharts({chart("bitnami", "redis", "19.0.1", "7.2.4", "Key-value store"),
                         chart("grafana", "loki", "6.6.2", "3.0.0", "Logs"),
                         chart("argo", "argo-cd", "6.9.2", {}, "GitOps")});
        model.setSelectedId(QStringLiteral("grafana/loki"));
        HelmChartTableView view(&model, layout, icons);
        // 28 + 130 + 110 + 80 + 80 of fixed columns, 400 of description, 28 of padding.
        view.resize(856, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.viewport()->width(), 856);
        QCOMPARE(layout.resolvedFlexWidth(), 400.0);
        const K8sTableHeader &header = *view.header();
        const int pad = K8sRowStyle::cellHorizontalPadding;
        const int icon = header.sectionOf(QStringLiteral("icon"));
        const int appVersion = header.sectionOf(QStringLiteral("appVersion"));
        QCOMPARE(header.sectionViewportPosition(icon), pad);
        QCOMPARE(view.visualRect(model.index(0, icon)).left(), pad);
        QCOMPARE(header.sectionViewportPosition(appVersion) + header.sectionSize(appVersion), 856 - pad);
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        // The icon stands at the leading edge of its column, the 8-point gap after it.
        PaintRecording recording(view.viewport()->size());
        view.viewport()->render(&recording);
        QColor tile = QColor::fromRgba(HelmIconFallback::of(QStringLiteral("bitnami")).color);
        tile.setAlphaF(0.18f);
        const QList<PaintedItem> tiles = recording.fills(tile);
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles.first().bounds, QRectF(pad, view.rowViewportPosition(0) + 8, 20, 20));

        QSignalSpy clicked(&view, &HelmChartTableView::chartClicked);
        const auto middleOf = [&](int row) { return view.rowViewportPosition(row) + K8sRowStyle::rowHeight / 2; };
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(pad / 2, middleOf(0)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(856 - pad / 2, middleOf(2)));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).first().toString(), "bitnami/redis");
        QCOMPARE(clicked.at(1).first().toString(), "argo/argo-cd");
        QTest::mouseMove(view.viewport(), QPoint(400, view.viewport()->height() - 2));
        QTRY_COMPARE(view.hoveredRow(), -1);
        QTRY_COMPARE(view.selectionStrength(), 1.0);
        const QImage shown = view.viewport()->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        for (const int x : {pad / 2, 856 - pad / 2})
            QCOMPARE(shown.pixelColor(int(x * ratio), int(middleOf(1) * ratio)).name(), QStringLiteral("#444444"));
    }

    // Columns the user drags to another place in the header take their cells along in every
    // row, so each value stays under its title.
    void rowsFollowTheHeadersOrder()
    {
        UserDefaults settings(m_dir.filePath(QStringLiteral("moved.ini")));
        const K8sColumnSet columns = helmCatalogColumns();
        K8sColumnLayout layout(columns.layoutKey, columns.columns, settings);
        HelmIconCache icons({.directory = m_dir.filePath(QStringLiteral("moved-icons"))});
        HelmChartTableModel model(catalogColumnIds());
        model.setCharts({chart("bitnami", "redis", "19.0.1", "7.2.4", "Key-value store")});
        HelmChartTableView view(&model, layout, icons);
        view.resize(1000, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        layout.moveColumn(QStringLiteral("version"), QStringLiteral("name"));
        PaintRecording recording(view.viewport()->size());
        view.viewport()->render(&recording);
        const K8sTableHeader &header = *view.header();
        const auto within = [&](const char *text, const char *column) {
            const std::optional<PaintedItem> item = recording.text(QString::fromLatin1(text));
            QVERIFY2(item, text);
            const int section = header.sectionOf(QString::fromLatin1(column));
            const int left = header.sectionViewportPosition(section);
            QVERIFY2(item->bounds.left() >= left && item->bounds.right() <= left + header.sectionSize(section), text);
        };
        within("19.0.1", "version");
        within("redis", "name");
        QVERIFY(recording.text(QStringLiteral("19.0.1"))->bounds.left() < recording.text(QStringLiteral("redis"))->bounds.left());
    }

    // An icon the memory cache has dropped since its row was drawn is asked for again, and
    // comes back from its file: the row does not fall back to its placeholder for good.
    void droppedIconIsAskedForAgain()
    {
        UserDefaults settings(m_dir.filePath(QStringLiteral("dropped.ini")));
        const K8sColumnSet columns = helmCatalogColumns();
        K8sColumnLayout layout(columns.layoutKey, columns.columns, settings);
        const QDir folder(m_dir.filePath(QStringLiteral("dropped-icons")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        // Nothing listens on port 1: every icon is had from its file or not at all.
        const auto addressOf = [](int i) { return QStringLiteral("https://127.0.0.1:1/icon-%1.png").arg(i); };
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        for (int i = 0; i <= HelmIconCache::memoryEntries; ++i)
            QVERIFY(picture.save(folder.filePath(HelmIconCache::fileName(addressOf(i))), "PNG"));
        HelmIconCache icons({.directory = folder.path()});
        HelmChartTableModel model(catalogColumnIds());
        HelmChartTableView view(&model, layout, icons);
        const QString first = addressOf(0);
        QVERIFY(view.iconFor(first).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!icons.cachedImage(first).isNull(), 30'000);
        QVERIFY(!view.iconFor(first).isNull());

        int answered = 0;
        for (int i = 1; i <= HelmIconCache::memoryEntries; ++i)
            icons.request(addressOf(i), &view, [&](const QImage &image) { answered += image.isNull() ? 0 : 1; });
        QTRY_COMPARE_WITH_TIMEOUT(answered, HelmIconCache::memoryEntries, 30'000);
        QVERIFY(icons.cachedImage(first).isNull()); // the oldest entry went

        QVERIFY(view.iconFor(first).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!icons.cachedImage(first).isNull(), 30'000);
    }

    // An icon that could not be had is asked for again once its row has been scrolled out of
    // sight and back: here its file turns up meanwhile and the row shows it.
    void iconAskedAgainWhenScrolledBack()
    {
        UserDefaults settings(m_dir.filePath(QStringLiteral("scrolled.ini")));
        const K8sColumnSet columns = helmCatalogColumns();
        K8sColumnLayout layout(columns.layoutKey, columns.columns, settings);
        const QDir folder(m_dir.filePath(QStringLiteral("scrolled-icons")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        // Nothing listens on port 1: the icon is had from its file or not at all.
        const QString address = QStringLiteral("https://127.0.0.1:1/late.png");
        HelmIconCache icons({.directory = folder.path()});
        HelmChartTableModel model(catalogColumnIds());
        QList<HelmChartEntry> charts;
        for (int i = 0; i < 60; ++i)
            charts.append(chart(QStringLiteral("bitnami"), QStringLiteral("chart-%1").arg(i), QStringLiteral("1.0.0"),
                                {}, {}));
        charts[0].versions[0].icon = address;
        model.setCharts(charts);
        HelmChartTableView view(&model, layout, icons);
        view.resize(700, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        bool failed = false;
        icons.request(address, &view, [&](const QImage &image) { failed = image.isNull(); });
        QTRY_VERIFY_WITH_TIMEOUT(failed, 30'000);

        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder.filePath(HelmIconCache::fileName(address)), "PNG"));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QVERIFY(view.rowAt(0) > 0);
        view.verticalScrollBar()->setValue(0);
        QTRY_VERIFY_WITH_TIMEOUT(!icons.cachedImage(address).isNull(), 30'000);
    }

    // A row draws its chart's name, description, version and app version in their colours, a
    // chart without versions a dash for each; a click anywhere in a row, the gap beside the icon
    // included, reports its chart; the selected and hovered rows are filled across the table.
    void clickAndScreenshot()
    {
        UserDefaults settings(m_dir.filePath(QStringLiteral("catalog.ini")));
        const K8sColumnSet columns = helmCatalogColumns();
        K8sColumnLayout layout(columns.layoutKey, columns.columns, settings);
        HelmIconCache icons({.directory = m_dir.filePath(QStringLiteral("icons"))});
        HelmChartTableModel model(catalogColumnIds());
        model.setCharts({chart("bitnami", "redis", "19.0.1", "7.2.4", "Redis(R) is an open source, advanced key-value store"),
                         chart("grafana", "loki", "6.6.2", "3.0.0", "Helm chart for Grafana Loki in simple scalable mode"),
                         chart("prometheus-community", "kube-prometheus-stack", "58.2.1", "v0.73.2",
                               "kube-prometheus-stack collects Kubernetes manifests, Grafana dashboards and rules"),
                         chart("ingress-nginx", "ingress-nginx", "4.10.1", "1.10.1", "Ingress controller for Kubernetes"),
                         chart("cert-manager", "cert-manager", "v1.14.5", "v1.14.5", "A Helm chart for cert-manager"),
                         chart("argo", "argo-cd", "6.9.2", {}, "A Helm chart for Argo CD"),
                         {QStringLiteral("internal"), QStringLiteral("no-versions"), {}}});
        model.setSelectedId(QStringLiteral("grafana/loki"));
        HelmChartTableView view(&model, layout, icons);
        view.resize(1100, 320);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintRecording recording(view.viewport()->size());
        view.viewport()->render(&recording);
        const struct {
            const char *text;
            QRgb color;
        } drawn[] = {{"argo-cd", 0xFFE8E8E8}, {"A Helm chart for Argo CD", 0xFF6E6E6E}, {"6.9.2", 0xFFA0A0A0},
                     {"7.2.4", 0xFFA0A0A0}, {"no-versions", 0xFFE8E8E8}};
        for (const auto &[text, color] : drawn) {
            const std::optional<PaintedItem> item = recording.text(QString::fromUtf8(text));
            QVERIFY2(item, text);
            QCOMPARE(item->color.rgba(), color);
        }
        const auto dashes = std::ranges::count(recording.texts(), QStringLiteral("\u2014"));
        QCOMPARE(dashes, 3); // argo-cd's app version, both version cells of no-versions
        QSignalSpy clicked(&view, &HelmChartTableView::chartClicked);
        // The icon column is the 20-point icon and an 8-point gap.
        const int iconSection = view.header()->sectionOf(QStringLiteral("icon"));
        const QPoint gap(view.header()->sectionViewportPosition(iconSection) + 25, view.rowViewportPosition(2) + 18);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, gap);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toString(), "prometheus-community/kube-prometheus-stack");
        QTest::mouseMove(view.viewport(), QPoint(gap.x(), view.rowViewportPosition(3) + 18));
        QTRY_COMPARE(view.hoveredRow(), 3);
        // The selected and the hovered row are filled across the whole width, past the last
        // column; the other rows keep their stripes there.
        QTRY_COMPARE(view.selectionStrength(), 1.0);
        const int past = view.header()->length() + 20;
        QVERIFY(past < view.viewport()->width());
        const QImage shown = view.viewport()->grab().toImage();
        const auto fillAt = [&](int row) {
            const qreal ratio = shown.devicePixelRatio();
            return shown.pixelColor(int(past * ratio), int((view.rowViewportPosition(row) + 18) * ratio)).name();
        };
        QCOMPARE(fillAt(1), QStringLiteral("#444444"));
        QCOMPARE(fillAt(3), QStringLiteral("#2e2e2e"));
        QCOMPARE(fillAt(0), QStringLiteral("#252525"));
        QCOMPARE(fillAt(5), QStringLiteral("#1e1e1e"));
        saveShot(view, QStringLiteral("helm-catalog"));
    }
};

OBRE_TEST(HelmChartTableTest)
#include "HelmChartTableTest.moc"
