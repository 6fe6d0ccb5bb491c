/*
 * Answers Prometheus query requests from a list of rules, without any Prometheus behind it. The
 * static builders make envelopes for a test to put in rules; handler() records each query text,
 * takes the first rule whose needle it contains, and sends the answer whole, late or cut short.
 * Rules and the common delay are read at each request, so a test can change them between requests.
 */
#include "PrometheusTestApi.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace obre::test {

// Each sample is a pair of a numeric time and a string value, such as [1766000000, "0.5"]. The
// string form lets NaN through, which a JSON number cannot hold.
QJsonObject PrometheusTestApi::vector(const QList<std::pair<QJsonObject, QString>> &series, double time)
{
    QJsonArray result;
    for (const auto &[labels, value] : series)
        result.append(QJsonObject{{"metric", labels}, {"value", QJsonArray{time, value}}});
    return {{"status", "success"}, {"data", QJsonObject{{"resultType", "vector"}, {"result", result}}}};
}

QJsonObject PrometheusTestApi::matrix(const QList<std::pair<QJsonObject, QList<std::pair<double, QString>>>> &series)
{
    QJsonArray result;
    for (const auto &[labels, samples] : series) {
        QJsonArray values;
        for (const auto &[time, value] : samples)
            values.append(QJsonArray{time, value});
        result.append(QJsonObject{{"metric", labels}, {"values", values}});
    }
    return {{"status", "success"}, {"data", QJsonObject{{"resultType", "matrix"}, {"result", result}}}};
}

// Sets only the body; the HTTP status stays 200 unless the Answer holding this envelope gives
// another.
QJsonObject PrometheusTestApi::failure(const QString &errorType, const QString &message)
{
    return {{"status", "error"}, {"errorType", errorType}, {"error", message}};
}

KubernetesTestServer::ServiceHandler PrometheusTestApi::handler()
{
    return [this](const HttpRequest &request, const QString &rest, HttpResponder *responder) {
        Answer answer;
        if (rest == QStringLiteral("api/v1/labels")) {
            answer.envelope = {{"status", "success"},
                               {"data", QJsonArray{"__name__", "container", "image", "instance", "job", "node"}}};
        } else if (rest == QStringLiteral("api/v1/query") || rest == QStringLiteral("api/v1/query_range")) {
            const QString query = request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
            queries << query;
            const bool range = rest.endsWith(QStringLiteral("_range"));
            // The empty result has the type that belongs to the endpoint. A matching rule replaces
            // the whole answer, so its envelope must itself be a matrix for a range query.
            answer.envelope = range ? matrix({}) : vector({});
            for (const Rule &rule : std::as_const(m_rules))
                if (query.contains(rule.needle)) {
                    answer = rule.answer;
                    break;
                }
        } else {
            answer.status = 404;
            answer.rawBody = "404 page not found\n";
        }
        const QByteArray body =
            answer.rawBody.isEmpty() ? QJsonDocument(answer.envelope).toJson(QJsonDocument::Compact) : answer.rawBody;
        QPointer<HttpResponder> target(responder);
        // Everything is captured by value because a delayed send runs after the handler has
        // returned.
        const auto send = [target, answer, body] {
            if (!target)
                return;
            if (answer.cut) {
                // The status and half the body go out before the drop, so the client sees a good
                // start and no proper end: of 61 bytes it is sent 30.
                target->beginStream(answer.status);
                target->writeChunk(body.left(body.size() / 2));
                target->abortConnection();
                return;
            }
            HttpResponse response = HttpResponse::text(body, answer.status, "application/json");
            target->respond(response);
        };
        // The two delays add up: 100 for all answers and 250 for this one make 350 ms. With the
        // responder as context, the timer does not fire once that is gone.
        const int delay = delayMs + answer.delayMs;
        if (delay > 0)
            QTimer::singleShot(delay, responder, send);
        else
            send();
    };
}

} // namespace obre::test
