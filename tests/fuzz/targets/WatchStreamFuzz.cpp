// The body of a Kubernetes watch as an API server (or what claims to be one) streams it: cut
// into lines as they arrive, each decoded as an event of the watched kind.
#include "FuzzTarget.h"
#include "kubernetes/client/K8sLineStream.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Secret.h"

#include <QTimeZone>

namespace obre::fuzz::watch_stream {

namespace {

constexpr qsizetype lineCap = 200;

QList<QByteArray> linesOf(const QByteArray &body, qsizetype cap, qsizetype step)
{
    K8sLineSplitter splitter(cap);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < body.size(); at += step)
        splitter.feed(QByteArrayView(body).sliced(at, std::min(step, body.size() - at)), lines);
    if (auto last = splitter.finish())
        lines << *last;
    return lines;
}

template<class T>
Verdict decodes(const QList<QByteArray> &lines, const char *kind)
{
    const detail::K8sDecodedLines decoded = detail::decodeWatchLines<T>(lines);
    const auto *events = static_cast<const QList<K8sWatchEvent<T>> *>(decoded.events.get());
    if (decoded.lines.size() != lines.size() || decoded.failures.size() != lines.size() || !events
        || events->size() != decoded.eventLines.size())
        return QStringLiteral("%1 lines decoded as %2 into %3 line views, %4 failures and %5 events")
            .arg(lines.size())
            .arg(QLatin1StringView(kind))
            .arg(decoded.lines.size())
            .arg(decoded.failures.size())
            .arg(events ? events->size() : -1);
    for (qsizetype e = 0; e < events->size(); ++e) {
        const qsizetype line = decoded.eventLines[e];
        if (line < 0 || line >= lines.size() || (e > 0 && line <= decoded.eventLines[e - 1]))
            return QStringLiteral("the events of a %1 watch are not in the order of their lines").arg(QLatin1StringView(kind));
        const K8sWatchEvent<T> &event = (*events)[e];
        // A bookmark that moves the resume point stays with the engine.
        if (decoded.failures[line] || decoded.lines[line].type != event.type
            || (event.type == K8sWatchEventType::bookmark && !decoded.lines[line].resourceVersion.isEmpty()))
            return QStringLiteral("line %1 of a %2 watch gave an event it does not hold").arg(line).arg(QLatin1StringView(kind));
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        event.object.id(), kube::ageText(event.object.metadata, now);
    }
    return {};
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = linesOf(body, K8sLineStream::defaultMaxLineBytes, body.size() + 1);
    if (linesOf(body, K8sLineStream::defaultMaxLineBytes, 3) != lines)
        return QStringLiteral("the lines differ when the body arrives in other chunks");
    const QList<QByteArray> capped = linesOf(body, lineCap, body.size() + 1);
    if (capped.size() != lines.size() || linesOf(body, lineCap, 5) != capped)
        return QStringLiteral("capped lines differ from the lines, or with the chunks they arrive in");
    for (qsizetype i = 0; i < capped.size(); ++i)
        if (capped[i].size() > lineCap || !lines[i].startsWith(capped[i].chopped(capped[i].endsWith('\r') ? 1 : 0)))
            return QStringLiteral("line %1 capped at %2 bytes holds %3").arg(i).arg(lineCap).arg(capped[i].size());

    for (const Verdict &v : {decodes<kube::Pod>(lines, "Pod"), decodes<kube::Node>(lines, "Node"),
                             decodes<kube::KubeEvent>(lines, "Event"), decodes<kube::Secret>(lines, "Secret"),
                             decodes<kube::Deployment>(lines, "Deployment")})
        if (!v.isEmpty())
            return v;
    return {};
}

} // namespace obre::fuzz::watch_stream

OBRE_FUZZ_TARGET(watch_stream)
