#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QList>
#include <QString>

namespace obre {

// An entry of a table row's context menu.
struct K8sRowMenuEntry {
    enum class Action { showDetails, editYaml, scale, copyName, copyNamespacedName, deleteObject };
    Action action;
    QString title;
    QString icon;
    // Destructive entries are drawn as such and ask before they run.
    bool destructive = false;
    bool separatorBefore = false;
};

// The entries of a row of a kind, in menu order. Editing and deleting are offered for the
// kinds whose API path the workspace knows.
QList<K8sRowMenuEntry> k8sRowMenu(K8sResource resource);

} // namespace obre
