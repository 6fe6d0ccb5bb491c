/*
 * Decodes a response body for error texts, masking only after decoding.
 */
#include "kubernetes/client/KubernetesError.h"

#include <QStringDecoder>

namespace obre {

std::optional<QString> errorBodyText(const QByteArray &body, const K8sRedaction &redact)
{
    // Stateless makes a character cut off at the body's end count as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return std::nullopt;
    return redact ? redact(text) : text;
}

} // namespace obre
