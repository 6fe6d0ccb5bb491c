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

} // namespace obre::kube
