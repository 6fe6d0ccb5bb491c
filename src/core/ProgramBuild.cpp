/*
 * Yields the build number fixed at compile time, or a null string.
 */
#include "core/ProgramBuild.h"

namespace obre {

QString programBuildNumber()
{
#ifdef OBRE_BUILD
    return QStringLiteral(OBRE_BUILD);
#else
    return {};
#endif
}

} // namespace obre
