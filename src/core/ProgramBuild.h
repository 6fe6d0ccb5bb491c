#pragma once

#include <QString>

namespace obre {

// The program's build number as the packaging set it (OBRE_BUILD); "" when the build set none.
QString programBuildNumber();

} // namespace obre
