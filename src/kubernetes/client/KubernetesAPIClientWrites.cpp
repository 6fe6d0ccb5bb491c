/*
 * Carries out the client's writes, its YAML read, the pod log stream and the Helm release listing
 * on top of exchange(), getJson() and streamLines(). The write methods build a request line and a
 * body, then go through write(), which sends the request, checks the status and records the
 * outcome in the audit log. The reads leave no audit record. Expected failures travel back as
 * K8sResult values, and larger decoding jobs run on the background pool while the coroutine is
 * suspended, so the main thread stays free.
 */
#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/K8sSecretMask.h"
#include "kubernetes/models/KubeList.h"
#include "logging/AuditLogStore.h"

#include <QStringDecoder>

#include <cmath>
#include <memory>

namespace obre {

namespace {

// Given to exchange() by write(); the YAML read passes no limit of its own.
constexpr int writeTimeoutMs = 30'000;

QByteArray compactJson(const QJsonObject &body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// JSON has no number for NaN or infinity, and Qt's writer would put null in its place: a patch
// holding one is refused before any request exists, rather than sent as something else.
std::optional<QString> unwritableNumber(const QJsonValue &value)
{
    // Integers count as doubles here too and pass, being finite.
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        return std::isnan(value.toDouble()) ? QStringLiteral("Invalid number value (NaN) in JSON write")
                                            : QStringLiteral("Invalid number value (infinite) in JSON write");
    // The search goes depth first and stops at the first bad number, so {"a":{"b":[1,NaN]}} is
    // refused at the NaN however deep it lies.
    if (value.isObject()) {
        // Both iterators must come from one named object: two toObject() calls would give
        // iterators into different temporaries.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto failure = unwritableNumber(it.value()))
                return failure;
    }
    if (value.isArray())
        for (const QJsonValue &element : value.toArray())
            if (auto failure = unwritableNumber(element))
                return failure;
    return std::nullopt;
}

} // namespace

void KubernetesAPIClient::audit(const K8sWrite &what, const QString &action,
                                const std::optional<KubernetesError> &failure) const
{
    // Without a store the write itself still goes ahead, just unrecorded.
    if (!m_services.audit)
        return;
    QMap<QString, QString> details{{QStringLiteral("cluster"), m_services.clusterName},
                                   {QStringLiteral("kind"), what.kind},
                                   {QStringLiteral("name"), what.name},
                                   {QStringLiteral("path"), what.path}};
    // A missing "namespace" key marks a cluster-wide object.
    if (!what.namespaceName.isEmpty())
        details.insert(QStringLiteral("namespace"), what.namespaceName);
    const QString target = what.namespaceName.isEmpty() ? what.name : what.namespaceName + QLatin1Char('/') + what.name;
    // The four values are filled in by one arg() call, so a "%1" inside a name is not expanded
    // again. Action "DELETE", kind "Pod", namespace "web", name "a" and cluster "prod" give
    // "DELETE Pod web/a on prod".
    const QString message = QStringLiteral("%1 %2 %3 on %4").arg(action, what.kind, target, m_services.clusterName);
    m_services.audit->log(AuditCategory::kubernetes, action, failure ? AuditSeverity::warning : AuditSeverity::info,
                          std::nullopt, m_params.recordId, target, std::nullopt, std::nullopt, std::nullopt, message,
                          details, failure ? AuditResult::failure : AuditResult::success,
                          failure ? std::optional<QString>(failure->description()) : std::nullopt);
}

// Callers pass a request line of the form "→ ACTION path"; both the log and the audit action
// depend on that shape. Parameters are taken by value because they must outlive the suspension in
// exchange().
QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::write(K8sWrite what, QByteArray method, QString requestLine,
                                                           QByteArray body, QByteArray contentType)
{
    // Field 0 is the arrow, field 1 the action: "→ PATCH(merge) /api/v1/x" gives "PATCH(merge)",
    // which keeps the two patch kinds apart in the audit log although both are sent as PATCH.
    const QString action = requestLine.section(QLatin1Char(' '), 1, 1);
    // A refusal may quote what was sent: the Secret values of the body are masked in what the
    // error and the log show. The body is read only when there is such an answer.
    auto mask = std::make_shared<std::optional<std::optional<K8sSecretMask>>>();
    // The outer optional says whether the body has been read yet, the inner one whether reading it
    // gave a mask. The shared pointer lets every copy of the function use the one result, so the
    // body is parsed at most once per write.
    const K8sRedaction redact = [body, mask](const QString &text) {
        if (!*mask)
            *mask = K8sSecretMask::read(QString::fromUtf8(body));
        return **mask ? (**mask)->redact(text) : text;
    };
    const K8sResult<Answer> answer = co_await exchange(method, what.path, {}, body, contentType, "application/json",
                                                       requestLine, writeTimeoutMs, redact, {}, std::nullopt, false);
    std::optional<KubernetesError> failure;
    if (!answer)
        failure = answer.error();
    else
        failure = checkResponse(answer->status, answer->body, what.path, redact);
    // Runs for transport failures and refused statuses as well as successes, and must come before
    // the returns below. The failure's text has already been through the redaction where it quotes
    // the answer.
    audit(what, action, failure);
    if (failure)
        co_return std::unexpected(*failure);
    co_return K8sBody{answer->body};
}

QCoro::Task<K8sResult<void>> KubernetesAPIClient::deleteObject(K8sWrite what)
{
    // Built while `what` still holds its path; the next statement moves it away.
    const QString line = QStringLiteral("→ DELETE ") + what.path;
    QCoro::Task<K8sResult<K8sBody>> task = write(std::move(what), "DELETE", line, {}, {});
    const K8sResult<K8sBody> answer = co_await task;
    if (!answer)
        co_return std::unexpected(answer.error());
    // The body of a successful answer is dropped.
    co_return K8sResult<void>{};
}

QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::patchMerge(K8sWrite what, QJsonObject body)
{
    // A refusal here happens before write(), so it leaves neither a request nor an audit record.
    if (const std::optional<QString> unwritable = unwritableNumber(body))
        co_return std::unexpected(KubernetesError::encodingFailed(*unwritable));
    const QString line = QStringLiteral("→ PATCH(merge) ") + what.path;
    // With a JSON merge patch a null removes the key and an array replaces the old one whole.
    QCoro::Task<K8sResult<K8sBody>> task =
        write(std::move(what), "PATCH", line, compactJson(body), "application/merge-patch+json");
    auto awaited = co_await task;
    co_return awaited;
}

QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::patchStrategic(K8sWrite what, QJsonObject body)
{
    if (const std::optional<QString> unwritable = unwritableNumber(body))
        co_return std::unexpected(KubernetesError::encodingFailed(*unwritable));
    const QString line = QStringLiteral("→ PATCH(strategic) ") + what.path;
    // Here the content type makes the server merge lists by their merge key where the type defines
    // one, so one container can be patched without resending the others. Custom resources do not
    // support this kind.
    QCoro::Task<K8sResult<K8sBody>> task =
        write(std::move(what), "PATCH", line, compactJson(body), "application/strategic-merge-patch+json");
    auto awaited = co_await task;
    co_return awaited;
}

// The body goes out as given: the number check of the patches applies to QJsonObject bodies only.
QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::post(K8sWrite what, QByteArray body, QByteArray contentType)
{
    const QString line = QStringLiteral("→ POST ") + what.path;
    QCoro::Task<K8sResult<K8sBody>> task =
        write(std::move(what), "POST", line, std::move(body), std::move(contentType));
    auto awaited = co_await task;
    co_return awaited;
}

// A PUT replaces the whole object, so the text must hold all that is to be kept.
QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::putYAML(K8sWrite what, QByteArray body, QByteArray contentType)
{
    const QString line = QStringLiteral("→ PUT ") + what.path;
    QCoro::Task<K8sResult<K8sBody>> task = write(std::move(what), "PUT", line, std::move(body), std::move(contentType));
    auto awaited = co_await task;
    co_return awaited;
}

QCoro::Task<K8sResult<K8sBody>> KubernetesAPIClient::evictPod(QString namespaceName, QString pod)
{
    const QJsonObject eviction{
        {QStringLiteral("apiVersion"), QStringLiteral("policy/v1")},
        {QStringLiteral("kind"), QStringLiteral("Eviction")},
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("name"), pod}, {QStringLiteral("namespace"), namespaceName}}},
    };
    // The audit record names the Eviction, not the pod's kind: pod "a-0" in "web" is logged as
    // action "POST", kind "Eviction", target "web/a-0".
    K8sWrite what{QStringLiteral("/api/v1/namespaces/%1/pods/%2/eviction").arg(namespaceName, pod),
                  QStringLiteral("Eviction"), namespaceName, pod};
    QCoro::Task<K8sResult<K8sBody>> task = post(std::move(what), compactJson(eviction), "application/json");
    auto awaited = co_await task;
    co_return awaited;
}

