/*
 * Feeds literal JSON bodies to decodeInstant and decodeRange, and literal sample texts to
 * promNumber, then checks the optionals they return. Qt Test pairs a slot with the one of the same
 * name ending in _data: the data slot fills a table, and the test slot runs once per row and
 * fetches the columns by name. The remaining slots are single cases that look inside a decoded
 * result. No state is shared between slots, so they do not depend on order.
 */
#include "TestRegistry.h"
#include "kubernetes/metrics/PrometheusRecords.h"

#include <QTest>

#include <cmath>

using namespace obre;
using namespace obre::prom;

// The envelopes Prometheus answers with: what reads, what is refused, and what a value text
// means as a number.
class PrometheusRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void instantEnvelopes_data()
    {
        // Each row must stream its values in this column order and with exactly these types, since
        // QFETCH looks them up by name and type.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<int>("series");

        QTest::newRow("empty result") << QByteArray(R"({"status":"success","data":{"resultType":"vector","result":[]}})")
                                      << true << true << 0;
        // An error envelope still decodes: status alone is enough, data stays empty, and
        // resultCount() has to give 0 without it.
        QTest::newRow("no data") << QByteArray(R"({"status":"error","errorType":"bad_data","error":"parse"})") << true
                                 << false << 0;
        QTest::newRow("no status") << QByteArray(R"({"data":{"result":[]}})") << false << false << 0;
        // An instant series may lack its value, and the count is of series rather than samples, so
        // this one gives 1.
        QTest::newRow("series without value")
            << QByteArray(R"({"status":"success","data":{"result":[{"metric":{"node":"a"}}]}})") << true << true << 1;
        // One malformed sample refuses the whole envelope instead of dropping that series. A
        // sample has to be a pair of a JSON number and a JSON string, as in [12.5,"1"].
        QTest::newRow("time as text")
            << QByteArray(R"({"status":"success","data":{"result":[{"metric":{},"value":["12.5","1"]}]}})") << false
            << false << 0;
        QTest::newRow("value as number")
            << QByteArray(R"({"status":"success","data":{"result":[{"metric":{},"value":[12.5,1]}]}})") << false
            << false << 0;
        QTest::newRow("sample of one element")
            << QByteArray(R"({"status":"success","data":{"result":[{"metric":{},"value":[12.5]}]}})") << false
            << false << 0;
        // A null resultType is accepted just like a missing one, while the number 3 in the next
        // row is refused.
        QTest::newRow("null result type")
            << QByteArray(R"({"status":"success","data":{"resultType":null,"result":[]}})") << true << true << 0;
        QTest::newRow("result type of another type")
            << QByteArray(R"({"status":"success","data":{"resultType":3,"result":[]}})") << false << false << 0;
        QTest::newRow("status of another type") << QByteArray(R"({"status":1,"data":{"result":[]}})") << false << false
                                                << 0;
        // Here the result array holds a bare time and text, not series objects, so decoding fails.
        QTest::newRow("scalar result") << QByteArray(R"({"status":"success","data":{"resultType":"scalar","result":[1,"2"]}})")
                                       << false << false << 0;
        QTest::newRow("web page") << QByteArray("<html><body>Grafana</body></html>") << false << false << 0;
    }

    void instantEnvelopes()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, reads);
        QFETCH(bool, hasData);
        QFETCH(int, series);
        const auto decoded = decodeInstant(body);
        QCOMPARE(decoded.has_value(), reads);
        // A refused body leaves nothing to dereference, so hasData and series go unchecked in
        // those rows.
        if (!reads)
            return;
        QCOMPARE(decoded->data.has_value(), hasData);
        QCOMPARE(decoded->resultCount(), series);
    }

    void sampleKeepsTimeAndValueText()
    {
        const auto decoded = decodeInstant(
            R"({"status":"success","data":{"result":[{"metric":{"node":"worker-1"},"value":[12.5,"0.25"]}]}})");
        // QVERIFY leaves the slot on failure, which keeps the dereferences below from touching an
        // empty optional.
        QVERIFY(decoded);
        const PromVectorResult &series = decoded->data->result.at(0);
        QCOMPARE(series.metric.value(QStringLiteral("node")), QStringLiteral("worker-1"));
        QVERIFY(series.value);
        QCOMPARE(series.value->timestamp, 12.5);
        // The value stays the text that was sent; turning it into a number is a separate step
        // through promNumber.
        QCOMPARE(series.value->value, QStringLiteral("0.25"));
        QCOMPARE(promNumber(series.value->value), 0.25);
        QCOMPARE(decoded->status, QStringLiteral("success"));
    }

    void rangeSeriesNeedValues()
    {
        // Unlike an instant series without value, a range series without values makes the decode
        // fail.
        QVERIFY(!decodeRange(R"({"status":"success","data":{"result":[{"metric":{}}]}})"));
        const auto decoded =
            decodeRange(R"({"status":"success","data":{"result":[{"metric":{},"values":[[1,"1"],[2,"3"]]}]}})");
        QVERIFY(decoded);
        QCOMPARE(decoded->data->result.at(0).values.size(), 2);
        QCOMPARE(decoded->data->result.at(0).values.at(1).value, QStringLiteral("3"));
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");

        QTest::newRow("plain") << QStringLiteral("0.25") << true << 0.25;
        QTest::newRow("plus infinity") << QStringLiteral("+Inf") << true << qInf();
        QTest::newRow("minus infinity") << QStringLiteral("-Inf") << true << -qInf();
        // Blanks are not trimmed: the text has to be a number from its first character to its
        // last.
        QTest::newRow("leading blank") << QStringLiteral(" 1") << false << 0.0;
        QTest::newRow("trailing blank") << QStringLiteral("1 ") << false << 0.0;
        QTest::newRow("exponent without digits") << QStringLiteral("1e") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
    }

    void valueTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        const std::optional<double> read = promNumber(text);
        QCOMPARE(read.has_value(), number);
        // The 0.0 in refused rows only fills the column and is not compared.
        if (number)
            QCOMPARE(*read, value);
    }

    void notANumberReads()
    {
        // NaN counts as a readable number, not a refusal. It is unequal even to itself, hence the
        // isnan check.
        const std::optional<double> read = promNumber(QStringLiteral("NaN"));
        QVERIFY(read);
        QVERIFY(std::isnan(*read));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// below it, where the full definition is visible.
OBRE_TEST(PrometheusRecordsTest)
#include "PrometheusRecordsTest.moc"
