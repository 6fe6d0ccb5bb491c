#pragma once

#include "kubernetes/client/KubernetesConnectionParams.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace obre {

// 12 lower-case hexadecimal digits of the SHA-256 of the bytes, or "—" for nothing or nothing
// but an empty value: what log lines show in place of a token, certificate, key or CA.
QString sha256Hex(const std::optional<QByteArray> &bytes);
QString sha256Hex(const std::optional<QString> &text);

inline constexpr std::chrono::milliseconds kubectlCredentialTimeout = std::chrono::seconds(30);

// The credentials kubectl resolves for a context ("kubectl config view --minify --flatten
// --output=json"), from the first user of its output. Blocks its thread until kubectl ends or
// the time-out ends it; never fails: every failure answers `none`, with one "[KubectlCfg]" line.
KubernetesAuth resolveAuthViaKubectl(const QString &kubeconfigPath, const QString &context, const QString &kubectlPath,
                                     std::chrono::milliseconds timeout = kubectlCredentialTimeout);

// The same reading applied to kubectl's JSON output.
KubernetesAuth authFromKubectlJson(const QByteArray &output);

} // namespace obre
