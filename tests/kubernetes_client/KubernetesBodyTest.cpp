/*
 * Checks how a response body is collected, joined and inflated, how a list's continue token is
 * found before the list is decoded, and that a large compressed list does not hold up the calling
 * thread. The first two are table tests without a server: a _data() function fills the rows and
 * its partner runs once for each. The last one puts the server on a thread of its own, fetches
 * 8000 pods and decodes them on a pool thread while a TurnProbe measures the event loop of the
 * test's thread.
 */
#include "KubernetesClientFixture.h"
#include "KubernetesTestServerThread.h"
#include "TestRegistry.h"
#include "TurnProbe.h"
#include "kubernetes/client/K8sListContinue.h"
#include "kubernetes/client/K8sResponseBody.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Pod.h"

#include <QCoroFuture>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Cuts data into chunks of at most `piece` bytes: 10 bytes with piece 4 arrive as 4, 4 and 2,
// because mid() stops at the end. Empty data appends nothing at all. A piece of 0 would never end.
K8sResponseBody inPieces(const QByteArray &data, qsizetype piece, bool gzip)
{
    K8sResponseBody body;
    body.gzip = gzip;
    for (qsizetype at = 0; at < data.size(); at += piece)
        body.append(data.mid(at, piece));
    return body;
}

} // namespace

// Response bodies: taken in the pieces they arrive in, joined and inflated off the UI thread.
class KubernetesBodyTest : public QObject {
    Q_OBJECT

private slots:
    void piecesJoinAndInflate_data()
    {
        // Each line is 10 characters plus the digits of i, which makes 68,890 bytes in all. That
        // counts as small, while the eightfold text of 551,120 bytes counts as large, so the limit
        // for a plain body lies between the two.
        QByteArray text;
        for (int i = 0; i < 5000; ++i)
            text += "{\"line\":" + QByteArray::number(i) + "}\n";
        const QByteArray packed = gzipCompressed(text, 6);
        QByteArray damaged = packed;
        // Two neighbouring bytes in the middle are changed, and XOR with a value other than 0
        // changes them for certain. The gzip header stays whole, so the body still looks like gzip
        // at its start.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
        damaged[damaged.size() / 2 + 1] = char(damaged[damaged.size() / 2 + 1] ^ 0x5A);
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("fails");
        // Every compressed body is inflated on a worker, however small; a plain one is joined
        // there once it is large.
        QTest::addColumn<bool>("onAWorker");
        QTest::newRow("plain, one piece") << text << text.size() << false << text << false << false;
        QTest::newRow("plain, many pieces") << text << qsizetype(777) << false << text << false << false;
        QTest::newRow("plain, large") << text.repeated(8) << qsizetype(4096) << false << text.repeated(8) << false
                                      << true;
        QTest::newRow("gzip, many pieces") << packed << qsizetype(333) << true << text << false << true;
        // One byte per piece: neither the gzip header nor its trailer comes in one part.
        QTest::newRow("gzip, bytewise tail") << packed << qsizetype(1) << true << text << false << true;
        QTest::newRow("gzip, small") << gzipCompressed("{}", 6) << qsizetype(100) << true << QByteArray("{}") << false
                                     << true;
        // Gzip ends in an 8-byte trailer of checksum and length. Taking 20 bytes off removes it
        // and the end of the compressed data, so what was inflated up to there must not pass for a
        // whole body.
        QTest::newRow("gzip cut short") << packed.left(packed.size() - 20) << qsizetype(500) << true << QByteArray()
                                        << true << true;
        QTest::newRow("gzip damaged") << damaged << qsizetype(500) << true << QByteArray() << true << true;
        // No piece is ever appended; an empty plain body joins to empty data and is no error.
        QTest::newRow("empty") << QByteArray() << qsizetype(1) << false << QByteArray() << false << false;
    }
    void piecesJoinAndInflate()
    {
        QFETCH(QByteArray, sent);
        QFETCH(qsizetype, piece);
        QFETCH(bool, gzip);
        QFETCH(QByteArray, expected);
        QFETCH(bool, fails);
        QFETCH(bool, onAWorker);
        K8sResponseBody body = inPieces(sent, piece, gzip);
        // Asked before join(), because a successful join takes the pieces out of the body.
        QCOMPARE(body.isWorthAThread(), onAWorker);
        const K8sResponseBody::Joined joined = body.join();
        QCOMPARE(joined.error.has_value(), fails);
        if (!fails)
            QCOMPARE(joined.data, expected);
        // A successful join must leave no pieces behind, so the body is not held twice. After a
        // failure either state is accepted.
        QVERIFY(body.pieces.isEmpty() || fails);
    }

