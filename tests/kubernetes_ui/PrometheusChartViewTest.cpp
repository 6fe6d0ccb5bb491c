#include "TestRegistry.h"

#include "SaveShot.h"
#include "kubernetes/ui/inspector/PrometheusChartView.h"

#include <QImage>
#include <QTest>

#include <cmath>

using namespace obre;

namespace {

NodePromData chartData(const QList<double> &usage, const QList<double> &requests, double allocatable, double capacity)
{
    NodePromData data;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (qsizetype i = 0; i < usage.size(); ++i)
        data.cpuUsage.points.append({start.addSecs(i * 60), usage.at(i)});
    for (qsizetype i = 0; i < requests.size(); ++i)
        data.cpuRequests.points.append({start.addSecs(i * 60), requests.at(i)});
    data.cpuAllocatable = allocatable;
    data.cpuCapacity = capacity;
    return data;
}

// Pixels of a colour (within a small distance) inside a rectangle of the image.
int pixelsNear(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) < 24 && std::abs(pixel.green() - color.green()) < 24
                && std::abs(pixel.blue() - color.blue()) < 24)
                ++count;
        }
    return count;
}

} // namespace

class PrometheusChartViewTest : public QObject {
    Q_OBJECT

private slots:
    void scaleFollowsTheLargestFigure()
    {
        QCOMPARE(PrometheusChartView::scaleTop(chartData({1, 7, 3}, {2, 2}, 7.5, 8)), 1.1 * 8);
        QCOMPARE(PrometheusChartView::scaleTop(chartData({0.1, 0.4}, {}, 0, 0)), 1.1 * 0.4);
        // Infinity and NaN do not raise the scale.
        QCOMPARE(PrometheusChartView::scaleTop(chartData({1, INFINITY, NAN}, {}, 0, 2)), 1.1 * 2);
        QCOMPARE(PrometheusChartView::scaleTop(chartData({0, -1}, {}, 0, 0)), 0.0);
    }

    // A node's hour: both series, the two rules, the value labels and the legend; with nothing
    // to scale, the plot is only its background.
    void drawsSeriesRulesAndLegend()
    {
        QList<double> usage;
        QList<double> requests;
        for (int i = 0; i <= 60; ++i) {
            usage << 3 + 3 * std::sin(i / 6.0) + (i == 40 ? 1 : 0);
            requests << (i < 30 ? 4.0 : 5.5);
        }
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #191A1B;"));
        window.resize(520, 200);
        PrometheusChartView chart(chartData(usage, requests, 7.5, 8), 140, &window);
        chart.setGeometry(10, 10, 500, chart.sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::saveShot(window, QStringLiteral("prometheus-chart"));
        const QImage image = chart.grab().toImage();
        QCOMPARE(image.height(), 140 + 16 + 4 + 14);
        QVERIFY(pixelsNear(image, QRect(0, 0, 500, 140), QColor(QStringLiteral("#34C759"))) > 200);
        QVERIFY(pixelsNear(image, QRect(0, 0, 500, 140), QColor(QStringLiteral("#F59E0B"))) > 200);
        // The legend's swatches.
        QVERIFY(pixelsNear(image, QRect(0, 160, 500, 14), QColor(QStringLiteral("#34C759"))) > 10);

        PrometheusChartView empty(chartData({0, 0}, {}, 0, 0), 140);
        empty.resize(500, empty.sizeHint().height());
        const QImage nothing = empty.grab().toImage();
        QCOMPARE(pixelsNear(nothing, QRect(0, 0, 500, 140), QColor(QStringLiteral("#34C759"))), 0);
        test::saveShot(empty, QStringLiteral("prometheus-chart-empty"));
    }
};

OBRE_TEST(PrometheusChartViewTest)
#include "PrometheusChartViewTest.moc"