QCoro::Task<K8sResult<QString>> KubernetesAPIClient::getYAML(QString path)
{
    const K8sResult<Answer> answer = co_await exchange("GET", path, {}, {}, {}, "application/yaml",
                                                       QStringLiteral("→ GET YAML ") + path, std::nullopt, {}, {},
                                                       std::nullopt, false);
    if (!answer)
        co_return std::unexpected(answer.error());
    // Checked before decoding, so an error body is never handed back as the object's YAML.
    if (auto failure = checkResponse(answer->status, answer->body, path))
        co_return std::unexpected(*failure);
    // Not valid UTF-8: no text.
    const auto decode = [](const QByteArray &body) {
        // Stateless makes a sequence cut off at the end of the body an error instead of input held
        // back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion happens on this assignment, so hasError() has an answer only after it.
        QString text = utf8(body);
        return utf8.hasError() ? QString() : text;
    };
    // A long text is decoded on a thread: its fresh memory costs the UI thread a page fault for
    // every 4 KB.
    if (answer->body.size() <= 256 * 1024)
        co_return decode(answer->body);
    // A body of exactly 262,144 bytes is still decoded in place; one byte more comes here. The
    // lambda captures nothing and gets its own QByteArray, so the worker depends on nothing in
    // this frame.
    QFuture<QString> decoding = QtConcurrent::run(backgroundPool(), decode, answer->body);
    co_await decoding;
    // Moves the text out of the future, which can be done only once.
    co_return decoding.takeResult();
}

