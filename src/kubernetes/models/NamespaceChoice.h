#pragma once

#include <QString>

// The namespace a workspace shows. "Every namespace" is the empty text: no namespace can have
// that name, so a namespace called "all" is chosen like any other.
namespace obre::kube {

inline const QString everyNamespace;

inline bool isEveryNamespace(const QString &choice)
{
    return choice.isEmpty();
}

// What the picker and the header show for a choice.
inline QString namespaceChoiceLabel(const QString &choice)
{
    return isEveryNamespace(choice) ? QStringLiteral("All Namespaces") : choice;
}

} // namespace obre::kube
