#include "kubernetes/models/KubernetesPortForward.h"

#include "core/Diagnostics.h"

namespace obre::kube {

namespace {

Q_LOGGING_CATEGORY(lcPortForwards, "obre.kubernetes.portforwards")

using json::DecodeError;

// The store's file keeps dates as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceEpoch = 978307200;

QUuid requiredUuid(json::ObjectReader &reader, const char *key)
{
    const QString text = reader.requiredText(key);
    if (!reader.ok())
        return {};
    const QUuid uuid = QUuid::fromString(text);
    // The all-zero UUID is a UUID like any other; only a text that is none fails.
    const bool allZero = text == QLatin1StringView("00000000-0000-0000-0000-000000000000");
    if ((uuid.isNull() && !allZero) || text.size() != 36)
        reader.fail(DecodeError::dataCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string."))
                        .at(QLatin1StringView(key)));
    return uuid;
}

QDateTime requiredDate(json::ObjectReader &reader, const char *key)
{
    const QString name = QLatin1StringView(key);
    const QString type = QStringLiteral("Double");
    switch (reader.presence(key)) {
    case json::Presence::absent:
        reader.fail(json::DecodeError::keyNotFound(name));
        return {};
    case json::Presence::null:
        reader.fail(json::DecodeError::valueNotFound(type).at(name));
        return {};
    case json::Presence::present:
        break;
    }
    const json::Value value = *reader.object().member(key);
    const auto seconds = value.toDouble();
    if (!seconds || (value.type() != json::Value::Type::integer && value.type() != json::Value::Type::number)) {
        reader.fail(json::DecodeError::typeMismatch(type, value).at(name));
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(qint64((*seconds + double(referenceEpoch)) * 1000.0), Qt::UTC);
}

} // namespace

KubernetesPortForward KubernetesPortForward::make(const QUuid &clusterId, const QString &clusterName,
                                                  const QString &namespaceName, const QString &targetKind,
                                                  const QString &targetName, qint64 localPort, qint64 remotePort,
                                                  const QString &label)
{
    return {QUuid::createUuid(),
            clusterId,
            clusterName,
            namespaceName,
            targetKind,
            targetName,
            localPort,
            remotePort,
            label,
            QDateTime::currentDateTimeUtc(),
            false};
}

QString KubernetesPortForward::summaryText() const
{
    return label + QStringLiteral(" :") + QString::number(localPort) + QStringLiteral(" → ") + targetName + u':'
        + QString::number(remotePort);
}

KubernetesPortForward KubernetesPortForward::read(json::ObjectReader &reader)
{
    KubernetesPortForward forward;
    forward.id = requiredUuid(reader, "id");
    forward.clusterId = requiredUuid(reader, "clusterId");
    forward.clusterName = reader.requiredText("clusterName");
    forward.namespaceName = reader.requiredText("namespace");
    forward.targetKind = reader.requiredText("targetKind");
    forward.targetName = reader.requiredText("targetName");
    forward.localPort = reader.requiredInteger("localPort");
    forward.remotePort = reader.requiredInteger("remotePort");
    forward.label = reader.requiredText("label");
    if (reader.ok())
        forward.createdAt = requiredDate(reader, "createdAt");
    forward.isRunning = reader.requiredBoolean("isRunning");
    return forward;
}

QJsonObject KubernetesPortForward::toJson() const
{
    const auto uuidText = [](const QUuid &uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); };
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("clusterId"), uuidText(clusterId)},
        {QStringLiteral("clusterName"), clusterName},
        {QStringLiteral("namespace"), namespaceName},
        {QStringLiteral("targetKind"), targetKind},
        {QStringLiteral("targetName"), targetName},
        {QStringLiteral("localPort"), localPort},
        {QStringLiteral("remotePort"), remotePort},
        {QStringLiteral("label"), label},
        {QStringLiteral("createdAt"), double(createdAt.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpoch)},
        {QStringLiteral("isRunning"), isRunning},
    };
}

const QStringList &KubernetesPortForward::jsonMemberOrder()
{
    static const QStringList order{QStringLiteral("id"),         QStringLiteral("clusterId"),  QStringLiteral("clusterName"),
                                   QStringLiteral("namespace"),  QStringLiteral("targetKind"), QStringLiteral("targetName"),
                                   QStringLiteral("localPort"),  QStringLiteral("remotePort"), QStringLiteral("label"),
                                   QStringLiteral("createdAt"),  QStringLiteral("isRunning")};
    return order;
}

std::expected<PortForwardList, json::DecodeError> readPortForwards(const json::Value &list)
{
    if (!list.isArray())
        return std::unexpected(DecodeError::typeMismatch(QLatin1StringView(json::type::array), list));
    PortForwardList result;
    list.forEachElement([&](qsizetype index, const json::Value &element) {
        auto forward = json::decode<KubernetesPortForward>(element);
        if (forward) {
            result.forwards.append(std::move(*forward));
            return;
        }
        ++result.skipped;
        diagnostic(lcPortForwards(), QtWarningMsg, u"K8sState",
                   QStringLiteral("skipped saved port forward %1: %2").arg(index).arg(forward.error().description()));
    });
    return result;
}

} // namespace obre::kube
