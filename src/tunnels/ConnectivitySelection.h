#pragma once

#include <QUuid>

namespace obre {

// The item selected in the connectivity sidebar.
struct ConnectivitySelection {
    enum class Kind { ssh, kubernetes, kubernetesWebUI };

    Kind kind = Kind::ssh;
    QUuid id;

    static ConnectivitySelection kubernetesWebUI(const QUuid &id) { return {Kind::kubernetesWebUI, id}; }

    bool operator==(const ConnectivitySelection &) const = default;
};

} // namespace obre
