#pragma once

#include <QString>

namespace obre {

// A saved set of tunnel-form values the tunnel wizard can start from.
struct TunnelPreset {
    QString name;

    bool operator==(const TunnelPreset &) const = default;
};

} // namespace obre
