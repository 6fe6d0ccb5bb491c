#include "TestRegistry.h"

#include "SaveShot.h"
#include "kubernetes/ui/inspector/PrometheusChartLayout.h"
#include "kubernetes/ui/inspector/PrometheusChartView.h"

#include <QImage>
#include <QLocale>
#include <QTest>

#include <cmath>

using namespace obre;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(NodePromData)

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
    // The scale, the rules, the value labels and the legend, from the figures alone.
    void scaleRulesLabelsAndLegend_data()
    {
        QTest::addColumn<NodePromData>("data");
        QTest::addColumn<double>("top");
        QTest::addColumn<QList<double>>("rules");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("legend");
        const QStringList series{u"CPU Usage"_s, u"CPU Requests"_s};
        QTest::newRow("node") << chartData({1, 7, 3}, {2, 2}, 7.5, 8) << 8.8 << QList<double>{140 - 8 / 8.8 * 140, 140 - 7.5 / 8.8 * 140}
                              << QStringList{u"2.2"_s, u"4.4"_s, u"6.6"_s, u"8.8"_s}
                              << series + QStringList{u"CPU Allocatable"_s, u"CPU Capacity"_s};
        QTest::newRow("below one core") << chartData({0.1, 0.4}, {}, 0, 0) << 0.44 << QList<double>{}
                                        << QStringList{u"0.11"_s, u"0.22"_s, u"0.33"_s, u"0.44"_s} << series;
        QTest::newRow("one core, one decimal") << chartData({1, 2}, {}, 0, 40.0 / 11) << 4.0 << QList<double>{140 - 140 / 1.1}
                                               << QStringList{u"1.0"_s, u"2.0"_s, u"3.0"_s, u"4.0"_s}
                                               << series + QStringList{u"CPU Capacity"_s};
        QTest::newRow("infinity and NaN do not scale") << chartData({1, INFINITY, NAN}, {}, 0, 2) << 2.2
                                                       << QList<double>{140 - 2 / 2.2 * 140}
                                                       << QStringList{u"0.55"_s, u"1.1"_s, u"1.7"_s, u"2.2"_s}
                                                       << series + QStringList{u"CPU Capacity"_s};
        QTest::newRow("nothing to scale") << chartData({0, -1}, {}, 0, 0) << 0.0 << QList<double>{} << QStringList{}
                                          << series;
    }
    void scaleRulesLabelsAndLegend()
    {
        QFETCH(NodePromData, data);
        QFETCH(double, top);
        QFETCH(QList<double>, rules);
        const PrometheusChartLayout layout = PrometheusChartLayout::of(data, QSizeF(300, 140));
        QVERIFY2(qFuzzyCompare(1 + layout.top, 1 + top), qPrintable(QString::number(layout.top)));
        QCOMPARE(layout.rules.size(), rules.size());
        for (qsizetype i = 0; i < rules.size(); ++i)
            QVERIFY(std::abs(layout.rules[i].y - rules[i]) < 1e-6);
        QStringList labels;
        for (const auto &label : layout.valueLabels)
            labels << label.text;
        QTEST(labels, "labels");
        QStringList legend;
        for (const auto &entry : layout.legend)
            legend << entry.text;
        QTEST(legend, "legend");
        if (top <= 0) {
            QVERIFY(layout.series.isEmpty());
        } else {
            // Each label sits 5 points above its level at the right edge.
            QCOMPARE(layout.valueLabels.first().centre, QPointF(300 - 14, 140 * 0.75 - 5));
            QCOMPARE(layout.valueLabels.last().centre, QPointF(300 - 14, -5));
        }
    }

    // Each series over its own time range; the times below follow the usage series while it has
    // a point at all, else the requests series.
    void seriesAndTimes()
    {
        const QDateTime ten(QDate(2027, 1, 2), QTime(10, 0));
        const auto points = [](const QDateTime &start, int step, const QList<double> &values) {
            QList<QPair<QDateTime, double>> list;
            for (qsizetype i = 0; i < values.size(); ++i)
                list.append({start.addSecs(i * step), values[i]});
            return list;
        };
        const auto times = [](const PrometheusChartLayout &layout) {
            QStringList texts;
            for (const auto &label : layout.timeLabels)
                texts << label.text;
            return texts;
        };
        const QSizeF plot(300, 140);

        NodePromData data;
        data.cpuCapacity = 4;
        data.cpuUsage.points = points(ten, 1800, {1, 2, 1});
        data.cpuRequests.points = points(ten.addSecs(1800), 600, {2, INFINITY, -1});
        PrometheusChartLayout layout = PrometheusChartLayout::of(data, plot);
        QCOMPARE(times(layout), (QStringList{u"10:00"_s, u"10:12"_s, u"10:24"_s, u"10:36"_s, u"10:48"_s, u"11:00"_s}));
        QCOMPARE(layout.timeLabels.first().centre, QPointF(0, 8));
        QCOMPARE(layout.timeLabels.last().centre, QPointF(300, 8));
        QCOMPARE(layout.series.size(), 2);
        // Requests behind usage; both stretched over the full width.
        const QPainterPath &requests = layout.series[0].line;
        QCOMPARE(layout.series[0].color, QColor(u"#F59E0B"_s));
        QCOMPARE(requests.elementAt(0).x, 0.0);
        QCOMPARE(requests.elementAt(2).x, 300.0);
        QCOMPARE(layout.series[1].line.elementAt(2).x, 300.0);
        // Infinity on the top edge, a negative value below the bottom one.
        QCOMPARE(requests.elementAt(1).y, 0.0);
        QVERIFY(requests.elementAt(2).y > 140);
        // The area closes along the bottom edge back to the left one.
        QCOMPARE(layout.series[1].area.elementAt(layout.series[1].area.elementCount() - 2).y, 140.0);

        // The times are written in the user's locale, digits included; the values keep their
        // full stop whatever the locale.
        {
            const QLocale before;
            QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
            const PrometheusChartLayout arabic = PrometheusChartLayout::of(data, plot);
            QLocale::setDefault(before);
            QCOMPARE(times(arabic).first(), QLocale(QLocale::Arabic, QLocale::Egypt).toString(ten, u"HH:mm"_s));
            QVERIFY(times(arabic).first() != u"10:00"_s);
            QCOMPARE(arabic.valueLabels.first().text, u"1.1"_s);
        }

        // No usage at all: the requests' times.
        data.cpuUsage.points.clear();
        layout = PrometheusChartLayout::of(data, plot);
        QCOMPARE(times(layout).first(), u"10:30"_s);
        QCOMPARE(times(layout).last(), u"10:50"_s);
        // One usage point: no times, and no line for that series.
        data.cpuUsage.points = points(ten, 60, {1});
        layout = PrometheusChartLayout::of(data, plot);
        QVERIFY(layout.timeLabels.isEmpty());
        QCOMPARE(layout.series.size(), 1);
        // Equal first and last times: six equal labels and no line.
        data.cpuUsage.points = points(ten, 0, {1, 2});
        layout = PrometheusChartLayout::of(data, plot);
        QCOMPARE(times(layout), QStringList(6, u"10:00"_s));
        QCOMPARE(layout.series.size(), 1);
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

    // The first and last time labels sit centred on the plot's edges and show whole: the view
    // keeps room for their outer halves beside the plot.
    void outerTimeLabelsShowWhole()
    {
        PrometheusChartView chart(chartData({1, 2, 3}, {1, 1, 1}, 4, 4), 140);
        chart.resize(500, chart.sizeHint().height());
        const int side = PrometheusChartView::sideOverhang;
        const double plotWidth = 500 - 2 * side;
        const PrometheusChartLayout layout = PrometheusChartLayout::of(chart.data(), QSizeF(plotWidth, 140));
        QFont font;
        font.setPixelSize(8);
        const double labelWidth = QFontMetricsF(font).horizontalAdvance(layout.timeLabels.first().text);
        const QImage image = chart.grab().toImage();
        const QColor blank = image.pixelColor(side + int(plotWidth * 0.1), 148);
        int leftmost = image.width();
        int rightmost = -1;
        for (int y = 140; y < 156; ++y)
            for (int x = 0; x < side + int(labelWidth); ++x)
                if (image.pixelColor(x, y) != blank) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
        QVERIFY2(leftmost < side && rightmost >= side, qPrintable(u"%1..%2"_s.arg(leftmost).arg(rightmost)));
        QVERIFY2(rightmost - leftmost + 1 >= 0.8 * labelWidth,
                 qPrintable(u"%1..%2 of %3"_s.arg(leftmost).arg(rightmost).arg(labelWidth)));
    }

    // In a narrow chart the legend's texts are cut with "…" and the row ends inside the plot's
    // width; the swatches all show.
    void narrowLegendKeepsToItsRoom()
    {
        PrometheusChartView chart(chartData({1, 2}, {1, 1}, 4, 4), 140);
        chart.resize(260, chart.sizeHint().height());
        const int side = PrometheusChartView::sideOverhang;
        const QImage image = chart.grab().toImage();
        const QColor blank = image.pixelColor(1, 170);
        int rightmost = -1;
        for (int y = 160; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != blank)
                    rightmost = std::max(rightmost, x);
        QVERIFY2(rightmost >= side + 150 && rightmost < 260 - side, qPrintable(QString::number(rightmost)));
    }
};

OBRE_TEST(PrometheusChartViewTest)
#include "PrometheusChartViewTest.moc"
