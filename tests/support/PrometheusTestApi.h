#pragma once

#include "KubernetesTestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace obre::test {

// Canned answers of Prometheus's HTTP query API ("api/v1/query", "api/v1/query_range",
// "api/v1/labels") in its wire format, served behind a Kubernetes test server's service proxy:
// the shapes a real Prometheus is hard to make give (status "error", NaN, cut and slow replies).
// A query no rule matches answers success with an empty result, as Prometheus does.
class PrometheusTestApi {
public:
    struct Answer {
        Answer(QJsonObject envelope = {}, int status = 200, int delayMs = 0, bool cut = false, QByteArray rawBody = {})
            : envelope(std::move(envelope))
            , status(status)
            , delayMs(delayMs)
            , cut(cut)
            , rawBody(std::move(rawBody))
        {
        }
        QJsonObject envelope;
        int status = 200;
        int delayMs = 0;
        bool cut = false;     // the connection drops halfway through the body
        QByteArray rawBody;   // sent instead of the envelope when not empty
    };

    // The answer to every query whose text contains `needle`; the first rule added wins.
    void answer(const QString &needle, Answer answer) { m_rules.append({needle, std::move(answer)}); }
    void clear() { m_rules.clear(); }

    static QJsonObject vector(const QList<std::pair<QJsonObject, QString>> &series, double time = 1766000000);
    static QJsonObject matrix(const QList<std::pair<QJsonObject, QList<std::pair<double, QString>>>> &series);
    static QJsonObject failure(const QString &errorType, const QString &message);

    // Serves this API as the service's handler.
    KubernetesTestServer::ServiceHandler handler();
    // The query texts received, in order.
    QStringList queries;
    int delayMs = 0; // added to every answer

private:
    struct Rule {
        QString needle;
        Answer answer;
    };
    QList<Rule> m_rules;
};

} // namespace obre::test
