#include "kubernetes/models/ReplicationController.h"

namespace obre::kube {

QList<Container> ReplicationController::containers() const
{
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

QStringList ReplicationController::containerImages() const
{
    QStringList images;
    for (const Container &container : containers())
        if (container.image)
            images.append(*container.image);
    return images;
}

Labels ReplicationController::effectiveSelector() const
{
    if (!spec)
        return {};
    if (spec->selector && !spec->selector->isEmpty())
        return *spec->selector;
    const auto &meta = spec->templateSpec ? spec->templateSpec->metadata : std::nullopt;
    return meta && meta->labels ? *meta->labels : Labels();
}

} // namespace obre::kube
