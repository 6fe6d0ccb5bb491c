#pragma once

#include <QString>

namespace obre {

// One entry offered for completing a remote path; identified by its path.
struct RemotePathSuggestion {
    QString name;
    QString path;
    bool isDirectory = false;

    bool operator==(const RemotePathSuggestion &) const = default;
};

} // namespace obre
