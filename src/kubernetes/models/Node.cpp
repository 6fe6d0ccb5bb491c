/*
 * Answers questions about a node from its conditions, labels and capacity; missing data gives
 * false, an empty list or 0.
 */
#include "kubernetes/models/Node.h"

#include <QRegularExpression>

#include <algorithm>

namespace obre::kube {

bool Node::readyState() const
{
    if (!status || !status->conditions)
        return false;
    // The first "Ready" entry decides; "Unknown" counts as not ready.
    for (const NodeCondition &condition : *status->conditions)
        if (condition.type == QLatin1StringView("Ready"))
            return condition.status == QLatin1StringView("True");
    return false;
}

QStringList Node::roles() const
{
    static const QLatin1StringView prefix("node-role.kubernetes.io/");
    QStringList names;
    const Labels labels = labelsOf(metadata);
    for (auto it = labels.constBegin(); it != labels.constEnd(); ++it)
        if (it.key().startsWith(prefix))
            names.append(it.key().mid(prefix.size()));
    std::ranges::sort(names);
    return names;
}

qint64 Node::gpuCount() const
{
    if (!status || !status->capacity)
        return 0;
    const QString text = status->capacity->value(QStringLiteral("nvidia.com/gpu"));
    // The whole text must be digits with an optional sign: "8" passes, "8k" and the empty text of
    // a missing key give 0.
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 count = QStringView(text).mid(text.startsWith(u'+') ? 1 : 0).toLongLong(&ok);
    // Digits beyond 64 bits fail the conversion and give 0.
    return ok ? count : 0;
}

} // namespace obre::kube
