#pragma once

#include "kubernetes/models/KubernetesError.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

template<class T>
using K8sResult = std::expected<T, KubernetesError>;

// A response body, carried in a struct: coroutine tasks cannot return expected<QByteArray>.
struct K8sBody {
    QByteArray data;
};

// What a text may show of what it quotes (a written Secret's values masked); none: all of it.
using K8sRedaction = std::function<QString(const QString &)>;
// Said in an error's text in place of a body that is not UTF-8.
inline constexpr QLatin1StringView noBodyText("no body");
// The whole body as text for an error's text (masked by `redact` when given); nothing when the
// body is not UTF-8.
std::optional<QString> errorBodyText(const QByteArray &body, const K8sRedaction &redact = {});

} // namespace obre