    // A list's continue token, read ahead of decoding it; what cannot be told cheaply and
    // surely is left to the decoded page.
    void continueTokenIsReadAhead_data()
    {
        // The token has three outcomes: nullopt when the peek cannot tell, an empty string when
        // there surely is no further page, and text for the next page's token.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<std::optional<QString>>("token");
        const std::optional<QString> unknown;
        // The annotation's value holds braces, a bracket and an escaped "continue" key. A scan
        // that lost track of strings or escapes would leave the item early or return "no" as the
        // token.
        const QByteArray items = "\"items\":[{\"metadata\":{\"name\":\"a\",\"annotations\":{\"x\":\"}{\\\"continue\\\":\\\"no\\\"]\"}}}]";
        // Metadata closes at byte 96, just inside the limit of 100, so the token is found though
        // the items run past the limit.
        QTest::newRow("metadata first")
            << QByteArray("{\"kind\":\"PodList\",\"apiVersion\":\"v1\",\"metadata\":{\"resourceVersion\":\"9\",\"continue\":\"eyJ2IjoxfQ==\"},"
                          + items + "}")
            << qsizetype(100) << std::optional<QString>(u"eyJ2IjoxfQ=="_s);
        QTest::newRow("last page") << QByteArray("{\"metadata\":{\"resourceVersion\":\"9\",\"remainingItemCount\":0}," + items + "}")
                                   << qsizetype(1024) << std::optional<QString>(QString());
        QTest::newRow("items first, spaced")
            << QByteArray("{ " + items + " , \"metadata\" : { \"resourceVersion\" : \"9\" , \"continue\" : \"abc\" } }")
            << qsizetype(1024) << std::optional<QString>(u"abc"_s);
        // The items alone are longer than 40 bytes, so the limit is reached before metadata comes
        // into view.
        QTest::newRow("items first, past the limit")
            << QByteArray("{" + items + ",\"metadata\":{\"continue\":\"abc\"}}") << qsizetype(40) << unknown;
        // The object was read to its end without metadata, so the answer is a sure "no token" and
        // not unknown.
        QTest::newRow("no metadata") << QByteArray("{" + items + "}") << qsizetype(1024) << std::optional<QString>(QString());
        // The escape stands for "=", so the raw text is not the token itself. The peek does not
        // unescape; it leaves such a token to the full decoder.
        QTest::newRow("escaped token") << QByteArray("{\"metadata\":{\"continue\":\"a\\u003db\"}}") << qsizetype(1024) << unknown;
        QTest::newRow("metadata null") << QByteArray("{\"metadata\":null,\"items\":[]}") << qsizetype(1024)
                                       << std::optional<QString>(QString());
        QTest::newRow("not an object") << QByteArray("[{\"metadata\":{\"continue\":\"abc\"}}]") << qsizetype(1024) << unknown;
        // The object never closes, so metadata could still have followed: unknown, unlike the
        // complete object without metadata.
        QTest::newRow("cut short") << QByteArray("{\"items\":[{\"a\":1},") << qsizetype(1024) << unknown;
        QTest::newRow("empty") << QByteArray() << qsizetype(1024) << unknown;
    }
    void continueTokenIsReadAhead()
    {
        QFETCH(QByteArray, body);
        QFETCH(qsizetype, limit);
        QFETCH(std::optional<QString>, token);
        // Comparing the optionals keeps nullopt and an empty string apart, which plain strings
        // would not.
        QCOMPARE(peekK8sContinueToken(body, limit), token);
    }

    // A large list the server compresses (it does so once the client asks for gzip) arrives
    // whole and decoded while the UI thread keeps turning: a timer probe sees no long turn.
    void gzipListArrivesWithoutALongTurn()
    {
        // With the server on its own thread, building and compressing the list does not count
        // towards the turns measured here.
        KubernetesTestServerThread server;
        QUrl address;
        // The address is read straight after this call, so it relies on run() returning only once
        // the lambda has finished. If listen() fails, the address stays invalid and the next check
        // stops the test.
        server.run([&](KubernetesTestServer &s) {
            s.bearerTokens << QStringLiteral("token");
            s.addPodDataSet(8000, 10);
            if (s.listen())
                address = s.baseUrl();
        });
        QVERIFY(address.isValid());
        KubernetesConnectionParams params;
        params.serverURL = address;
        params.auth = {KubernetesAuth::BearerToken{QStringLiteral("token")}};
        KubernetesAPIClient client(params);

        // Started before the request, so receiving and inflating both fall inside the measured
        // time.
        TurnProbe probe(2);
        probe.start();
        auto body = run(client.getJson(QStringLiteral("/api/v1/pods")));
        QVERIFY(body);
        // Decoding 8000 pods on this thread would be a long turn of its own and spoil the
        // measurement. The lambda is mutable so that it can move the data on into the decoder. A
        // failed decode gives -1, which cannot equal 8000.
        QFuture<qsizetype> decoding = QtConcurrent::run([data = std::move(body->data)]() mutable {
            const auto list = kube::decodeList<kube::Pod>(std::move(data));
            return list ? list->items.size() : qsizetype(-1);
        });
        // qWaitFor() keeps the event loop going, so the probe goes on measuring while the pool
        // thread decodes.
        QVERIFY(QTest::qWaitFor([&] { return decoding.isFinished(); }, 120'000));
        probe.stop();
        QCOMPARE(decoding.result(), qsizetype(8000));
        // Had the client not asked for gzip, there would have been nothing to inflate and the time
        // limit would prove nothing.
        const bool askedForGzip = server.get<bool>([](KubernetesTestServer &s) {
            return s.http().requests().last().header("Accept-Encoding").contains("gzip");
        });
        QVERIFY(askedForGzip);
        // Inflating this body on the UI thread holds it for about a second; read off it, no
        // turn comes near that.
        QVERIFY2(probe.longestMs() < 400, qPrintable(QStringLiteral("longest turn %1 ms of CPU").arg(probe.longestMs())));
    }
};

OBRE_TEST(KubernetesBodyTest)
#include "KubernetesBodyTest.moc"
