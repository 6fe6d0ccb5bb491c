#include "kubernetes/store/K8sKindTable.h"

namespace obre {

namespace kinds {

K8sRow baseRow(const QString &uid, const std::optional<QString> &name, const std::optional<QString> &namespaceName)
{
    K8sRow row;
    row.uid = uid;
    row.name = name.value_or(QString());
    row.namespaceName = namespaceName.value_or(QStringLiteral("default"));
    return row;
}

void add(K8sRow &row, const QString &text, const QVariant &key)
{
    row.texts.append(text);
    // Texts sort case-insensitively: folded once here, compared as they are in every sort.
    row.sortKeys.append(key.isValid() ? key : QVariant(text.toCaseFolded()));
}

void addAge(K8sRow &row, const QString &ageText, const std::optional<QString> &creationTimestamp)
{
    QVariant key;
    if (creationTimestamp) {
        const QDateTime created = QDateTime::fromString(*creationTimestamp, Qt::ISODate);
        if (created.isValid())
            key = -created.toSecsSinceEpoch();
    }
    row.texts.append(ageText);
    row.sortKeys.append(key);
}

QString ready(qint64 ready, qint64 total)
{
    return QStringLiteral("%1/%2").arg(ready).arg(total);
}

} // namespace kinds

} // namespace obre
