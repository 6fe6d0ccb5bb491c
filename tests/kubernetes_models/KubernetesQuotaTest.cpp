/*
 * Checks how quota and limit-range models turn Kubernetes JSON into numbers, texts and warning
 * flags. Most checks come in pairs: a slot ending in _data fills a table, and Qt Test runs the
 * slot of the same name once per row, which fetches its columns by name. The rows carry JSON
 * fragments that are spliced into a small document, read into a model and compared with literal
 * results. Quantity parsing comes first because the usage ratios, storage sums and limit checks
 * further down depend on numbers read from such texts. The slots share no state, so they can run
 * alone or in another order.
 */
#include "KubeFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/Quantity.h"
#include "kubernetes/models/ResourceQuota.h"

#include <QTest>

#include <cmath>

using namespace obre;
using namespace obre::kube;
using fixtures::read;

namespace {

// A quota whose status holds the given hard and used maps.
ResourceQuota quota(const QByteArray &hard, const QByteArray &used)
{
    // Both arguments go into the document as raw JSON, so each must be a complete object:
    // {"pods":"10"} or, for no entries, {}. The result has no spec, which means the hard limits
    // can come from the status alone.
    return read<ResourceQuota>(R"({"status":{"hard":)" + hard + R"(,"used":)" + used + "}}");
}

// Powers of two, so products such as 2 * Gi * Gi (2 to the 61st) are exact in a double and add no
// error of their own to the expected values.
constexpr double Ki = 1024.0;
constexpr double Gi = Ki * Ki * Ki;

} // namespace

class KubernetesQuotaTest : public QObject {
    Q_OBJECT

private slots:
    // The same suffixes for every resource; NaN stands for "does not parse".
    void quantities_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");

