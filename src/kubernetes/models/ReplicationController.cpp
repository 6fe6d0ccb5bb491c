/*
 * Walks from the spec down to the pod template's containers and collects their names and images,
 * with a missing level giving empty lists.
 */
#include "kubernetes/models/ReplicationController.h"

namespace obre::kube {

QList<Container> ReplicationController::containers() const
{
    // Tested from the outside in, since each test reads through the one before it.
    if (!spec || !spec->templateSpec || !spec->templateSpec->spec || !spec->templateSpec->spec->containers)
        return {};
    return *spec->templateSpec->spec->containers;
}

QStringList ReplicationController::containerNames() const
{
    QStringList names;
    for (const Container &container : containers())
        names.append(container.name);
    return names;
}

// Can be shorter than containerNames(), so the two lists must not be paired by index.
QStringList ReplicationController::containerImages() const
{
    QStringList images;
    for (const Container &container : containers())
        if (container.image)
            images.append(*container.image);
    return images;
}

} // namespace obre::kube
