/*
 * Condenses a configuration's webhooks into short texts for display and tells whether one of them
 * fails open. The two policy summaries share distinctSummary, which takes the field to collect as
 * a member pointer.
 */
#include "kubernetes/models/AdmissionWebhook.h"

#include <algorithm>

namespace obre::kube {

namespace {

QString distinctSummary(const QList<AdmissionWebhook> &webhooks, std::optional<QString> AdmissionWebhook::*member)
{
    QStringList values;
    // Webhooks that leave the field unset add nothing: one unset and one "Ignore" give "Ignore",
    // although hasFailOpenPolicy counts the unset one as "Fail".
    for (const AdmissionWebhook &webhook : webhooks)
        if (const auto &value = webhook.*member)
            values.append(*value);
    if (values.isEmpty())
        return QStringLiteral("—");
    return sortedDistinct(values).join(QStringLiteral(", "));
}

} // namespace

bool hasFailOpenPolicy(const QList<AdmissionWebhook> &webhooks)
{
    return std::ranges::any_of(webhooks, [](const AdmissionWebhook &webhook) {
        return webhook.failurePolicy.value_or(QStringLiteral("Fail")) == QLatin1StringView("Ignore");
    });
}

QString failurePolicySummary(const QList<AdmissionWebhook> &webhooks)
{
    return distinctSummary(webhooks, &AdmissionWebhook::failurePolicy);
}

QString sideEffectsSummary(const QList<AdmissionWebhook> &webhooks)
{
    return distinctSummary(webhooks, &AdmissionWebhook::sideEffects);
}

QString backendSummary(const QList<AdmissionWebhook> &webhooks)
{
    if (webhooks.isEmpty() || !webhooks.first().clientConfig)
        return QStringLiteral("—");
    const WebhookClientConfig &config = *webhooks.first().clientConfig;
    // A service needs both namespace and name to be shown, otherwise the URL is tried. The path is
    // appended as it stands, so its own leading slash separates it: "ops/guard" and "/validate"
    // give "ops/guard/validate".
    if (config.service && config.service->namespaceName && config.service->name)
        return *config.service->namespaceName + u'/' + *config.service->name + config.service->path.value_or(QString());
    if (config.url && !config.url->isEmpty())
        return *config.url;
    return QStringLiteral("—");
}

} // namespace obre::kube
