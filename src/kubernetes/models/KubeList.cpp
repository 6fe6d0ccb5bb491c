#include "kubernetes/models/KubeList.h"

#include "core/Diagnostics.h"

namespace obre::kube {

namespace {
Q_LOGGING_CATEGORY(lcKubernetesDecoding, "obre.kubernetes.decoding")
}

void logSkippedItems(const std::optional<QString> &listKind, qsizetype total, qsizetype skipped,
                     const json::DecodeError &first)
{
    diagnostic(lcKubernetesDecoding(), QtWarningMsg, u"K8sClient",
               QStringLiteral("%1: skipped %2 of %3 items that did not decode; first: %4")
                   .arg(listKind.value_or(QStringLiteral("list")), QString::number(skipped), QString::number(total),
                        first.description()));
}

std::optional<std::pair<QString, QString>> itemVersion(const json::Value &item)
{
    const auto metadata = item.member("metadata");
    if (!metadata)
        return std::nullopt;
    const auto uid = metadata->member("uid");
    const auto version = metadata->member("resourceVersion");
    if (!uid || !version)
        return std::nullopt;
    auto uidText = uid->toString();
    auto versionText = version->toString();
    if (!uidText || uidText->isEmpty() || !versionText || versionText->isEmpty())
        return std::nullopt;
    return std::pair{std::move(*uidText), std::move(*versionText)};
}

} // namespace obre::kube
