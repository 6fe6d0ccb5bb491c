#include "kubernetes/client/KubernetesError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace obre {

QString summarizeErrorBody(const QByteArray &body, const K8sRedaction &redact)
{
    constexpr qsizetype kMaxSummary = 200;
    const auto masked = [&redact](const QString &text) { return redact ? redact(text) : text; };
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject() && document.object().value(QStringLiteral("kind")).toString() == QStringLiteral("Status")) {
        const QJsonObject status = document.object();
        const QString reason = masked(status.value(QStringLiteral("reason")).toString());
        const QString message = masked(status.value(QStringLiteral("message")).toString()).simplified();
        QString summary =
            reason.isEmpty() || message.isEmpty() ? reason + message : reason + QStringLiteral(": ") + message;
        if (!summary.isEmpty())
            return summary.left(kMaxSummary);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return QString(noBodyText);
    QString line = masked(text.trimmed().section(QLatin1Char('\n'), 0, 0)).simplified();
    if (line.isEmpty())
        return QString(noBodyText);
    if (line.size() > kMaxSummary)
        line = line.left(kMaxSummary) + QStringLiteral("…");
    return line;
}

} // namespace obre
