#pragma once

#include "kubernetes/models/KubernetesError.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>

namespace obre {

template<class T>
using K8sResult = std::expected<T, KubernetesError>;

// A response body, carried in a struct: coroutine tasks cannot return expected<QByteArray>.
struct K8sBody {
    QByteArray data;
};

// One short line for an error body: a Kubernetes Status object gives its reason and message,
// any other body its first line, cut to 200 characters; "no body" when there is nothing
// readable. Error texts carry this summary, never the body itself.
// What a text may show of what it quotes (a written Secret's values masked); none: all of it.
using K8sRedaction = std::function<QString(const QString &)>;
inline constexpr QLatin1StringView noBodyText("no body");
QString summarizeErrorBody(const QByteArray &body, const K8sRedaction &redact = {});

} // namespace obre
