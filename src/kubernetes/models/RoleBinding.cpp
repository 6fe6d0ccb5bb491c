#include "kubernetes/models/RoleBinding.h"

namespace obre::kube {

QString subjectsSummary(const std::optional<QList<RBACSubject>> &subjects)
{
    QStringList parts;
    if (subjects)
        for (const RBACSubject &subject : subjects->mid(0, 3))
            parts.append(subject.kind.value_or(QStringLiteral("?")) + u'/'
                         + subject.name.value_or(QStringLiteral("?")));
    return parts.join(QStringLiteral(", "));
}

} // namespace obre::kube