        // NaN works as the marker because zero is a genuine result in several rows. It never
        // equals itself, so the test has to ask std::isnan instead of comparing.
        const double none = std::nan("");
        QTest::newRow("plain") << "5" << 5.0;
        QTest::newRow("fraction") << "1.5" << 1.5;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("negative") << "-2" << -2.0;
        // Blanks and line breaks are tolerated at the ends of the text but not between number and
        // suffix, as the "blank inside" row shows.
        QTest::newRow("blanks and line break around") << " 5Gi\n" << 5 * Gi;
        QTest::newRow("thousandths") << "1000m" << 1.0;
        QTest::newRow("thousandths of memory") << "512000m" << 512.0;
        QTest::newRow("micro") << "5u" << 5e-6;
        QTest::newRow("nano") << "5n" << 5e-9;
        QTest::newRow("kilo") << "2k" << 2000.0;
        QTest::newRow("mega") << "3M" << 3e6;
        QTest::newRow("giga") << "1G" << 1e9;
        QTest::newRow("tera") << "1T" << 1e12;
        QTest::newRow("peta") << "1P" << 1e15;
        // An E with no digits after it is the exa suffix, 2 * 10^18 here. With digits after it, as
        // in 15E-1, it starts an exponent.
        QTest::newRow("exa") << "2E" << 2e18;
        QTest::newRow("kibi") << "1Ki" << Ki;
        QTest::newRow("mebi") << "1.5Mi" << 1.5 * Ki * Ki;
        QTest::newRow("gibi") << "10Gi" << 10 * Gi;
        QTest::newRow("tebi") << "1Ti" << Gi * Ki;
        QTest::newRow("pebi") << "1Pi" << Gi * Ki * Ki;
        QTest::newRow("exbi") << "2Ei" << 2 * Gi * Gi;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("negative exponent") << "15E-1" << 1.5;
        // Zero stays zero whatever the exponent, so a huge exponent alone must not be taken for an
        // overflow.
        QTest::newRow("zero with a huge exponent") << "0e400" << 0.0;
        // The digits alone stand for 10^400, beyond the largest double (about 1.8e308), yet the
        // exponent brings the value back to 1. Digits and exponent have to be weighed together;
        // converting the digits first would give infinity.
        QTest::newRow("401 digits with E-400") << "1" + QString(400, u'0') + "E-400" << 1.0;
        QTest::newRow("500 digits after the point, milli") << "1.5" + QString(500, u'0') + "m" << 1.5e-3;
        QTest::newRow("many leading zeros") << QString(500, u'0') + "2k" << 2000.0;
        // 99999999999 does not fit a 32-bit int. The exponent must neither wrap around nor make
        // the text invalid when the number before it is zero.
        QTest::newRow("exponent digits past an int") << "0e99999999999" << 0.0;
        // The two ends of the range differ: a value too small for a double becomes 0 and still
        // parses, while one too large, as in the next row, does not parse.
        QTest::newRow("below the smallest double") << "1e-400" << 0.0;
        QTest::newRow("above the largest double") << "1e400" << none;
        QTest::newRow("420 digits, too large") << "1" + QString(420, u'0') << none;
        QTest::newRow("unknown suffix") << "7x" << none;
        // Suffixes are case-sensitive: the decimal thousand is a lower-case k and the binary one
        // is Ki, so 1K and 1ki are both refused.
        QTest::newRow("upper-case kilo") << "1K" << none;
        QTest::newRow("lower-case binary") << "1ki" << none;
        // A number takes either an exponent or a suffix, not both.
        QTest::newRow("exponent and suffix") << "1e3Ki" << none;
        QTest::newRow("suffix alone") << "m" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blank inside") << "5 Gi" << none;
        QTest::newRow("two points") << "1.2.3" << none;
    }

    // Runs both parsers on the same text. They must agree on what is a quantity, and the CPU
    // parser must return 1000 times the plain value because it counts in millicores.
    void quantities()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto parsed = parseQuotaQuantity(text);
        const auto cpu = parseQuotaCPU(text);
        if (std::isnan(value)) {
            // value_or(0) gives the failure message a number without reading an optional that may
            // hold none.
            QVERIFY2(!parsed, qPrintable(QString::number(parsed.value_or(0))));
            QVERIFY(!cpu);
            return;
        }
        QVERIFY(parsed);
        // The tolerance is relative, so it suits 5e-9 as well as 2e18. For an expected 0 it
        // shrinks to 0, and <= then demands an exact zero.
        QVERIFY2(std::abs(*parsed - value) <= std::abs(value) * 1e-12, qPrintable(QString::number(*parsed)));
        QVERIFY(cpu);
        // This is the same relative tolerance as above, scaled to millicores: for "5" the expected
        // figure is 5000 and the margin 5e-9, which is again one part in 10^12.
        QVERIFY2(std::abs(*cpu - value * 1000) <= std::abs(value) * 1e-9, qPrintable(QString::number(*cpu)));
    }

    // Millicores are whole numbers as written: a product of cores and 1000 would turn 1001m
    // into 1000.999..., which the whole-number figures then truncate to 1000.
    void millicoresExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("millicores");
        QTest::newRow("odd thousandths above one core") << "1001m" << 1001.0;
        QTest::newRow("250m unchanged") << "250m" << 250.0;
        QTest::newRow("cores") << "2" << 2000.0;
        QTest::newRow("fraction of a core") << "1.5" << 1500.0;
        QTest::newRow("tenth of a core") << "0.1" << 100.0;
    }

    void millicoresExact()
    {
        QFETCH(QString, text);
        QFETCH(double, millicores);
        const auto parsed = parseQuotaCPU(text);
        // A failed QVERIFY returns from the slot, so the optional is not dereferenced below when
        // parsing fails.
        QVERIFY(parsed);
        // Exact: QCOMPARE on doubles would forgive the last bit.
        QVERIFY2(*parsed == millicores, qPrintable(QString::number(*parsed, 'g', 17)));
        // Does not depend on the row: a suffix without a number is no CPU quantity either.
        QVERIFY(!parseQuotaCPU(QStringLiteral("m")));
    }

    // The rows pin the format: whole bytes below 1024, then one decimal while the scaled figure is
    // under 100, and none from 100 on. Ti is the largest unit used, even for far larger numbers.
    void byteTexts_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        // Truncated on purpose: rounding would print 1024, a full kibibyte, without its unit.
        QTest::newRow("below a kibibyte, truncated") << 1023.9 << "1023";
        QTest::newRow("one kibibyte") << 1024.0 << "1.0Ki";
        QTest::newRow("one and a half gibibytes") << 1.5 * Gi << "1.5Gi";
        // The number of decimals is chosen before rounding. 99.96 is below 100 and so gets one
        // decimal, which then rounds to 100.0, whereas 150 in the next row gets none.
        QTest::newRow("rounds up to 100.0") << 99.96 * Ki * Ki << "100.0Mi";
        QTest::newRow("whole part from 100") << 150 * Gi << "150Gi";
        QTest::newRow("tebibytes") << 2048 * Gi << "2.0Ti";
        // 1e40 / 2^40 is about 9.09e27, too large for a 64-bit whole number, so the figure appears
        // in exponent form with six significant digits.
        QTest::newRow("beyond 64 bits keeps the number") << 1e40 << "9.09495e+27Ti";
    }

    void byteTexts()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatQuotaBytes(bytes), text);
    }

    // key, hard, used -> texts, ratio.
    void usages_data()
    {
        QTest::addColumn<QByteArray>("hard");
        QTest::addColumn<QByteArray>("used");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("usedText");
        QTest::addColumn<QString>("hardText");
        // Despite its name this is a fraction, not a figure out of 100: 0.25 stands for a quarter
        // used.
        QTest::addColumn<double>("percent");

        // 500 of 2000 millicores is 0.25. The texts stay as the API wrote them, although the ratio
        // needs both in one unit.
        QTest::newRow("cpu in millicores") << QByteArray(R"({"limits.cpu":"2"})")
                                           << QByteArray(R"({"limits.cpu":"500m"})") << "limits.cpu" << true << "500m"
                                           << "2" << 0.25;
        QTest::newRow("memory") << QByteArray(R"({"requests.memory":"10Gi"})")
                                << QByteArray(R"({"requests.memory":"512Mi"})") << "requests.memory" << true << "512Mi"
                                << "10Gi" << 0.05;
        // The m suffix means thousandths for memory too: 1000m is one byte, half of the two
        // allowed.
        QTest::newRow("memory in thousandths")
            << QByteArray(R"({"requests.memory":"2"})") << QByteArray(R"({"requests.memory":"1000m"})")
            << "requests.memory" << true << "1000m"
            << "2" << 0.5;
        // A hard limit of 0 yields a ratio of 0 instead of a division by zero, and the dimension
        // still counts as present.
        QTest::newRow("hard zero") << QByteArray(R"({"requests.memory":"0"})")
                                   << QByteArray(R"({"requests.memory":"1Gi"})") << "requests.memory" << true << "1Gi"
                                   << "0" << 0.0;
        QTest::newRow("not yet used") << QByteArray(R"({"pods":"10"})") << QByteArray("{}") << "pods" << true << "0"
                                      << "10" << 0.0;
        // A text that cannot be read is shown unchanged, and the ratio falls back to 0. The next
        // row expects the same when the hard limit is the unreadable one.
        QTest::newRow("used does not parse")
            << QByteArray(R"({"pods":"10"})") << QByteArray(R"({"pods":"7x"})") << "pods" << true << "7x"
            << "10" << 0.0;
        QTest::newRow("hard does not parse")
            << QByteArray(R"({"pods":"lots"})") << QByteArray(R"({"pods":"3"})") << "pods" << true << "3"
            << "lots" << 0.0;
        // The key occurs in the used map but not in the hard one. Presence follows the hard map,
        // so the dimension is absent and both texts become a dash.
        QTest::newRow("no such dimension")
            << QByteArray(R"({"pods":"10"})") << QByteArray(R"({"cpu":"1"})") << "cpu" << false << "—"
            << "—" << 0.0;
    }

    void usages()
    {
        QFETCH(QByteArray, hard);
        QFETCH(QByteArray, used);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(QString, usedText);
        QFETCH(QString, hardText);
        QFETCH(double, percent);
        const QuotaUsage usage = quota(hard, used).usage(key);
        QCOMPARE(usage.isPresent, present);
        QCOMPARE(usage.used, usedText);
        QCOMPARE(usage.hard, hardText);
        // QCOMPARE on doubles allows a tiny relative difference, which leaves no room around zero:
        // the rows expecting 0.0 need exactly that.
        QCOMPARE(usage.percent, percent);
    }

    // With one pod used, the spec's limit of 4 gives 0.25 and the status's limit of 2 gives 0.5.
    // The status therefore wins when both hold a hard map, and the spec fills in when the status
    // has none.
    void hardMapComesFromStatusElseSpec()
    {
        const auto fromSpec = read<ResourceQuota>(R"({"spec":{"hard":{"pods":"4"}},"status":{"used":{"pods":"1"}}})");
        QCOMPARE(fromSpec.usage(QStringLiteral("pods")).percent, 0.25);
        const auto fromStatus =
            read<ResourceQuota>(R"({"spec":{"hard":{"pods":"4"}},"status":{"hard":{"pods":"2"},"used":{"pods":"1"}}})");
        QCOMPARE(fromStatus.usage(QStringLiteral("pods")).percent, 0.5);

        // An object with neither spec nor status must still answer each question: nothing present,
        // no text and no pressure.
        const auto empty = read<ResourceQuota>("{}");
        QVERIFY(!empty.usage(QStringLiteral("pods")).isPresent);
        QVERIFY(!empty.storageUsage().isPresent);
        QCOMPARE(empty.objectsText(), QString());
        QVERIFY(!empty.hasHighUsage());
        QVERIFY(!empty.hasExhaustedUsage());
    }

    // Keys are tried in the order given. requests.cpu is not held here, so cpu supplies 1 of 4;
    // when none of the keys is held, the result is not present.
    void firstOfTakesTheFirstHeldKey()
    {
        const auto q = quota(R"({"cpu":"4"})", R"({"cpu":"1"})");
        const QuotaUsage usage = q.usage({"requests.cpu", "cpu"});
        QVERIFY(usage.isPresent);
        QCOMPARE(usage.hard, "4");
        QCOMPARE(usage.percent, 0.25);
        QVERIFY(!q.usage({"requests.memory", "memory"}).isPresent);
    }

    // Plain and per-class storage requests add up to 10 + 5 = 15Gi hard and 3 + 2 = 5Gi used.
    // Counting the ephemeral key as well would give 16 and 6.
    void storageSumsEveryStorageKey()
    {
        const auto q = quota(
            R"({"requests.storage":"10Gi","fast.storageclass.storage.k8s.io/requests.storage":"5Gi","requests.ephemeral-storage":"1Gi"})",
            R"({"requests.storage":"3Gi","fast.storageclass.storage.k8s.io/requests.storage":"2Gi","requests.ephemeral-storage":"1Gi"})");
        const QuotaUsage storage = q.storageUsage();
        QVERIFY(storage.isPresent);
        // A sum has no text from the API to repeat, so it goes through the byte format and reads
        // 5.0Gi, not 5Gi.
        QCOMPARE(storage.used, "5.0Gi");
        QCOMPARE(storage.hard, "15.0Gi");
        QCOMPARE(storage.percent, 1.0 / 3.0);
        // Ephemeral storage is neither storage nor another object count.
        QCOMPARE(q.objectsText(), QString());
    }

    void objectsText_data()
    {
        QTest::addColumn<QByteArray>("hard");
        QTest::addColumn<QByteArray>("used");
        QTest::addColumn<QString>("text");
        // pods and limits.cpu are left out of the object counts. The remaining three are sorted by
        // key, and services, which has no used entry, shows 0.
        QTest::newRow("three, sorted, missing use is 0")
            << QByteArray(R"({"services":"5","configmaps":"10","pods":"9","limits.cpu":"1","secrets":"20"})")
            << QByteArray(R"({"configmaps":"1","secrets":"3"})") << "configmaps=1/10 secrets=3/20 services=0/5";
        // The text stops after three entries in key order, and +2 stands for d and e.
        QTest::newRow("five: three and the rest counted")
            << QByteArray(R"({"a":"4","b":"2","c":"5","d":"1","e":"1"})") << QByteArray(R"({"a":"1","c":"3"})")
            << "a=1/4 b=0/2 c=3/5 +2";
        QTest::newRow("count/pods is an object count")
            << QByteArray(R"({"count/pods":"3"})") << QByteArray("{}") << "count/pods=0/3";
    }

    void objectsText()
    {
        QFETCH(QByteArray, hard);
        QFETCH(QByteArray, used);
        QFETCH(QString, text);
        QCOMPARE(quota(hard, used).objectsText(), text);
    }

    // Pressure looks at CPU, memory, pods and storage only; 95 % is high, beyond 100 % exhausted.
    void pressureFlags_data()
    {
        QTest::addColumn<QByteArray>("hard");
        QTest::addColumn<QByteArray>("used");
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("exhausted");
        QTest::newRow("calm") << QByteArray(R"({"pods":"10"})") << QByteArray(R"({"pods":"5"})") << false << false;
        // The high mark includes its bound: 95 / 100 already counts.
        QTest::newRow("exactly 95 %") << QByteArray(R"({"pods":"100"})") << QByteArray(R"({"pods":"95"})") << true
                                      << false;
        // 1024Mi equals 1Gi, a ratio of exactly 1. That is high but not exhausted, since exhausted
        // needs more than the limit, as with 1010m of 1 core in the next row.
        QTest::newRow("exactly full") << QByteArray(R"({"limits.memory":"1Gi"})")
                                      << QByteArray(R"({"limits.memory":"1024Mi"})") << true << false;
        QTest::newRow("beyond full") << QByteArray(R"({"requests.cpu":"1"})")
                                     << QByteArray(R"({"requests.cpu":"1010m"})") << true << true;
        QTest::newRow("bare cpu when no requests.cpu")
            << QByteArray(R"({"cpu":"1"})") << QByteArray(R"({"cpu":"960m"})") << true << false;
        QTest::newRow("storage over") << QByteArray(R"({"requests.storage":"1Gi"})")
                                      << QByteArray(R"({"requests.storage":"2Gi"})") << true << true;
        QTest::newRow("storage class over")
            << QByteArray(R"({"gold.storageclass.storage.k8s.io/requests.storage":"1Gi"})")
            << QByteArray(R"({"gold.storageclass.storage.k8s.io/requests.storage":"2Gi"})") << true << true;
        // Secrets stand at five times their limit here, yet neither flag is set.
        QTest::newRow("other dimensions never count")
            << QByteArray(R"({"secrets":"1"})") << QByteArray(R"({"secrets":"5"})") << false << false;
    }

    void pressureFlags()
    {
        QFETCH(QByteArray, hard);
        QFETCH(QByteArray, used);
        QFETCH(bool, high);
        QFETCH(bool, exhausted);
        const auto q = quota(hard, used);
        QCOMPARE(q.hasHighUsage(), high);
        QCOMPARE(q.hasExhaustedUsage(), exhausted);
    }

    void limitRanges_data()
    {
        QTest::addColumn<QByteArray>("limits");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<bool>("low");
        QTest::newRow("types distinct and sorted")
            << QByteArray(R"([{"type":"Pod"},{"type":"Container"},{"type":"Container"}])") << "Container, Pod"
            << "—" << false;
        // An entry without a type is treated as a Container entry, both in the list of types and
        // for the defaults. The low flag stems from its 25m, as the typed entry's full core is not
        // low.
        QTest::newRow("untyped first entry is the container's")
            << QByteArray(R"([{"default":{"cpu":"25m"}},{"type":"Container","default":{"cpu":"1"}}])") << "Container"
            << "—" << true;
        // Zero is judged differently by resource: a default of 0 CPU is low, while 0 memory in the
        // next row is not.
        QTest::newRow("cpu zero is low") << QByteArray(R"([{"type":"Container","default":{"cpu":"0"}}])") << "Container"
                                         << "—" << true;
        QTest::newRow("memory zero is not")
            << QByteArray(R"([{"type":"Container","default":{"memory":"0"}}])") << "Container"
            << "—" << false;
        QTest::newRow("cpu 50m is not")
            << QByteArray(R"([{"type":"Container","default":{"cpu":"50m"}}])") << "Container"
            << "—" << false;
        QTest::newRow("memory 63Mi is low")
            << QByteArray(R"([{"type":"Container","default":{"memory":"63Mi"}}])") << "Container"
            << "—" << true;
        QTest::newRow("memory 64Mi is not")
            << QByteArray(R"([{"type":"Container","default":{"memory":"64Mi"}}])") << "Container"
            << "—" << false;
        QTest::newRow("a dash makes the text no quantity")
            << QByteArray(R"([{"type":"Container","default":{"cpu":"\u201420m"}}])") << "Container"
            << "—" << false;
        // 64M is 64,000,000 bytes, less than 64Mi with 67,108,864, so it is low although 64Mi is
        // not. An unreadable CPU text must not end the check before memory is looked at.
        QTest::newRow("unreadable cpu still tests memory")
            << QByteArray(R"([{"type":"Container","default":{"cpu":"lots","memory":"64M"}}])") << "Container"
            << "—" << true;
        // 0.04 cores are 40 millicores, which is low, while 50m above is not.
        QTest::newRow("fractional cores") << QByteArray(R"([{"type":"Container","default":{"cpu":"0.04"}}])")
                                          << "Container"
                                          << "—" << true;
        QTest::newRow("requests are not defaults")
            << QByteArray(R"([{"type":"Container","defaultRequest":{"cpu":"1m"}}])") << "Container"
            << "—" << false;
        // CPU takes precedence over memory even though memory comes first in the JSON.
        QTest::newRow("cpu ratio first") << QByteArray(
            R"([{"type":"Container","maxLimitRequestRatio":{"memory":"4","cpu":"2"}}])")
                                         << "Container"
                                         << "2 (cpu)" << false;
        QTest::newRow("memory ratio") << QByteArray(R"([{"type":"Container","maxLimitRequestRatio":{"memory":"4"}}])")
                                      << "Container"
                                      << "4 (mem)" << false;
    }

    void limitRanges()
    {
        QFETCH(QByteArray, limits);
        QFETCH(QString, types);
        QFETCH(QString, ratio);
        QFETCH(bool, low);
        const auto range = read<LimitRange>(R"({"spec":{"limits":)" + limits + "}}");
        QCOMPARE(range.typesText(), types);
        QCOMPARE(range.maxRatioText(), ratio);
        QCOMPARE(range.hasLowContainerDefaults(), low);
    }
};

// The class is defined in a .cpp file, so the moc output is included after it to supply the
// meta-object code that Q_OBJECT declares.
OBRE_TEST(KubernetesQuotaTest)
#include "KubernetesQuotaTest.moc"