QCoro::Task<K8sResult<K8sOpenStream>> KubernetesAPIClient::followPodLog(QString namespaceName, QString pod,
                                                                        std::optional<QString> container, int tailLines)
{
    K8sQuery query{{QStringLiteral("follow"), QStringLiteral("true")},
                   {QStringLiteral("timestamps"), QStringLiteral("true")},
                   {QStringLiteral("tailLines"), QString::number(tailLines)}};
    // Left out, the server picks the container, which it can do only when the choice is
    // unambiguous.
    if (container)
        query.append({QStringLiteral("container"), *container});
    // The 0 turns off the idle limit; the default of 310 seconds would end the log of a quiet
    // container. The response status is not checked here.
    QCoro::Task<K8sResult<K8sOpenStream>> task =
        streamLines(QStringLiteral("/api/v1/namespaces/%1/pods/%2/log").arg(namespaceName, pod), query, 0);
    auto awaited = co_await task;
    co_return awaited;
}

namespace {

// Runs on a worker thread and touches only its argument. The error becomes plain text for
// reportDecodeFailure() to wrap.
std::expected<QList<kube::HelmRelease>, QString> releasesFrom(const QByteArray &body)
{
    auto list = kube::decodeList<kube::Secret>(body);
    if (!list)
        return std::unexpected(list.error().description());
    // One release per stored revision, in the order the server listed the secrets.
    return kube::HelmRelease::fromSecrets(list->items);
}

} // namespace

QCoro::Task<K8sResult<QList<kube::HelmRelease>>>
KubernetesAPIClient::listHelmReleases(std::optional<QString> namespaceName)
{
    // Without a namespace the list spans the whole cluster.
    const QString path = namespaceName ? QStringLiteral("/api/v1/namespaces/%1/secrets").arg(*namespaceName)
                                       : QStringLiteral("/api/v1/secrets");
    // Only Helm's records travel: the other secrets' data never leaves the server. No label
    // selector: a release record whose labels were stripped still names its release.
    const K8sQuery query{{QStringLiteral("fieldSelector"), QStringLiteral("type=helm.sh/release.v1")}};
    const K8sResult<K8sBody> body = co_await getJson(path, query);
    if (!body)
        co_return std::unexpected(body.error());
    QFuture<std::expected<QList<kube::HelmRelease>, QString>> decoding =
        QtConcurrent::run(backgroundPool(), releasesFrom, body->data);
    co_await decoding;
    const auto releases = decoding.result();
    // An empty body is passed in place of the real one, so no secret data reaches the report.
    if (!releases)
        co_return std::unexpected(reportDecodeFailure(path, QStringLiteral("KubeList<Secret>"), releases.error(), {}));
    co_return *releases;
}

} // namespace obre
